// A process table of the test program's own: the rest of the program runs in
// a PID and mount namespace with a private /proc, under a small reaper that is
// PID 1 there, so that a scan of /proc sees, and can end, only processes the
// program started. Tests that scan the process table skip where no such
// namespace can be made; they never run against the machine's processes.
#pragma once

#include <string>

namespace qx::test {

// Call first thing in main, before any thread or child exists. Returns in the
// process that is to run the program: inside the namespace, or, when none can
// be made, in the calling process with privateProcessTableRefusal() saying
// why. The processes in between end with the program's status (a signal that
// ended it is raised again) and pass SIGTERM and SIGINT on to it. A program
// started from inside the namespace stays in it.
void enterPrivateProcessTable();

// Empty inside the namespace; else why the process table is the machine's.
const std::string &privateProcessTableRefusal();

} // namespace qx::test

// In a GoogleTest body or SetUp: skips the test unless the process table is
// the program's own.
#define QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE()                                                                         \
    do {                                                                                                               \
        if (!::qx::test::privateProcessTableRefusal().empty()) {                                                       \
            GTEST_SKIP() << "needs a process table of its own (the dialer scan ends every ECM_DEMO process it sees), " \
                            "and none could be made: "                                                                 \
                         << ::qx::test::privateProcessTableRefusal();                                                  \
        }                                                                                                              \
    } while (0)
