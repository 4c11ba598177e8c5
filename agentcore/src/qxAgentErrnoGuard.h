// Keeps the caller's errno across a service call.
//
// A log statement evaluates its arguments once for the flex log and again for
// the line, and modules pass errno among them ("errno:%d"); every service on
// the logging path therefore leaves errno as it found it.
#pragma once

#include <cerrno>

namespace qx::agent {

class ErrnoGuard {
  public:
    ErrnoGuard() : saved_(errno) {}
    ~ErrnoGuard()
    {
        errno = saved_;
    }
    ErrnoGuard(const ErrnoGuard &) = delete;
    ErrnoGuard &operator=(const ErrnoGuard &) = delete;

  private:
    int saved_;
};

} // namespace qx::agent
