// The module's dialer scan (_QXCtrl_LteSinglePdnDisable) run with the agent
// core's kill watched, or held back in a dry run (quorvexAgentKill.h): which
// processes it asked to end, with their command lines, and what became of
// each. The rules that pick a dialer stay the module's alone.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::cli {

// The module reads this many bytes of a command line in one read; a command
// line that fills them is not examined, so a dialer started with a longer one
// keeps running.
inline constexpr size_t kModuleExaminedCmdLineBytes = 128;

struct DialerProcess {
    pid_t pid = 0;
    // As the module logged it on finding the process: the arguments ended by
    // spaces, control characters escaped by the agent core.
    std::string commandLine;
    // QX_KillPid's answer: 0 ended (in a dry run: could be ended), -ESRCH
    // gone before the kill, another negative errno a kill that failed, which
    // ends the scan.
    int32_t killResult = 0;
};

struct DialerScanResult {
    bool dryRun = false;
    int32_t result = 0;                   // of _QXCtrl_LteSinglePdnDisable
    std::vector<DialerProcess> processes; // in the order the module asked for them
    size_t tooLongToExamine = 0;          // command lines of kModuleExaminedCmdLineBytes or more

    // The processes the agent core ended; in a dry run, those it would end.
    size_t endedCount() const;
};

DialerScanResult scanDialers(bool dryRun);

} // namespace qx::cli
