// SIGINT and SIGTERM for a command that runs until stopped (monitor).
// libevent runs its signal callbacks only once the module's callback has
// returned, and that callback may be waiting for a router; so the handler
// itself cancels the channel's wait (QX_ComwareChannelCancel) and then wakes
// the loop through a pipe. A second signal ends the process at once, with
// the shell's status for it (128 + the signal: 130 for SIGINT, 143 for
// SIGTERM).
#pragma once

#include <csignal>

namespace qx::cli {

class StopSignals {
  public:
    // Installs the handlers; Failure when that cannot be done.
    StopSignals();
    // Puts the actions before back; the pipe goes.
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    // Readable once a stop signal came: for the event loop to watch.
    int wakeFd() const;
    // "SIGTERM" after one came, else null.
    const char *received() const;
    // Its number (0: none came).
    int receivedNumber() const;
};

} // namespace qx::cli
