#include "straceSummary.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "timedRun.h"

namespace qx::bench {
namespace {

// A summary row: "% time, seconds, usecs/call, calls, [errors], syscall";
// the last row names "total".
bool parseRow(const std::string &line, std::string &name, uint64_t &calls)
{
    std::istringstream in(line);
    std::vector<std::string> fields;
    for (std::string field; in >> field;) {
        fields.push_back(field);
    }
    if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) {
        return false;
    }
    name = fields.back();
    calls = std::strtoull(fields[3].c_str(), nullptr, 10);
    return true;
}

} // namespace

SyscallCount countSyscalls(const std::vector<std::string> &command)
{
    SyscallCount count;
    char path[] = "/tmp/qxbench-strace-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return count;
    }
    close(fd);
    std::vector<std::string> argv = {"strace", "-f", "-c", "-o", path, "--"};
    argv.insert(argv.end(), command.begin(), command.end());
    ChildRun run = runChild(argv);
    std::ifstream summary(path);
    for (std::string line; run.started && std::getline(summary, line);) {
        std::string name;
        uint64_t calls = 0;
        if (!parseRow(line, name, calls)) {
            continue;
        }
        if (name == "total") {
            count.total = calls;
            count.counted = true;
        } else {
            count.byName[name] = calls;
        }
    }
    unlink(path);
    return count;
}

} // namespace qx::bench
