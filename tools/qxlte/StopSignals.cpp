/*
 * Turns the first SIGINT or SIGTERM into a cancelled channel wait and a readable pipe, and a
 * second into an immediate exit. The handler reaches its data through file-level variables, so
 * only one StopSignals object may exist at a time. The constructor makes the pipe before it
 * installs the handlers, and the destructor puts the old actions back before it closes the pipe,
 * so the handler finds a pipe to write to.
 */
#include "StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Errors.h"
#include "quorvexComwareChannel.h"

namespace qx::cli {
namespace {

struct StopSignal {
    int number;
    const char *name;
};
constexpr StopSignal kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
constexpr size_t kSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// Touched by the handler: async-signal-safe types only.
volatile sig_atomic_t g_received = 0; // the first stop signal's number
int g_wakePipe[2] = {-1, -1};
struct sigaction g_before[kSignalCount];

void onStopSignal(int number)
{
    if (g_received != 0) {
        _exit(128 + number); // the second: at once, whatever is under way
    }
    // Set before the write below, so that a loop woken by the pipe finds the number.
    g_received = number;
    // The interrupted code may be about to read errno, which the calls below can change.
    int savedErrno = errno;
    QX_ComwareChannelCancel();
    char byte = 1;
    (void)!write(g_wakePipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals()
{
    g_received = 0;
    if (pipe2(g_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw Failure("cannot make the stop signals' pipe: " + resultName(-errno));
    }
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignalCount; i++) {
        if (sigaction(kStopSignals[i].number, &action, &g_before[i]) != 0) {
            throw Failure(std::string("cannot watch ") + kStopSignals[i].name);
        }
    }
}

StopSignals::~StopSignals()
{
    for (size_t i = 0; i < kSignalCount; i++) {
        (void)sigaction(kStopSignals[i].number, &g_before[i], nullptr);
    }
    close(g_wakePipe[0]);
    close(g_wakePipe[1]);
    g_wakePipe[0] = g_wakePipe[1] = -1;
    QX_ComwareChannelClearCancel();
}

int StopSignals::wakeFd() const
{
    return g_wakePipe[0];
}

const char *StopSignals::received() const
{
    for (const StopSignal &signal : kStopSignals) {
        if (signal.number == g_received) {
            return signal.name;
        }
    }
    return nullptr;
}

int StopSignals::receivedNumber() const
{
    return g_received;
}

} // namespace qx::cli
