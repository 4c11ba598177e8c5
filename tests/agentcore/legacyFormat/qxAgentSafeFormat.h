// printf-style formatting for log lines and flex-log records, with the
// output of every conversion escaped (qxAgentLogEscape.h) while the format's
// own text keeps its newlines.
#pragma once

#include <cstdarg>

#include "qxAgentBoundedText.h"

namespace qx::agent {

// Formats into Out, whose size bounds the line; Out.Truncated() tells that
// something did not fit and was left out. A conversion whose own text is
// longer than Out's whole size is left out whole.
//
// Conversions as vsnprintf has them (flags, '*' width and precision, length
// modifiers); %n writes nothing. A positional conversion ("%1$s") or an
// unknown one ends the formatting: the rest of the format is copied as text
// and no further argument is read. A %s argument that is TrustedText itself
// (the same pointer) is copied unescaped and whole: that is text the agent
// core built from escaped pieces, the flex-log trail.
//
// Common conversions are formatted here, the others by the C library into a
// bounded buffer; a heap block is taken only for a conversion whose own text
// is longer than that buffer.
void SafeVFormat(BoundedText &Out, const char *Format, va_list Args, const char *TrustedText);

} // namespace qx::agent
