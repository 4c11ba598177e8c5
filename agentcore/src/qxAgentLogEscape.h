// Escaping of text on its way into a log line.
//
// Message arguments come from outside (an APN from the controller, a process's
// command line): a newline in one must not start a forged line, and an escape
// sequence must not reach a terminal. The message format is the module's own
// text, whose newlines end lines.
#pragma once

#include <cstddef>

#include "qxAgentBoundedText.h"

namespace qx::agent {

enum class TextOrigin {
    // Every control byte (newline included), DEL, backslash, bytes that are
    // not valid UTF-8 and the C1 controls become \n, \r, \t, \\ or \xNN.
    Argument,
    // Newline and tab stay; other control bytes and DEL become \xNN.
    FormatText,
};

void appendEscaped(BoundedText &out, const char *text, size_t length, TextOrigin origin);

// Whether no byte of an argument's text needs escaping (every byte at or
// above 0x80 is taken to need it).
bool isPlainArgument(const char *text, size_t length);

// Appends a format's own text from text up to its next '%' or its end, as
// FormatText; returns where it stopped.
const char *appendFormatTextUntilPercent(BoundedText &out, const char *text);

} // namespace qx::agent
