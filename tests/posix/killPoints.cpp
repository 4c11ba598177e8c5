/*
 * Puts a countdown in front of fsync and rename: while it is armed, each call lowers one shared
 * counter, and the call that finds it at 1 exits the process. Other calls go on to the library's
 * function, looked up once through dlsym.
 */
#include "killPoints.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace qx::posix::test {
namespace {

std::atomic<int> g_callsLeft{0};

// Dies when this call is the one armed.
void passKillPoint()
{
    // After killAtCall(2) the first call stores 1 and goes on; the second finds 1 and exits before
    // its real call.
    int left = g_callsLeft.load();
    if (left > 0) {
        g_callsLeft.store(left - 1);
        if (left == 1) {
            _exit(0);
        }
    }
}

template <typename Fn> Fn next(const char *name)
{
    // RTLD_NEXT skips this program's own definition, which would otherwise call itself without
    // end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

} // namespace

void killAtCall(int n)
{
    g_callsLeft.store(n);
}

} // namespace qx::posix::test

extern "C" int fsync(int fd)
{
    qx::posix::test::passKillPoint();
    static auto real = qx::posix::test::next<int (*)(int)>("fsync");
    return real(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept
{
    qx::posix::test::passKillPoint();
    static auto real = qx::posix::test::next<int (*)(const char *, const char *)>("rename");
    return real(from, to);
}
