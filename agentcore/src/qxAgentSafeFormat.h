// printf-style formatting for log lines and flex-log records, with the
// output of every conversion escaped (qxAgentLogEscape.h) while the format's
// own text keeps its newlines.
#pragma once

#include <cstdarg>

#include "qxAgentBoundedText.h"

namespace qx::agent {

// Formats into out, whose size bounds the line; out.truncated() tells that
// something did not fit and was left out. A conversion whose own text is
// longer than out's whole size is left out whole.
//
// Conversions as vsnprintf has them (flags, '*' width and precision, length
// modifiers); %n writes nothing. A positional conversion ("%1$s") or an
// unknown one ends the formatting: the rest of the format is copied as text
// and no further argument is read. A %s argument that is trustedText itself
// (the same pointer) is copied unescaped and whole: that is text the agent
// core built from escaped pieces, the flex-log trail.
//
// Each conversion, as written, is formatted by the C library with its one
// argument straight into out's free bytes; one whose text must be escaped or
// does not fit is formatted again into a buffer of its own, a heap block
// only when that text is longer than 511 bytes.
void safeVFormat(BoundedText &out, const char *format, va_list args, const char *trustedText);

} // namespace qx::agent
