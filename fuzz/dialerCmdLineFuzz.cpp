// Bytes as a command line in a small process table: /proc (fakeProcDir.h)
// lists init, a kernel thread, this process, another process and a dialer,
// a process gone since the listing and names that are no process; the fake
// agent core, in its mode that copies no strings, serves each command line,
// the input as this process's and the other process's. Its kill ends
// nothing; it records the pid. A kill is asked for the other process exactly
// when the input is shorter than the 128-byte buffer and names the dialer
// once its NUL separators read as spaces, always for the dialer, in the
// table's order, and never for this process.
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cstdint>
#include <string>
#include <vector>

#include "fakeAgentCore.h"
#include "fakeProcDir.h"
#include "fuzzCheck.h"
#include "qxCtrlLte.h"

namespace fake = qx::lte::test::fake;

namespace {

constexpr size_t kCmdLineBufferSize = 128;

bool namesDialer(std::string cmdLine)
{
    std::replace(cmdLine.begin(), cmdLine.end(), '\0', ' ');
    return cmdLine.find("ECM_DEMO") != std::string::npos;
}

std::string cmdLinePath(pid_t pid)
{
    return "/proc/" + std::to_string(pid) + "/cmdline";
}

struct Table {
    pid_t self = 0;
    pid_t other = 0;  // runs the input as its command line
    pid_t dialer = 0; // a dialer started with options
    pid_t gone = 0;   // listed, but its cmdline can no longer be opened
};

const Table &processes()
{
    static const Table table = [] {
        Table t;
        t.self = getpid();
        t.other = t.self + 1;
        t.dialer = t.self + 2;
        t.gone = t.self + 3;
        qx::lte::fuzz::setEntries({".", "..", "1", "2", "self", std::to_string(t.self), std::to_string(t.other), "sys",
                                   std::to_string(t.dialer), std::to_string(t.gone), "0", "-4", "net"});
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const Table &table = processes();

    fake::reset(fake::Mode::NoStrings);
    const std::string cmdLine(reinterpret_cast<const char *>(Data), Size);
    std::map<std::string, std::string> &files = fake::core().files;
    files[cmdLinePath(1)] = std::string("/sbin/init\0splash", 17);
    files[cmdLinePath(2)] = ""; // a kernel thread
    files[cmdLinePath(table.self)] = cmdLine;
    files[cmdLinePath(table.other)] = cmdLine;
    files[cmdLinePath(table.dialer)] = std::string("/usr/bin/ECM_DEMO\0-d\0wwan0\0", 27);

    QX_FUZZ_CHECK(_QXCtrl_LteSinglePdnDisable() == 0);

    std::vector<pid_t> expected;
    if (Size < kCmdLineBufferSize && namesDialer(cmdLine)) {
        expected.push_back(table.other);
    }
    expected.push_back(table.dialer);
    QX_FUZZ_CHECK(fake::core().killed == expected);
    QX_FUZZ_CHECK(fake::core().openFds.empty());
    return 0;
}
