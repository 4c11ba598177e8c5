// The time bound of the commands that QX_RTCExecCmd runs, as the agent set it.
#pragma once

#include <chrono>

namespace qxagent {

std::chrono::milliseconds CommandTimeout();

} // namespace qxagent
