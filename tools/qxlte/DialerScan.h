// The module's dialer scan (_QXCtrl_LteSinglePdnDisable) run with the agent
// core's kill watched, or held back in a dry run (quorvexAgentKill.h), and its
// reads of command lines watched (quorvexAgentProcScan.h): which processes it
// asked to end, with their command lines, what became of each, and how many
// command lines it could not examine. All of it comes from the module's one
// walk of the process table; the rules that pick a dialer stay its own.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qx::cli {

struct DialerProcess {
    pid_t pid = 0;
    // As the module logs it on finding the process: the arguments ended by
    // spaces, control characters escaped as the agent core's log does.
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
    // The module reads a command line once, asking for examinedBytes; one that
    // fills them is not examined, so a dialer started with a longer one keeps
    // running. examinedBytes is 0 when the scan read no command line.
    size_t examinedBytes = 0;
    size_t tooLongToExamine = 0;

    // The processes the agent core ended; in a dry run, those it would end.
    size_t endedCount() const;
};

DialerScanResult scanDialers(bool dryRun);

} // namespace qx::cli
