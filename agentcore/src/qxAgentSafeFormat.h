// printf-style formatting for log lines and flex-log records, with the
// output of every conversion escaped (qxAgentLogEscape.h) while the format's
// own text keeps its newlines.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

namespace qxagent {

struct SafeFormatResult {
    std::string Text;
    bool Truncated = false; // something did not fit in MaxBytes and was left out
};

// Conversions as vsnprintf has them (flags, '*' width and precision, length
// modifiers); %n writes nothing. A positional conversion ("%1$s") or an
// unknown one ends the formatting: the rest of the format is copied as text
// and no further argument is read. A %s argument that is TrustedText itself
// (the same pointer) is copied unescaped: that is text the agent core built
// from escaped pieces, the flex-log trail.
SafeFormatResult SafeVFormat(const char *Format, va_list Args, size_t MaxBytes, const char *TrustedText);

} // namespace qxagent
