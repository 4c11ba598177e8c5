// qxlte apply: a configuration converted, compared with the stored one,
// stored in the interface's layer-3 object and applied to the device when
// the module's comparison finds a change the device must see.
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "AppliedStore.h"
#include "ApplyAttempt.h"
#include "Command.h"
#include "Errors.h"
#include "InputRules.h"
#include "InterfaceStore.h"
#include "JsonOutput.h"
#include "LteConfView.h"
#include "LteMessage.h"
#include "SentRequests.h"
#include "StateDir.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

// The stored layer-3 object is JSON, which carries UTF-8 text only: an APN
// of other bytes would be written raw (and refused by JSON parsers) or, if
// escaped, restored as a different APN.
void checkApnIsUtf8(const char *field, const char *apn)
{
    size_t badOffset = 0;
    if (apn != nullptr && !isValidUtf8(apn, &badOffset)) {
        char byte[8];
        (void)std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(apn[badOffset]));
        throw Failure(std::string(field) + " is not valid UTF-8 (byte " + byte + " at offset " +
                      std::to_string(badOffset) + "): the stored JSON object carries UTF-8 text only; nothing stored");
    }
}

void checkApns(const LteConf &message)
{
    checkApnIsUtf8("apn", message.apn);
    if (message.singlepdn != nullptr) {
        checkApnIsUtf8("singlePdn.apn", message.singlepdn->apn);
    }
    if (message.multipdn != nullptr) {
        checkApnIsUtf8("multiPdn.apn", message.multipdn->apn);
    }
}

LteMessage messageFrom(const ParsedOptions &options)
{
    bool fromFlags = options.has("enable") || options.has("disable") || options.has("apn");
    const auto &operands = options.operands();
    if (!operands.empty()) {
        if (fromFlags) {
            throw UsageError("give either a message file or --enable/--disable/--apn, not both");
        }
        return LteMessage::decode(readMessageInput(operands[0]), operands[0] == "-" ? "standard input" : operands[0]);
    }
    if (options.has("enable") == options.has("disable")) {
        throw UsageError("say --enable or --disable, or give an encoded LteConf message (see 'qxlte apply --help')");
    }
    return LteMessage::singlePdn(options.has("enable"), options.value("apn"));
}

// An object's members as compact JSON values, by name.
using JsonFields = std::map<std::string, std::string>;

JsonFields fieldsOf(json_object *object)
{
    JsonFields fields;
    if (object == nullptr) {
        return fields;
    }
    json_object_object_foreach(object, key, value)
    {
        fields[key] = value == nullptr ? "null" : json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN);
    }
    return fields;
}

// A stored member whose value the apply changed; "(none)" for a member that
// was not there, "(gone)" for one that is no longer.
struct FieldChange {
    std::string name;
    std::string before;
    std::string after;
};

std::vector<FieldChange> fieldChanges(const JsonFields &before, const JsonFields &after)
{
    std::map<std::string, FieldChange> changed;
    for (const auto &[name, value] : before) {
        auto now = after.find(name);
        if (now == after.end() || now->second != value) {
            changed[name] = {name, value, now == after.end() ? "(gone)" : now->second};
        }
    }
    for (const auto &[name, value] : after) {
        if (before.count(name) == 0) {
            changed[name] = {name, "(none)", value};
        }
    }
    std::vector<FieldChange> list;
    list.reserve(changed.size());
    for (auto &entry : changed) {
        list.push_back(std::move(entry.second));
    }
    return list;
}

// "apn \"3gnet\" -> \"internet\", carrier ...", or "nothing changed".
std::string describeChanges(const std::vector<FieldChange> &changes)
{
    std::string text;
    for (const FieldChange &change : changes) {
        text += (text.empty() ? "" : ", ") + printable(change.name) + " " + printable(change.before) + " -> " +
                printable(change.after);
    }
    return text.empty() ? "nothing changed" : text;
}

// [{"member": "apn", "before": "\"3gnet\"", "after": "\"internet\""}]
JsonArray changesJson(const std::vector<FieldChange> &changes)
{
    JsonArray array;
    for (const FieldChange &change : changes) {
        JsonObject entry;
        entry.text("member", change.name).text("before", change.before).text("after", change.after);
        array.add(std::move(entry));
    }
    return array;
}

} // namespace

