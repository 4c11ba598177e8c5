// Bytes as this process's command line, served to the dialer scan by the fake
// agent core in place of /proc/<pid>/cmdline (every other process's command
// line cannot be opened). The fake's kill ends nothing; it records the pid.
// A kill is asked for exactly when the command line is shorter than the
// 128-byte buffer and names the dialer once its NUL separators read as spaces.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static const pid_t self = getpid();
    static const std::string cmdLinePath = "/proc/" + std::to_string(self) + "/cmdline";

    fake::Reset();
    const std::string cmdLine(reinterpret_cast<const char *>(Data), Size);
    fake::Core().Files[cmdLinePath] = cmdLine;

    QX_FUZZ_CHECK(_QXCtrl_LteSinglePdnDisable() == 0);

    const std::vector<pid_t> &killed = fake::Core().Killed;
    if (Size < kCmdLineBufferSize && NamesDialer(cmdLine)) {
        QX_FUZZ_CHECK(killed.size() == 1 && killed[0] == self);
    } else {
        QX_FUZZ_CHECK(killed.empty());
    }
    QX_FUZZ_CHECK(fake::Core().OpenFds.empty());
    return 0;
}
