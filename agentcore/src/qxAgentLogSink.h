// Where finished log lines go: stderr, syslog or the agent's callback.
#pragma once

#include <cstdint>
#include <string>

namespace qxagent {

// The agent's name in its log lines: the tag of every line and the syslog
// ident.
constexpr const char *kAgentLogTag = "cpe-agent";

// Hands one finished (escaped) line to the sink the agent chose.
void LogSinkWrite(const char *Tag, uint32_t Level, const std::string &Line);

} // namespace qxagent