int runApply(Context &context, const ParsedOptions &options)
{
    std::string ifName = options.value("interface", QXCTRL_LTE_CHANNEL_IF_NAME);
    checkInterfaceName(ifName);
    checkApplyInterface(ifName, options.has("store-only"));
    LteMessage message = messageFrom(options);
    checkTypedApn(options.value("apn"));
    checkApns(*message.get());
    warnOfEncodedApn(*message.get());

    const Style &style = context.style;
    // --json: the text is held back and one object printed once the
    // configuration is stored, before any failure of the apply is reported.
    bool json = options.has("json");
    auto say = [json](const std::string &text) {
        if (!json) {
            print(text);
        }
    };
    JsonObject report;
    report.text("interface", ifName).plain("message", message.describe()); // describe() escapes

    // Bad input is refused before anything in the state directory is touched.
    say(printable(ifName) + ": " + message.describe() + "\n");
    QXCTRL_LTE_CONF conf;
    std::memset(&conf, 0, sizeof conf);
    QX_ERR_T result = QXCtrl_LtePbToConf(message.get(), &conf);
    if (result < 0) {
        throw Failure("QXCtrl_LtePbToConf refused the configuration: " + resultName(result) +
                      message.refusalNote(result) + "; nothing stored");
    }
    say("  converted:  " + describeConf(conf) + "\n");
    report.object("converted", confJson(conf));

    StateDir stateDir(context.global.stateDir);
    stateDir.ensureWritable();
    // Held until the configuration is stored and applied: a parallel apply or
    // monitor tick sees either all of it or none.
    qx::posix::FileLock changing = stateDir.lockForChange();
    InterfaceStore store(stateDir);
    JsonPtr layer3 = store.load(ifName);
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    AppliedStore appliedStore(stateDir, context.global.device.deviceText);
    AppliedRecord applied = appliedStore.load(ifName);
    SentRequests sent;
    sent.reset();

    StoredConf stored = restoreConf(layer3.get());
    // The comparison is with what this device last accepted in full, so that
    // a refused or interrupted apply is tried again; a state directory that
    // has no such record yet compares with what is stored.
    QXCTRL_LTE_CONF inForce = applied.exists ? confInForce(StoredConf{0, applied.applied}) : confInForce(stored);
    // After an attempt that failed or was cut short the device may hold part
    // of it, whatever it had accepted before: nothing is the same for it then.
    bool trusted = !applied.exists || applied.state == AttemptState::Applied || applied.state == AttemptState::Waiting;
    bool same = trusted && QXCtrl_LteConfIsSame(&inForce, &conf) == TRUE;
    if (stored.conf) {
        report.object("stored", confJson(*stored.conf));
    } else {
        report.null("stored");
    }
    if (applied.applied) {
        report.object("appliedBefore", confJson(*applied.applied));
    } else {
        report.null("appliedBefore");
    }
    report.flag("sameForDevice", same);
    say("  stored:     " + (stored.conf ? describeConf(*stored.conf) : std::string("none")) + "\n");
    std::string had = !applied.exists   ? std::string("no record yet (compared with the stored one)")
                      : !trusted        ? "not known: the last attempt " + printable(applied.lastAttempt)
                      : applied.applied ? describeConf(*applied.applied)
                                        : std::string("nothing applied yet");
    say("  device had: " + had + " -> " +
        style.paint(same ? "the same for the device" : "changed", same ? Color::None : Color::Bold) + "\n");

    BOOL applicable = _QXCtrl_LteConfCheck(ifName.c_str(), &conf);
    bool applying = !same || options.has("force");
    if (applying && applicable == TRUE) {
        // Before anything is stored: a kill from here on leaves the device's
        // record saying the attempt did not finish, so the next apply retries.
        appliedStore.beginAttempt(ifName, applied);
    }
    JsonFields before = fieldsOf(layer3.get());
    if (!layer3) {
        layer3.reset(json_object_new_object());
    }
    result = QXCtrl_LteConfToJson(&conf, layer3.get());
    if (result < 0) {
        throw Failure("QXCtrl_LteConfToJson failed: " + resultName(result) + "; nothing stored");
    }
    store.save(ifName, layer3.get());
    std::vector<FieldChange> changes = fieldChanges(before, fieldsOf(layer3.get()));
    report.text("file", store.fileOf(ifName), kShownLineBytes)
        .array("changes", changesJson(changes))
        .text("device", device->description(), kShownLineBytes);
    say("  saved:      " + printable(store.fileOf(ifName), kShownLineBytes) + " (" + describeChanges(changes) + ")\n");
    say("  device:     " + device->description() + "\n");

    if (!applying) {
        say("  applied:    nothing: QXCtrl_LteConfIsSame finds nothing the device needs ('--force' applies it "
            "anyway)\n");
        if (json) {
            printJsonLine(report.flag("applied", false)
                              .null("result")
                              .null("tally")
                              .array("requests", JsonArray())
                              .null("status"));
        }
        return kExitOk;
    }

    AttemptOutcome outcome;
    if (applicable == TRUE) {
        outcome = attemptApply(*device, appliedStore, ifName, conf, sent, applied);
    } else {
        sent.mark();
        outcome.result = QXCtrl_LteEnableIpv4(ifName.c_str(), &conf);
        outcome.tally = sent.tally();
        outcome.failure = sent.firstFailure();
    }
    result = outcome.result;
    const StepTally &tally = outcome.tally;
    say("  applied:    QXCtrl_LteEnableIpv4 returned " + resultName(result) + ", " + tallyText(tally) + "\n");
    if (applicable == FALSE) {
        say("  (the module applies single-PDN configurations to " QXCTRL_LTE_CHANNEL_IF_NAME " only)\n");
    } else if (outcome.state == AttemptState::Waiting) {
        say("  (the LTE interfaces do not exist yet: the module recorded the switch, and\n"
            "   'qxlte monitor' runs its event callback, which creates them and starts the service)\n");
    }
    say(sent.render(style, {context.fullRequestText(), 4}));
    if (json) {
        printJsonLine(report.flag("applied", true)
                          .object("result", resultJson(result))
                          .object("tally", tallyJson(tally))
                          .array("requests", requestsJson(sent.list()))
                          .plain("status", applicable == TRUE ? attemptStateWord(outcome.state) : "stored only"));
    }
    if (result < 0) {
        throw Failure("QXCtrl_LteEnableIpv4 failed: " + resultName(result) +
                      (outcome.failure.empty() ? "" : "; first: " + outcome.failure) +
                      " (the configuration stays stored; the same apply tries again)");
    }
    if (tally.failed()) {
        // The module goes on from some failures by design; the device still
        // did not do what was asked.
        throw Failure("QXCtrl_LteEnableIpv4 returned " + resultName(result) + " but " + failureText(tally) +
                      "; first: " + outcome.failure + " (the configuration stays stored; the same apply tries again)");
    }
    return kExitOk;
}

} // namespace qx::cli
