// This process's NETCONF session as the router's shared session table knows
// it: registered while the object lives, and watched so that a kill-session
// from another session ends it within one watch period.
#pragma once

#include <chrono>
#include <cstdint>

#include "StdioLink.h"

namespace qx::sim {
class Router;
}

namespace qx::sim {

// How long a killed session may still wait for input before it sees the kill.
inline constexpr std::chrono::milliseconds kKillWatchPeriod{50};

class ServedSession {
  public:
    // Session is the id the hello gives (the process's pid). A session that
    // cannot register is still served, says why on standard error, and is
    // refused the rpcs that need it (lock, unlock, kill-session).
    ServedSession(Router &router, uint32_t session, StdioLink &link);
    ~ServedSession();
    ServedSession(const ServedSession &) = delete;
    ServedSession &operator=(const ServedSession &) = delete;

  private:
    bool killed();

    Router &router_;
    uint32_t session_;
    bool open_ = false;
    bool killed_ = false;
};

} // namespace qx::sim
