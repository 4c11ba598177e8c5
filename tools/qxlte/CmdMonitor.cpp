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
#include <optional>

#include "AppliedStore.h"
#include "ApplyAttempt.h"
#include "Command.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "JsonOutput.h"
#include "LteConfView.h"
#include "SentRequests.h"
#include "SetUpCheck.h"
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

struct Loop {
    Context *context = nullptr;
    const StateDir *stateDir = nullptr;
    const Device *device = nullptr;
    const StopSignals *signals = nullptr;
    event_base *base = nullptr;
    bool everyTick = false; // -v: a line for each tick, not only for those that sent or failed
    bool reapply = true;    // false with --no-restore: stored configurations are not applied by qxlte
    bool json = false;      // --json: one object per line, one for every tick
    const InterfaceStore *store = nullptr;
    const AppliedStore *applied = nullptr;
    SentRequests sent;
    unsigned long failedTicks = 0;
    unsigned long cancelledTicks = 0; // cut short by the stop signal: a cancellation, not a failure
    bool restoreFailed = false;
    bool restoreCancelled = false;
    std::string firstFailure; // of the run, for the last line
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

std::string tickText(const Loop &loop, const StepTally &tally, bool quiet)
{
    std::string text = "tick " + std::to_string(loop.ticks) + ": ";
    text += quiet ? "nothing sent\n" : tallyText(tally) + "\n";
    return text + loop.sent.render(loop.context->style, {loop.context->fullRequestText(), 4});
}

JsonObject tickJson(const Loop &loop, const StepTally &tally, JsonArray reapplied, const SetUpState *setUp)
{
    JsonObject tick;
    tick.plain("event", "tick")
        .number("tick", static_cast<int64_t>(loop.ticks))
        .array("reapplied", std::move(reapplied))
        .object("tally", tallyJson(tally))
        .array("requests", requestsJson(loop.sent.list()));
    if (setUp != nullptr) {
        tick.object("setUp", setUpJson(*setUp));
    } else {
        tick.null("setUp");
    }
    return tick;
}

// A set-up the callback will not finish by itself, or that could not be read.
bool setUpBroken(const SetUpState &setUp)
{
    return setUp.status == SetUpStatus::HalfDone || setUp.status == SetUpStatus::Unreadable;
}

void noteFailure(Loop &loop, const std::string &what)
{
    if (loop.firstFailure.empty() && !what.empty()) {
        loop.firstFailure = what;
    }
}

// Whether a step that failed was cut short by the stop signal.
bool cutShortBySignal(const Loop &loop)
{
    return loop.signals->received() != nullptr;
}

// The module's callback ends its set-up by starting or stopping the service.
bool startsOrStopsTheService(const std::vector<SentRequest> &requests)
{
    for (const SentRequest &request : requests) {
        for (const char *name :
             {"QX_NETCONF_CHANNEL_UP_XML", "QX_NETCONF_CHANNEL_DOWN_XML", "QX_NETCONF_CHANNEL_EDIT_XML"}) {
            if (request.name == name) {
                return true;
            }
        }
    }
    return false;
}

// A callback that set up the interfaces and started the service with every
// request accepted applied the stored configuration of the channel interface.
void markCallbackApplied(const Loop &loop, const StepTally &tally)
{
    if (tally.sent == 0 || tally.failed() || !startsOrStopsTheService(loop.sent.list())) {
        return;
    }
    const std::string ifName = QXCTRL_LTE_CHANNEL_IF_NAME;
    JsonPtr layer3 = loop.store->load(ifName);
    StoredConf stored = restoreConf(layer3.get());
    if (stored.conf) {
        AppliedRecord before = loop.applied->load(ifName);
        loop.applied->endAttempt(ifName, before, AttemptState::Applied,
                                 "applied by the monitor callback: " + tallyText(tally), &*stored.conf);
    }
}

// Before the callback: each stored configuration this device has not
// accepted in full is applied again, at most once a tick, unless the channel
// holds sends back. False when one failed.
bool reapplyWhatIsNotApplied(Loop &loop, JsonArray &reapplied)
{
    bool allDone = true;
    for (const std::string &ifName : loop.store->interfaces()) {
        if (QX_ComwareChannelSendsHeld() == TRUE) {
            break;
        }
        JsonPtr layer3 = loop.store->load(ifName);
        StoredConf stored = restoreConf(layer3.get());
        if (!stored.conf || _QXCtrl_LteConfCheck(ifName.c_str(), &*stored.conf) == FALSE) {
            continue;
        }
        AppliedRecord before = loop.applied->load(ifName);
        if (before.state == AttemptState::Applied) {
            continue;
        }
        loop.applied->beginAttempt(ifName, before);
        AttemptOutcome outcome = attemptApply(*loop.device, *loop.applied, ifName, *stored.conf, loop.sent, before);
        bool failed = outcome.state == AttemptState::Failed;
        allDone = allDone && !failed;
        if (failed) {
            noteFailure(loop, "re-applying " + ifName + ": " + outcome.failure);
        }
        if (loop.json) {
            JsonObject entry;
            entry.text("interface", ifName)
                .object("result", resultJson(outcome.result))
                .object("tally", tallyJson(outcome.tally))
                .array("requests", requestsJson(loop.sent.list()))
                .plain("status", attemptStateWord(outcome.state));
            reapplied.add(std::move(entry));
        } else if (outcome.state != AttemptState::Waiting || outcome.tally.sent != 0) {
            say("tick " + std::to_string(loop.ticks) + ": re-applied " + printable(ifName) + " (not yet applied on " +
                "this device): QXCtrl_LteEnableIpv4 returned " + resultName(outcome.result) + ", " +
                tallyText(outcome.tally) + "\n" +
                loop.sent.render(loop.context->style, {loop.context->fullRequestText(), 4}));
        }
    }
    return allDone;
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
    if (!loop.changing.held()) {
        try {
            loop.changing = loop.stateDir->lockForChange();
        } catch (...) {
            loop.failure = std::current_exception();
            event_base_loopbreak(loop.base);
            return;
        }
    }
    if (loop.signals->received() != nullptr) {
        return; // the stop signal's wake-up ends the loop
    }
    ++loop.ticks;
    loop.sent.reset();
    loop.device->beginOperation();
    JsonArray reapplied;
    bool reapplyDone = true;
    try {
        reapplyDone = !loop.reapply || reapplyWhatIsNotApplied(loop, reapplied);
    } catch (...) {
        loop.failure = std::current_exception();
        event_base_loopbreak(loop.base);
        return;
    }
    loop.sent.mark();
    QXCtrl_LTEH3CMonitorCallBack(fd, events, nullptr);
    StepTally tally = loop.sent.tally();
    // After the callback: what it will never finish is said on every tick.
    std::optional<SetUpState> setUp;
    if (!cutShortBySignal(loop) && tally.lookupsFailed == 0) {
        setUp = checkSetUp(*loop.device);
    }
    bool broken = setUp && setUpBroken(*setUp);
    bool quiet = tally.sent == 0 && !tally.failed() && !broken;
    bool failed = tally.failed() || !reapplyDone || broken;
    if (failed && cutShortBySignal(loop)) {
        ++loop.cancelledTicks;
    } else if (failed) {
        ++loop.failedTicks;
        std::string first = loop.sent.firstFailure();
        noteFailure(loop, "tick " + std::to_string(loop.ticks) + ": " +
                              (first.empty() && broken ? setUpSummary(*setUp) : first));
    }
    try {
        markCallbackApplied(loop, tally);
    } catch (...) {
        loop.failure = std::current_exception();
    }
    loop.changing.release();
    if (loop.json) {
        printJsonLine(tickJson(loop, tally, std::move(reapplied), setUp ? &*setUp : nullptr));
    } else if (!quiet || loop.everyTick) {
        say(tickText(loop, tally, tally.sent == 0 && !tally.failed()));
        if (broken) {
            say("tick " + std::to_string(loop.ticks) + ": " + setUpSummary(*setUp) +
                "\n  to repair: " + setUpRepairHint(*setUp) + "\n");
        }
    }
    if (loop.failure) {
        event_base_loopbreak(loop.base);
        return;
    }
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
bool restoreStoredConfigurations(const InterfaceStore &store, Loop &loop)
{
    bool allDone = true;
    const Style &style = loop.context->style;
    for (const std::string &ifName : store.interfaces()) {
        JsonPtr layer3 = store.load(ifName);
        StoredConf stored = restoreConf(layer3.get());
        if (!stored.conf && loop.json) {
            printJsonLine(restoreJson(ifName, stored).null("result").null("tally").array("requests", JsonArray()));
            continue;
        }
        if (!stored.conf) {
            print("restore " + printable(ifName) + ": nothing to apply (QXCtrl_LteJsonToConf returned " +
                  resultName(stored.result) + ")\n");
            continue;
        }
        loop.sent.reset();
        loop.device->beginOperation();
        AttemptOutcome outcome;
        if (_QXCtrl_LteConfCheck(ifName.c_str(), &*stored.conf) == TRUE) {
            AppliedRecord before = loop.applied->load(ifName);
            loop.applied->beginAttempt(ifName, before);
            outcome = attemptApply(*loop.device, *loop.applied, ifName, *stored.conf, loop.sent, before);
        } else {
            loop.sent.mark();
            QXCTRL_LTE_CONF conf = *stored.conf;
            outcome.result = QXCtrl_LteEnableIpv4(ifName.c_str(), &conf);
            outcome.tally = loop.sent.tally();
            outcome.failure = loop.sent.firstFailure();
        }
        QX_ERR_T result = outcome.result;
        StepTally tally = outcome.tally;
        bool failed = result < 0 || tally.failed();
        if (failed && cutShortBySignal(loop)) {
            loop.restoreCancelled = true;
        } else if (failed) {
            allDone = false;
            noteFailure(loop, "restore of " + ifName + ": " +
                                  (outcome.failure.empty() ? "QXCtrl_LteEnableIpv4 returned " + resultName(result)
                                                           : outcome.failure));
        }
        if (loop.json) {
            printJsonLine(restoreJson(ifName, stored)
                              .object("result", resultJson(result))
                              .object("tally", tallyJson(tally))
                              .array("requests", requestsJson(loop.sent.list())));
            continue;
        }
        print("restore " + printable(ifName) + ": " + describeConf(*stored.conf) + ", QXCtrl_LteEnableIpv4 returned " +
              style.paint(resultName(result), result < 0 ? Color::Red : Color::None) + ", " + tallyText(tally) + "\n");
        print(loop.sent.render(style, {loop.context->fullRequestText(), 4}));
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
    stop.number("failedTicks", static_cast<int64_t>(loop.failedTicks))
        .number("cancelledTicks", static_cast<int64_t>(loop.cancelledTicks))
        .flag("restoreFailed", loop.restoreFailed)
        .flag("restoreCancelled", loop.restoreCancelled);
    return stop;
}

// Failure naming what went wrong, once the loop has ended.
void checkRun(const Loop &loop)
{
    std::string what;
    if (loop.restoreFailed) {
        what = "a restore failed";
    }
    if (loop.failedTicks != 0) {
        what += (what.empty() ? "" : "; ") + std::to_string(loop.failedTicks) + " of " + std::to_string(loop.ticks) +
                " calls had a request refused or unanswered or a lookup fail";
    }
    if (!what.empty()) {
        throw Failure(what + "; first: " + loop.firstFailure);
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
    qx::posix::FileLock instance = stateDir.claimMonitor();
    Loop loop;
    loop.changing = stateDir.lockForChange();
    InterfaceStore store(stateDir);
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    AppliedStore applied(stateDir, context.global.device.deviceText);

    std::unique_ptr<event_base, EventBaseFree> base(event_base_new());
    if (!base) {
        throw Failure("libevent: cannot create an event base");
    }
    loop.context = &context;
    loop.stateDir = &stateDir;
    loop.device = device.get();
    loop.signals = &signals;
    loop.base = base.get();
    loop.store = &store;
    loop.applied = &applied;
    loop.count = count;

    EventPtr stopEvent(event_new(base.get(), signals.wakeFd(), EV_READ, onStopSignal, &loop));
    if (!stopEvent || event_add(stopEvent.get(), nullptr) != 0) {
        throw Failure("libevent: cannot watch SIGINT and SIGTERM");
    }
    TickTimer timer(base.get(),
                    {static_cast<time_t>(intervalMs / 1000), static_cast<suseconds_t>((intervalMs % 1000) * 1000)},
                    onTick, &loop);
    if (!timer.made()) {
        throw Failure("libevent: cannot make the timer");
    }
    loop.everyTick = context.global.verbosity >= 1;
    loop.json = options.has("json");

    loop.reapply = !options.has("no-restore");
    if (loop.reapply) {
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
    if (loop.failure) {
        std::rethrow_exception(loop.failure);
    }
    if (loop.json) {
        printJsonLine(stopJson(loop));
    } else {
        say(std::string("stopped") + (loop.stoppedBy != nullptr ? std::string(" by ") + loop.stoppedBy : "") +
            " after " + std::to_string(loop.ticks) + " tick" + (loop.ticks == 1 ? "" : "s") +
            (loop.cancelledTicks != 0 || loop.restoreCancelled ? "; the call under way was cancelled" : "") + "\n");
    }
    checkRun(loop);
    // A call the stop signal cut short: the shell's status for that signal.
    return loop.cancelledTicks != 0 || loop.restoreCancelled ? 128 + signals.receivedNumber() : kExitOk;
}

} // namespace qx::cli
