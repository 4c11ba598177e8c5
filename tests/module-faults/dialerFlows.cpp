// The dialer scan over the program's own process table. Process 1 (the
// reaper) is served as the dialer: it is the first process in /proc, so the
// calls up to its kill come in the same order on every run.
#include <string>

#include "faultFlow.h"
#include "fakeAgentCore.h"
#include "qxCtrlLte.h"

namespace qx::lte::test {
namespace {

const char kDialerCmdLinePath[] = "/proc/1/cmdline";
// Arguments separated and ended by NUL bytes, as the kernel gives them.
const char kDialerCmdLine[] = "/usr/sbin/ECM_DEMO\0-i\0wwan0";

std::string killedDetail()
{
    std::string killed = "killed";
    for (pid_t pid : fake::core().killed) {
        killed += " " + std::to_string(pid);
    }
    return killed;
}

} // namespace

std::vector<Flow> dialerFlows()
{
    std::vector<Flow> flows;

    // Other processes' command lines are not served: their opens fail and
    // they are not the dialer.
    Flow scan{"DialerScanWithOneDialer",
              [] { fake::core().files[kDialerCmdLinePath] = std::string(kDialerCmdLine, sizeof(kDialerCmdLine)); },
              [] {
                  Observed seen;
                  seen.result = _QXCtrl_LteSinglePdnDisable();
                  seen.detail = killedDetail();
                  return seen;
              },
              {
                  // The dialer's entry: a path that does not fit, a command line that cannot be opened
                  // or read, all leave it running and the scan successful.
                  {kFormat, 0, 0, "", "killed", "filename /proc/1/cmdline is overflow"},
                  {kOpen, 0, 0, "", "killed", nullptr},
                  {kRead, 0, 0, "", "killed", nullptr},
                  // A failed kill ends the scan with its result (-EPERM).
                  {kKill, 0, -1, "", "killed 1", "Kill pid 1 failed(1:Operation not permitted)"},
                  // The next entry after the dialer.
                  {kFormat, 1, 0, "", "killed 1", "is overflow"},
                  {kOpen, 1, 0, "", "killed 1", nullptr},
              },
              true,
              true};
    flows.push_back(std::move(scan));

    return flows;
}

} // namespace qx::lte::test
