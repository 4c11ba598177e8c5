// Bytes as a command line, served to the dialer scan by the fake agent core in
// place of /proc/<pid>/cmdline of this process and of its parent (every other
// process's command line cannot be opened). The fake's kill ends nothing; it
// records the pid. A kill is asked for exactly when the command line is
// shorter than the 128-byte buffer and names the dialer once its NUL
// separators read as spaces, and never for the process that runs the scan.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "fakeAgentCore.h"
#include "fuzzCheck.h"
#include "qxCtrlLte.h"

namespace {

constexpr size_t kCmdLineBufferSize = 128;

bool NamesDialer(std::string CmdLine)
{
    std::replace(CmdLine.begin(), CmdLine.end(), '\0', ' ');
    return CmdLine.find("ECM_DEMO") != std::string::npos;
}

std::string CmdLinePath(pid_t Pid)
{
    return "/proc/" + std::to_string(Pid) + "/cmdline";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const pid_t self = getpid();
    // 0 when the parent is outside this process's PID namespace: then only
    // the scanning process itself is served.
    static const pid_t parent = getppid();

    fake::Reset(fake::Mode::NoStrings);
    const std::string cmdLine(reinterpret_cast<const char *>(Data), Size);
    fake::Core().Files[CmdLinePath(self)] = cmdLine;
    if (parent > 0) {
        fake::Core().Files[CmdLinePath(parent)] = cmdLine;
    }

    QX_FUZZ_CHECK(_QXCtrl_LteSinglePdnDisable() == 0);

    const std::vector<pid_t> &killed = fake::Core().Killed;
    if (parent > 0 && Size < kCmdLineBufferSize && NamesDialer(cmdLine)) {
        QX_FUZZ_CHECK(killed.size() == 1 && killed[0] == parent);
    } else {
        QX_FUZZ_CHECK(killed.empty());
    }
    QX_FUZZ_CHECK(fake::Core().OpenFds.empty());
    return 0;
}
