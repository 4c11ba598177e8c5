// qxlte show: what is stored for each interface and the device's state.
#include "AppliedStore.h"
#include "Command.h"
#include "RouterView.h"
#include "SetUpCheck.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "JsonOutput.h"
#include "LteConfView.h"
#include "SentRequests.h"
#include "StateDir.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

// Json-c hands back a pointer to text that belongs to the object, and returning std::string copies
// it, so the result outlives the object. The flags keep everything on one line with spaces between
// elements, and leave '/' unescaped.
std::string compactJson(json_object *object)
{
    return json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE);
}

// False when a stored file could not be read.
bool showStored(const InterfaceStore &store, const AppliedStore &applied, const Style &style)
{
    std::vector<std::string> names = store.interfaces();
    print(style.paint("Stored configurations", Color::Bold) + "\n");
    if (names.empty()) {
        print("  none yet ('qxlte apply' stores one)\n");
    }
    bool allRead = true;
    for (const std::string &name : names) {
        print("  " + style.paint(printable(name), Color::Bold) + "  " + printable(store.fileOf(name), kShownLineBytes) +
              "\n");
        try {
            JsonPtr layer3 = store.load(name);
            StoredConf stored = restoreConf(layer3.get());
            print("    object:    " +
                  (layer3 ? printable(compactJson(layer3.get()), kShownLineBytes) : std::string("(gone)")) + "\n");
            print("    restores:  " +
                  (stored.conf ? describeConf(*stored.conf)
                               : "nothing (QXCtrl_LteJsonToConf returned " + resultName(stored.result) + ")") +
                  "\n");
            if (stored.conf) {
                AppliedStatus status = appliedStatus(name, *stored.conf, applied.load(name));
                Color color = std::string(status.word) == "applied" ? Color::Green : Color::Yellow;
                print("    device:    " + style.paint(printable(status.text, kShownLineBytes), color) + "\n");
            }
        } catch (const Failure &failure) {
            print("    " + style.paint(printable(failure.what(), kShownLineBytes), Color::Red) + "\n");
            allRead = false;
        }
    }
    return allRead;
}

JsonObject storedJson(const InterfaceStore &store, const AppliedStore &applied, const std::string &name, bool &allRead)
{
    JsonObject entry;
    entry.text("interface", name).text("file", store.fileOf(name), kShownLineBytes);
    try {
        JsonPtr layer3 = store.load(name);
        StoredConf stored = restoreConf(layer3.get());
        entry.adopt("object", layer3 ? printableCopy(layer3.get()) : nullptr);
        entry.object("restoreResult", resultJson(stored.result));
        if (stored.conf) {
            entry.object("restores", confJson(*stored.conf));
            AppliedRecord record = applied.load(name);
            AppliedStatus status = appliedStatus(name, *stored.conf, record);
            JsonObject onDevice;
            onDevice.plain("status", status.word).text("text", status.text, kShownLineBytes);
            if (record.exists) {
                onDevice.plain("lastAttemptState", attemptStateWord(record.state))
                    .text("lastAttempt", record.lastAttempt, kShownLineBytes);
            } else {
                onDevice.null("lastAttemptState").null("lastAttempt");
            }
            if (record.applied) {
                onDevice.object("applied", confJson(*record.applied));
            } else {
                onDevice.null("applied");
            }
            entry.object("onDevice", std::move(onDevice));
        } else {
            entry.null("restores").null("onDevice");
        }
        entry.null("error");
    } catch (const Failure &failure) {
        entry.null("object")
            .null("restoreResult")
            .null("restores")
            .null("onDevice")
            .text("error", failure.what(), kShownLineBytes);
        allRead = false;
    }
    return entry;
}

// The LTE interfaces by the channel's lookups ("unread": the router could
// not be asked, its answer 0 is no absence).
JsonArray lteInterfacesJson(const Device &device)
{
    JsonArray interfaces;
    for (const char *name : kLteInterfaceNames) {
        InterfaceLookup lookup = device.lookUp(name);
        JsonObject entry;
        entry.plain("name", name);
        if (lookup.ifIndex != 0) {
            entry.number("ifIndex", lookup.ifIndex);
        } else {
            entry.null("ifIndex");
        }
        // The order of the tests matters: a lookup that was not asked also has index 0 and would
        // otherwise be called "absent". Asked with index 0 gives "absent", asked with index 7
        // gives "present".
        entry.plain("status", !lookup.asked ? "unread" : lookup.ifIndex != 0 ? "present" : "absent");
        interfaces.add(std::move(entry));
    }
    return interfaces;
}

