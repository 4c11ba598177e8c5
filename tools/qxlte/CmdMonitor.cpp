// qxlte monitor: the module's event callback on a libevent timer, as the
// agent's event loop runs it. The stored configurations are applied first,
// as the agent does when it starts, so that the callback knows whether to
// start the service once it has created the interfaces.
#include <event2/event.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "Command.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "JsonOutput.h"
#include "LteConfView.h"
#include "SentRequests.h"
#include "StateDir.h"
#include "StopSignals.h"
#include "TickTimer.h"
#include "qxCtrlLte.h"

namespace qx::cli {
namespace {

// Runs the module's event callback at a fixed interval in a libevent loop, by default after
// applying the stored configurations. runMonitor gathers what the callbacks need in one Loop,
// which onTick and onStopSignal receive as their argument. The change lock is taken before the
// restore, released in the first tick and taken again for each later one. A lock error inside a
// tick is kept in the Loop and raised after dispatch returns, while failed ticks are counted until
// checkRun turns them into a Failure.
struct EventBaseFree {
    void operator()(event_base *base) const
    {
        event_base_free(base);
    }
};
struct EventFree {
    void operator()(event *ev) const
    {
        event_free(ev);
    }
};
using EventPtr = std::unique_ptr<event, EventFree>;

// The pointers are borrowed from locals of runMonitor, which must stay alive while events are
// dispatched. The counters, failure and stoppedBy are how the callbacks, which return nothing,
// tell runMonitor what happened.
struct Loop {
    Context *context = nullptr;
    const StateDir *stateDir = nullptr;
    const Device *device = nullptr;
    const StopSignals *signals = nullptr;
    event_base *base = nullptr;
    bool everyTick = false; // -v: a line for each tick, not only for those that sent or failed
    bool json = false;      // --json: one object per line, one for every tick
    SentRequests *sent = nullptr;
    unsigned long failedTicks = 0;
    bool restoreFailed = false;
    // The state directory's change lock, held for one tick (and from the
    // restore through the first tick, which must see the switch it set).
    qx::posix::FileLock changing;
    std::exception_ptr failure; // of a tick, thrown once the loop has ended
    unsigned long count = 0;    // 0: until a signal
    unsigned long ticks = 0;
    const char *stoppedBy = nullptr;
};

void say(const std::string &text)
{
    print(text);
    (void)std::fflush(stdout); // a watcher (or a test) sees each tick as it happens
}

// A quiet tick gets here only with -v, since onTick otherwise prints nothing for it.
std::string tickText(const Loop &loop, const StepTally &tally, bool quiet)
{
    std::string text = "tick " + std::to_string(loop.ticks) + ": ";
    text += quiet ? "nothing sent\n" : tallyText(tally) + "\n";
    return text + loop.sent->render(loop.context->style, {loop.context->fullRequestText(), 4});
}

JsonObject tickJson(const Loop &loop, const StepTally &tally)
{
    JsonObject tick;
    tick.plain("event", "tick")
        .number("tick", static_cast<int64_t>(loop.ticks))
        .object("tally", tallyJson(tally))
        .array("requests", requestsJson(loop.sent->list()));
    return tick;
}

// Holds the members that both outcomes of a restore share. The caller adds result, tally and
// requests either way, as nulls and an empty array when nothing was applied, so restore lines have
// the same members.
JsonObject restoreJson(const std::string &ifName, const StoredConf &stored)
{
    JsonObject restore;
    restore.plain("event", "restore").text("interface", ifName).object("restoreResult", resultJson(stored.result));
    if (stored.conf) {
        restore.object("conf", confJson(*stored.conf));
    } else {
        restore.null("conf");
    }
    return restore;
}

void onTick(evutil_socket_t fd, short events, void *arg)
{
    Loop &loop = *static_cast<Loop *>(arg);
    // Already held on the first tick; later ticks take it here and may have to wait for another
    // command to finish.
    if (!loop.changing.held()) {
        try {
            loop.changing = loop.stateDir->lockForChange();
        } catch (...) {
            // An exception must not pass through libevent's C code, so it is kept for runMonitor
            // to rethrow after the loop.
            loop.failure = std::current_exception();
            event_base_loopbreak(loop.base);
            return;
        }
    }
    // Tested after the lock is taken, because a signal may arrive during the wait; the callback is
    // then not run and the tick not counted.
    if (loop.signals->received() != nullptr) {
        return; // the stop signal's wake-up ends the loop
    }
    ++loop.ticks;
    // Marks where this tick's requests begin, so it must come before the callback; tally, render
    // and list are read after it.
    loop.sent->mark();
    loop.device->beginOperation();
    QXCtrl_LTEH3CMonitorCallBack(fd, events, nullptr);
    StepTally tally = loop.sent->tally();
    // A tick whose lookup failed may have sent nothing and is still not quiet, so it is printed
    // without -v too.
    bool quiet = tally.sent == 0 && !tally.failed();
    loop.failedTicks += tally.failed() ? 1 : 0;
    // Released before anything is printed, so a slow reader of the output does not keep other
    // commands waiting.
    loop.changing.release();
    if (loop.json) {
        printJsonLine(tickJson(loop, tally));
    } else if (!quiet || loop.everyTick) {
        say(tickText(loop, tally, quiet));
    }
    // With a count of 3 the loop ends after the third tick's output; 0 leaves the end to a signal.
    if (loop.count != 0 && loop.ticks >= loop.count) {
        event_base_loopbreak(loop.base);
    }
}

void onStopSignal(evutil_socket_t, short, void *arg)
{
    Loop &loop = *static_cast<Loop *>(arg);
    // stoppedBy stays null when the count ends the run, which is how the final line tells the two
    // cases apart.
    loop.stoppedBy = loop.signals->received();
    event_base_loopbreak(loop.base);
}

// False when a restore failed or the device refused or left unanswered a
// request or lookup it caused.
bool restoreStoredConfigurations(const InterfaceStore &store, const Loop &loop)
{
    // Stays false once a restore has failed, but the loop goes on, so one interface's failure does
    // not keep the others from being applied.
    bool allDone = true;
    const Style &style = loop.context->style;
    for (const std::string &ifName : store.interfaces()) {
        JsonPtr layer3 = store.load(ifName);
        StoredConf stored = restoreConf(layer3.get());
        if (!stored.conf && loop.json) {
            printJsonLine(restoreJson(ifName, stored).null("result").null("tally").array("requests", JsonArray()));
            continue;
        }
        // A stored object that yields no record is reported and passed over; it does not make the
        // restore count as failed.
        if (!stored.conf) {
            print("restore " + printable(ifName) + ": nothing to apply (QXCtrl_LteJsonToConf returned " +
                  resultName(stored.result) + ")\n");
            continue;
        }
        loop.sent->mark();
        loop.device->beginOperation();
        QX_ERR_T result = QXCtrl_LteEnableIpv4(ifName.c_str(), &*stored.conf);
        StepTally tally = loop.sent->tally();
        allDone = allDone && result >= 0 && !tally.failed();
        if (loop.json) {
            printJsonLine(restoreJson(ifName, stored)
                              .object("result", resultJson(result))
                              .object("tally", tallyJson(tally))
                              .array("requests", requestsJson(loop.sent->list())));
            continue;
        }
        print("restore " + printable(ifName) + ": " + describeConf(*stored.conf) + ", QXCtrl_LteEnableIpv4 returned " +
              style.paint(resultName(result), result < 0 ? Color::Red : Color::None) + ", " + tallyText(tally) + "\n");
        print(loop.sent->render(style, {loop.context->fullRequestText(), 4}));
    }
    return allDone;
}

JsonObject stopJson(const Loop &loop)
{
    JsonObject stop;
    stop.plain("event", "stop").number("ticks", static_cast<int64_t>(loop.ticks));
    if (loop.stoppedBy != nullptr) {
        stop.plain("signal", loop.stoppedBy);
    } else {
        stop.null("signal");
    }
    stop.number("failedTicks", static_cast<int64_t>(loop.failedTicks)).flag("restoreFailed", loop.restoreFailed);
    return stop;
}

// Failure naming what went wrong, once the loop has ended.
void checkRun(const Loop &loop)
{
    // A failed restore and 2 failed ticks out of 5 give "a restore failed; 2 of 5 calls had a
    // request refused or unanswered or a lookup fail (see above)". With neither, nothing is
    // thrown.
    std::string what;
    if (loop.restoreFailed) {
        what = "a restore failed";
    }
    if (loop.failedTicks != 0) {
        what += (what.empty() ? "" : "; ") + std::to_string(loop.failedTicks) + " of " + std::to_string(loop.ticks) +
                " calls had a request refused or unanswered or a lookup fail";
    }
    if (!what.empty()) {
        throw Failure(what + " (see above)");
    }
}

} // namespace

int runMonitor(Context &context, const ParsedOptions &options)
{
    unsigned long intervalMs = options.number("interval");
    unsigned long count = options.number("count");

    StopSignals signals; // before connecting: a stop must cut that short too
    StateDir stateDir(context.global.stateDir);
    stateDir.ensureWritable();
    // Kept until runMonitor returns, unlike the change lock, which is given up between ticks so
    // that other commands can work.
    qx::posix::FileLock instance = stateDir.claimMonitor();
    Loop loop;
    loop.changing = stateDir.lockForChange();
    InterfaceStore store(stateDir);
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    std::unique_ptr<SentRequests> sent = device->watchRequests();

    // Declared before stopEvent and timer, so it is destroyed after them: libevent events must be
    // freed before their base.
    std::unique_ptr<event_base, EventBaseFree> base(event_base_new());
    if (!base) {
        throw Failure("libevent: cannot create an event base");
    }
    loop.context = &context;
    loop.stateDir = &stateDir;
    loop.device = device.get();
    loop.signals = &signals;
    loop.base = base.get();
    loop.sent = sent.get();
    loop.count = count;

    // Without EV_PERSIST the event fires once, which is enough because onStopSignal ends the loop.
    // The null timeout below lets it wait without limit.
    EventPtr stopEvent(event_new(base.get(), signals.wakeFd(), EV_READ, onStopSignal, &loop));
    if (!stopEvent || event_add(stopEvent.get(), nullptr) != 0) {
        throw Failure("libevent: cannot watch SIGINT and SIGTERM");
    }
    // Splits the milliseconds into whole seconds and microseconds: 2500 becomes 2 s and 500000 µs.
    TickTimer timer(base.get(),
                    {static_cast<time_t>(intervalMs / 1000), static_cast<suseconds_t>((intervalMs % 1000) * 1000)},
                    onTick, &loop);
    if (!timer.made()) {
        throw Failure("libevent: cannot make the timer");
    }
    loop.everyTick = context.global.verbosity >= 1;
    loop.json = options.has("json");

    // The restore reads json, sent, device and context from the Loop, so it must come after they
    // are set. It runs under the change lock taken above.
    if (!options.has("no-restore")) {
        loop.restoreFailed = !restoreStoredConfigurations(store, loop);
    }
    if (loop.json) {
        JsonObject start;
        start.plain("event", "start")
            .number("intervalMs", static_cast<int64_t>(intervalMs))
            .number("count", static_cast<int64_t>(count))
            .text("device", device->description(), kShownLineBytes);
        printJsonLine(start);
    } else {
        say("monitor: QXCtrl_LTEH3CMonitorCallBack every " + std::to_string(intervalMs) + " ms" +
            (count != 0 ? ", " + std::to_string(count) + (count == 1 ? " time" : " times")
                        : ", until SIGINT or SIGTERM") +
            "\n");
        say("device:  " + device->description() + "\n");
    }
    timer.start();
    if (event_base_dispatch(base.get()) < 0) {
        throw Failure("libevent: the event loop failed");
    }
    if (timer.failed()) {
        throw Failure("libevent: cannot start the timer");
    }
    // Comes before the stop line, so a run ended by a failed lock reports the error and no
    // "stopped".
    if (loop.failure) {
        std::rethrow_exception(loop.failure);
    }
    if (loop.json) {
        printJsonLine(stopJson(loop));
    } else {
        say(std::string("stopped") + (loop.stoppedBy != nullptr ? std::string(" by ") + loop.stoppedBy : "") +
            " after " + std::to_string(loop.ticks) + " tick" + (loop.ticks == 1 ? "" : "s") + "\n");
    }
    // Last because it may throw: by now the stop line with the number of ticks has been printed.
    checkRun(loop);
    return kExitOk;
}

} // namespace qx::cli
