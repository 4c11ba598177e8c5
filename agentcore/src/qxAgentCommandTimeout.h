// The time bound of the commands that QX_RTCExecCmd runs, as the agent set it.
#pragma once

#include <chrono>

namespace qx::agent {

std::chrono::milliseconds commandTimeout();

} // namespace qx::agent
