// Where finished log lines go: stderr, syslog or the agent's callback.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qx::agent {

// The agent's name in its log lines: the tag of every line and the syslog
// ident.
constexpr const char *kAgentLogTag = "cpe-agent";

// Bytes before a line's text that the sink may write, so that it frames the
// line ("tag: " line "\n", the newline over the terminator) where it lies.
constexpr size_t kSinkHeadroomBytes = 64;

// One finished (escaped) line, length bytes and a terminator, with the
// headroom above before it.
struct SinkLine {
    char *text;
    size_t length;
};

// Hands one line to the sink the agent chose.
void logSinkWrite(const char *tag, uint32_t level, SinkLine line);

} // namespace qx::agent