// Every table the text shows, row by row as the device gave it; null with
// the reason for a table it could not give.
JsonObject tablesJson(const Device &device, bool &allRead)
{
    JsonObject tables;
    for (const char *table : kShownTables) {
        TableRead read = device.readTable(table);
        if (!read.read) {
            JsonObject unread;
            unread.text("unread", read.problem, kShownLineBytes);
            tables.object(table, std::move(unread));
            allRead = false;
            continue;
        }
        JsonArray rows;
        for (const TableRow &row : read.rows) {
            JsonObject leaves;
            for (const auto &[leaf, value] : row) {
                leaves.text(leaf.c_str(), value);
            }
            rows.add(std::move(leaves));
        }
        tables.array(table, std::move(rows));
    }
    return tables;
}

// The set-up of a device whose interfaces could be asked about; one that
// could not be asked is not asked again.
SetUpState setUpUnlessUnread(const Device &device, const StepTally &asked)
{
    if (asked.failed()) {
        SetUpState unread;
        unread.problem = "the router could not be asked about its interfaces";
        return unread;
    }
    return checkSetUp(device);
}

// A set-up the monitor callback will not finish, or one that could not be
// read, fails the command while it lasts.
void checkSetUpWhole(const SetUpState &setUp)
{
    if (setUp.status == SetUpStatus::HalfDone || setUp.status == SetUpStatus::Unreadable) {
        throw Failure(setUpSummary(setUp));
    }
}

int showJson(const Context &context, const StateDir &stateDir, const InterfaceStore &store)
{
    bool allRead = true;
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    AppliedStore applied(stateDir, context.global.device.deviceText);
    JsonArray stored;
    for (const std::string &name : store.interfaces()) {
        stored.add(storedJson(store, applied, name, allRead));
    }
    ChannelTally asked;
    bool tablesRead = true; // an unread table is named in the output and fails the set-up check
    JsonObject deviceJson;
    deviceJson.text("description", device->description(), kShownLineBytes)
        .array("lteInterfaces", lteInterfacesJson(*device))
        .object("tables", tablesJson(*device, tablesRead));
    StepTally tally = asked.sinceStart();
    SetUpState setUp = setUpUnlessUnread(*device, tally);
    deviceJson.object("setUp", setUpJson(setUp));
    JsonObject shown;
    shown.array("stored", std::move(stored)).object("device", std::move(deviceJson));
    printJsonLine(shown);
    if (!allRead) {
        throw Failure("a stored configuration could not be read (see \"error\" in the output)");
    }
    if (tally.failed()) {
        throw Failure("the device could not be read: " + failureText(tally));
    }
    checkSetUpWhole(setUp);
    return kExitOk;
}

} // namespace

int runShow(Context &context, const ParsedOptions &options)
{
    if (context.global.device.bootText) {
        // A reboot rewrites the router's state file.
        throw UsageError("'qxlte show' changes nothing, so it does not take --sim-boot (apply and monitor do)");
    }
    StateDir stateDir(context.global.stateDir);
    InterfaceStore store(stateDir);
    if (options.has("json")) {
        return showJson(context, stateDir, store);
    }
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    AppliedStore applied(stateDir, context.global.device.deviceText);
    bool allRead = showStored(store, applied, context.style);

    print("\n" + context.style.paint("Device: " + device->description(), Color::Bold) + "\n");
    ChannelTally asked;
    print(device->renderState(context.style));
    SetUpState setUp = setUpUnlessUnread(*device, asked.sinceStart());
    bool whole = setUp.status == SetUpStatus::Complete || setUp.status == SetUpStatus::NotCreated;
    print(context.style.paint(setUpSummary(setUp), whole ? Color::None : Color::Red) + "\n");
    std::string hint = setUpRepairHint(setUp);
    if (!whole && !hint.empty()) {
        print("  to repair: " + hint + "\n");
    }
    StepTally tally = asked.sinceStart();
    if (!allRead) {
        throw Failure("a stored configuration could not be read (see above)");
    }
    if (tally.failed()) {
        throw Failure("the device could not be read: " + failureText(tally) + " (see above)");
    }
    checkSetUpWhole(setUp);
    return kExitOk;
}

} // namespace qx::cli
