// --json: every line of standard output is one JSON object that a strict
// parser (UTF-8 checked) takes, with the keys and types the README lists;
// texts from files reach the output escaped, and an APN that is not UTF-8 is
// refused before anything is stored.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <memory>
#include <sys/stat.h>

#include "dialerChildren.h"
#include "privateProcessTable.h"
#include "qxlteMessages.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// Drops the reference that the parser handed over. Values reached from a parsed object are
// borrowed from it and must not get a JsonPtr of their own.
struct JsonRelease {
    void operator()(json_object *object) const
    {
        json_object_put(object);
    }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// Each line parsed strictly; a line that does not parse fails the test.
std::vector<JsonPtr> parseLines(const std::string &out)
{
    // Empty output gives an empty vector without a failure, so callers check the number of lines
    // themselves.
    std::vector<JsonPtr> objects;
    size_t start = 0;
    while (start < out.size()) {
        size_t end = out.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "the last line has no newline: " << out;
        // With no newline there is no end to cut at, so the rest is left out after the failure is
        // recorded.
        if (end == std::string::npos) {
            break;
        }
        std::string line = out.substr(start, end - start);
        start = end + 1;
        // A tokener keeps its state between calls, so each line gets a new one and a broken line
        // cannot affect the next.
        json_tokener *tokener = json_tokener_new();
        json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
        JsonPtr object(json_tokener_parse_ex(tokener, line.c_str(), static_cast<int>(line.size())));
        // Success alone is not enough: the parse must also end at the line's last byte, so text
        // after the object counts as a failure. An object cut short leaves the tokener asking for
        // more input, which is not success either.
        bool parsed = json_tokener_get_error(tokener) == json_tokener_success &&
                      json_tokener_get_parse_end(tokener) == line.size();
        // The error and the end position are read before this, as they go with the tokener; the
        // parsed object has its own reference and outlives it.
        json_tokener_free(tokener);
        EXPECT_TRUE(parsed && json_object_is_type(object.get(), json_type_object)) << "not a JSON object: " << line;
        // A line that did not parse has no object to return, so the vector also comes out shorter
        // than the caller expects.
        if (parsed) {
            objects.push_back(std::move(object));
        }
    }
    return objects;
}

// The value at a dotted path ("device.lteInterfaces.0.status"); nullptr for
// JSON null and for a path that is not there (Found tells them apart).
json_object *at(json_object *object, const std::string &path, bool &found)
{
    found = true;
    size_t start = 0;
    while (start <= path.size()) {
        size_t dot = path.find('.', start);
        // Dots separate steps, so a key that contains one could not be reached; slashes are
        // ordinary. "device.tables.Ifmgr/Interfaces/Interface.2.Name" gives device, tables, the
        // key with slashes, index 2, then Name.
        std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (json_object_is_type(object, json_type_array)) {
            // Within an array the step has to be a number; std::stoul throws on anything else.
            size_t index = std::stoul(step);
            if (index >= json_object_array_length(object)) {
                found = false;
                return nullptr;
            }
            // The element is borrowed from the array. If it is JSON null, object becomes nullptr,
            // and a further step ends as not found.
            object = json_object_array_get_idx(object, index);
        } else if (!json_object_object_get_ex(object, step.c_str(), &object)) {
            found = false;
            return nullptr;
        }
        if (dot == std::string::npos) {
            break;
        }
        start = dot + 1;
    }
    return object;
}

// A key and its type, and its value as compact JSON when Value is not empty.
struct Expected {
    std::string path;
    // Checked even when value is empty; json_type_null asks for a key that is present and holds
    // null.
    json_type type;
    // Strings keep their quotes, as in "\"cmnet\"", so an expected empty string would be two
    // quotes and differs from no expectation.
    std::string value = {};
};

// Compares each listed key and goes on after a mismatch, so one run reports them all. Keys that
// are not listed are not looked at.
void expectKeys(json_object *object, const std::vector<Expected> &keys, const std::string &context)
{
    for (const Expected &key : keys) {
        bool found = false;
        json_object *value = at(object, key.path, found);
        // This check is needed beside the one for the type: an absent key yields nullptr, which
        // json-c reports as json_type_null and which would pass where null is expected.
        EXPECT_TRUE(found) << context << ": no " << key.path << " in " << json_object_to_json_string(object);
        EXPECT_EQ(json_object_get_type(value), key.type)
            << context << ": " << key.path << " in " << json_object_to_json_string(object);
        if (!key.value.empty()) {
            // PLAIN leaves out spaces and NOSLASHESCAPE keeps '/' as it is, so names such as
            // Cellular1/0/0 compare as written. For an object the order of its keys counts too.
            EXPECT_EQ(json_object_to_json_string_ext(value, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE),
                      key.value)
                << context << ": " << key.path;
        }
    }
}

std::string valueText(json_object *object, const std::string &path)
{
    bool found = false;
    json_object *value = at(object, path, found);
    return found && json_object_is_type(value, json_type_string) ? json_object_get_string(value) : "(not a string)";
}

class QxlteJson : public ::testing::Test {
  protected:
    // A wrong status is recorded without ending the test, so the caller still gets the outcome and
    // can check its text.
    Outcome Run(const std::vector<std::string> &args, int status = 0, const std::string &input = {})
    {
        Outcome outcome = qxlte_.run(args, input);
        EXPECT_EQ(outcome.status, status) << describe(args, outcome);
        return outcome;
    }

    Qxlte qxlte_;
};

struct CommandCase {
    const char *name;
    std::vector<std::vector<std::string>> before; // commands run first, each to succeed
    std::vector<std::string> args;
    int status;
    // The exact number of lines in standard output; each of them must parse, though keys looks at
    // the last alone.
    size_t lines;
    std::vector<Expected> keys; // of the last line
};

const std::vector<std::string> kEnable = {"apply", "--enable", "--apn", "cmnet"};
// One tick is enough for the set-up: after it the table below expects show to report "complete"
// and the configuration as "applied".
const std::vector<std::string> kMonitorOnce = {"monitor", "--count", "1", "--interval", "1"};

// The first apply reports applied true with no request sent, and show then says "waiting"; the
// requests go out with a monitor's tick. Once the device has the configuration, the same apply
// reports applied false and a null result. With fail-request=1 the one request is refused, so sent
// and refused are 1, accepted is 0 and the exit status is 1. In changes, a text value carries its
// own quotes, so after is "cmnet" with quotes inside the JSON string, while (none) has none. The
// monitor's five lines are restore, start, two ticks and stop.
const CommandCase kCommandCases[] = {
    {"show on a fresh router",
     {},
     {"show", "--json"},
     0,
     1,
     {{"stored", json_type_array, "[]"},
      {"device.description", json_type_string},
      {"device.lteInterfaces.0.name", json_type_string, "\"Cellular1/0/0\""},
      {"device.lteInterfaces.0.ifIndex", json_type_int, "3"},
      {"device.lteInterfaces.0.status", json_type_string, "\"present\""},
      {"device.lteInterfaces.1.ifIndex", json_type_null},
      {"device.lteInterfaces.1.status", json_type_string, "\"absent\""}}},
    {"show after an apply",
     {kEnable},
     {"show", "--json"},
     0,
     1,
     {{"stored.0.interface", json_type_string, "\"Eth-channel1/0/0:0\""},
      {"stored.0.file", json_type_string},
      {"stored.0.object.apn", json_type_string, "\"cmnet\""},
      {"stored.0.restoreResult.code", json_type_int, "0"},
      {"stored.0.restores", json_type_object, "{\"type\":\"single-PDN\",\"enable\":true,\"apn\":\"cmnet\"}"},
      {"stored.0.onDevice.status", json_type_string, "\"waiting\""},
      {"stored.0.onDevice.lastAttemptState", json_type_string, "\"waiting\""},
      {"stored.0.onDevice.applied", json_type_null},
      {"stored.0.error", json_type_null},
      {"device.setUp.status", json_type_string, "\"not created\""},
      {"device.tables.Ifmgr/Interfaces/Interface.2.Name", json_type_string, "\"Cellular1/0/0\""}}},
    {"show after the set-up",
     {kEnable, kMonitorOnce},
     {"show", "--json"},
     0,
     1,
     {{"stored.0.onDevice.status", json_type_string, "\"applied\""},
      {"stored.0.onDevice.applied", json_type_object, "{\"type\":\"single-PDN\",\"enable\":true,\"apn\":\"cmnet\"}"},
      {"device.setUp.status", json_type_string, "\"complete\""},
      {"device.setUp.missing", json_type_array, "[]"},
      {"device.tables.DDR/DDRCircularEnable/CircularEnable.0.Enable", json_type_string, "\"1\""}}},
    {"modem",
     {},
     {"modem", "--json"},
     0,
     1,
     {{"gobiNetMode", json_type_string}, {"tm22", json_type_boolean}, {"esimSwitch", json_type_boolean}}},
    {"requests",
     {},
     {"requests", "--json", "--readable", "--channel-index", "9"},
     0,
     1,
     {{"channelIndex", json_type_int, "9"},
      {"cellularIndex", json_type_int, "3"},
      {"requests.0.name", json_type_string, "\"QX_NETCONF_CELLULAR_DEL_XML\""},
      {"requests.0.editOperation", json_type_string, "\"remove\""},
      {"requests.0.xml", json_type_string},
      {"requests.0.summary.0", json_type_string, "\"top: remove\""},
      {"requests.7.name", json_type_string, "\"QX_NETCONF_CHANNEL_EDIT_XML\""}}},
    {"apply before the interfaces exist",
     {},
     {"apply", "--json", "--enable", "--apn", "cmnet"},
     0,
     1,
     {{"interface", json_type_string, "\"Eth-channel1/0/0:0\""},
      {"message", json_type_string},
      {"converted", json_type_object, "{\"type\":\"single-PDN\",\"enable\":true,\"apn\":\"cmnet\"}"},
      {"stored", json_type_null},
      {"sameForDevice", json_type_boolean, "false"},
      {"file", json_type_string},
      {"changes.0.member", json_type_string, "\"apn\""},
      {"changes.0.before", json_type_string, "\"(none)\""},
      {"changes.0.after", json_type_string, "\"\\\"cmnet\\\"\""},
      {"device", json_type_string},
      {"applied", json_type_boolean, "true"},
      {"result.code", json_type_int, "0"},
      {"result.name", json_type_string, "\"0\""},
      {"tally.sent", json_type_int, "0"},
      {"requests", json_type_array, "[]"}}},
    {"apply of what the device has already",
     {kEnable, kMonitorOnce},
     {"apply", "--json", "--enable", "--apn", "cmnet"},
     0,
     1,
     {{"stored.enable", json_type_boolean, "true"},
      {"sameForDevice", json_type_boolean, "true"},
      {"changes", json_type_array, "[]"},
      {"applied", json_type_boolean, "false"},
      {"result", json_type_null},
      {"tally", json_type_null}}},
    {"apply whose request the router refuses",
     {kEnable, kMonitorOnce},
     {"--sim-faults", "fail-request=1", "apply", "--json", "--disable"},
     1,
     1,
     {{"applied", json_type_boolean, "true"},
      {"tally.sent", json_type_int, "1"},
      {"tally.refused", json_type_int, "1"},
      {"tally.accepted", json_type_int, "0"},
      {"requests.0.name", json_type_string, "\"QX_NETCONF_CHANNEL_DOWN_XML\""},
      {"requests.0.ok", json_type_boolean, "false"},
      {"requests.0.result.code", json_type_int, "-5"},
      {"requests.0.refusal", json_type_string}}},
    {"monitor: restore, start, a tick per call, stop",
     {kEnable},
     {"monitor", "--json", "--count", "2", "--interval", "1"},
     0,
     5,
     {{"event", json_type_string, "\"stop\""},
      {"ticks", json_type_int, "2"},
      {"signal", json_type_null},
      {"failedTicks", json_type_int, "0"},
      {"restoreFailed", json_type_boolean, "false"}}},
};

TEST_F(QxlteJson, EachCommandPrintsObjectsWithTheDocumentedKeys)
{
    for (const CommandCase &entry : kCommandCases) {
        SCOPED_TRACE(entry.name);
        // A new instance for each case, so that what one case stores or sets up does not reach the
        // next.
        Qxlte qxlte;
        for (const auto &args : entry.before) {
            Outcome before = qxlte.run(args);
            // A failed preparation ends the whole test, later cases included, because the loop
            // runs inside one test body.
            ASSERT_EQ(before.status, 0) << describe(args, before);
        }
        Outcome outcome = qxlte.run(entry.args);
        EXPECT_EQ(outcome.status, entry.status) << describe(entry.args, outcome);
        std::vector<JsonPtr> lines = parseLines(outcome.out);
        // Must come before lines.back(), which is undefined on an empty vector.
        ASSERT_EQ(lines.size(), entry.lines) << outcome.out;
        expectKeys(lines.back().get(), entry.keys, entry.name);
    }
}

// Bytes written into the state directory by hand: an interface name with an
// escape sequence (the file name decodes to it) and an APN that is not UTF-8.
// Every line of a monitor is an object of its event; the quiet second tick
// has its line too.
TEST_F(QxlteJson, MonitorPrintsOneObjectPerEventAndPerTick)
{
    Run(kEnable);
    Outcome outcome = Run({"monitor", "--json", "--count", "2", "--interval", "1"});
    std::vector<JsonPtr> lines = parseLines(outcome.out);
    ASSERT_EQ(lines.size(), 5U) << outcome.out;
    const char *events[] = {"restore", "start", "tick", "tick", "stop"};
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(valueText(lines[i].get(), "event"), events[i]) << i;
    }
    // The restore hands over the stored configuration with result 0 but sends nothing; the
    // requests follow in the first tick.
    expectKeys(lines[0].get(),
               {{"interface", json_type_string, "\"Eth-channel1/0/0:0\""},
                {"restoreResult.code", json_type_int, "0"},
                {"conf.apn", json_type_string, "\"cmnet\""},
                {"result.code", json_type_int, "0"},
                {"tally.sent", json_type_int, "0"},
                {"requests", json_type_array, "[]"}},
               "restore");
    expectKeys(lines[1].get(),
               {{"intervalMs", json_type_int, "1"}, {"count", json_type_int, "2"}, {"device", json_type_string}},
               "start");
    // The first tick carries the whole set-up: eight requests, all accepted, so the last of them
    // is at index 7.
    expectKeys(lines[2].get(),
               {{"tick", json_type_int, "1"},
                {"tally.sent", json_type_int, "8"},
                {"tally.accepted", json_type_int, "8"},
                {"requests.0.sequence", json_type_int},
                {"requests.0.ok", json_type_boolean, "true"},
                {"requests.0.refusal", json_type_null},
                {"requests.7.name", json_type_string, "\"QX_NETCONF_CHANNEL_EDIT_XML\""}},
               "first tick");
    // With the set-up complete there is nothing left to send, yet the tick still gets its line
    // with a tally of 0.
    expectKeys(lines[3].get(), {{"tick", json_type_int, "2"}, {"tally.sent", json_type_int, "0"}}, "second tick");
}

TEST_F(QxlteJson, TextsFromFilesAreEscapedInTextAndJson)
{
    // Decodes to the ESC byte, then "[31mevil": a terminal colour sequence, should it be printed
    // raw.
    std::string name = "%1B%5B31mevil";
    // Nothing has been applied in this test, so it makes the directory itself before writing into
    // it.
    mkdir((qxlte_.stateDir() + "/interfaces").c_str(), 0700);
    // Written directly, because apply refuses an APN that is not UTF-8. The value holds the byte
    // 0xff and an ESC that begins a terminal title sequence.
    writeFile(qxlte_.interfaceFile(name), "{\"lteEnable\": true, \"apn\": \"a\xff\x1b]0;b\"}\n");

    Outcome text = Run({"show"});
    // No raw ESC byte may appear in the text output; the two checks after it look for the visible
    // form, a backslash, 'x' and two hex digits.
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\\x1b[31mevil"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("a\\xff"), std::string::npos) << text.out;

    Outcome json = Run({"show", "--json"});
    std::vector<JsonPtr> lines = parseLines(json.out);
    ASSERT_EQ(lines.size(), 1U) << json.out;
    EXPECT_EQ(valueText(lines[0].get(), "stored.0.interface"), "\\x1b[31mevil");
    // Read after JSON parsing, so the backslashes belong to the value itself: a consumer gets the
    // visible escapes and not the raw bytes.
    EXPECT_EQ(valueText(lines[0].get(), "stored.0.object.apn"), "a\\xff\\x1b]0;b");
}

TEST_F(QxlteJson, ApplyRefusesAnApnThatIsNotUtf8AndStoresNothing)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string input;
    };
    // Typed with --apn, such bytes break the APN rule first (exit 2).
    const Case cases[] = {
        {"a lone byte", {"apply", "-"}, encodeSinglePdn(true, "net\xff")},
        {"an overlong slash", {"apply", "-"}, encodeSinglePdn(true, "a\xc0\xaf")},
        {"a surrogate", {"apply", "-"}, encodeSinglePdn(true, "\xed\xa0\x80")},
        {"cut in a character", {"apply", "-"}, encodeSinglePdn(true, "ab\xe4\xb8")},
    };
    // The four inputs break UTF-8 in different ways: 0xff occurs in no character, c0 af spells '/'
    // in two bytes where one is due, ed a0 80 is the surrogate U+D800, and e4 b8 lacks its third
    // byte. The cases share one state directory, which works because none of them may store
    // anything.
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        Outcome outcome = Run(entry.args, 1, entry.input);
        EXPECT_NE(outcome.err.find("apn is not valid UTF-8"), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("nothing stored"), std::string::npos) << outcome.err;
        // This has to be checked before the accepted apply below, which writes this very file.
        EXPECT_FALSE(snapshot(qxlte_.stateDir()).count("interfaces/Eth-channel1%2F0%2F0%3A0.json"));
    }

    // UTF-8 beyond ASCII in a message is an APN like any other to the module
    // (with a warning), and comes back as it was.
    Run({"apply", "-"}, 0, encodeSinglePdn(true, "\xe4\xb8\xad\xe5\x9b\xbd"));
    Outcome shown = Run({"show", "--json"});
    std::vector<JsonPtr> lines = parseLines(shown.out);
    ASSERT_EQ(lines.size(), 1U);
    // Two characters of three bytes each come back unchanged: printable UTF-8 is not turned into
    // \x escapes.
    EXPECT_EQ(valueText(lines[0].get(), "stored.0.restores.apn"), "\xe4\xb8\xad\xe5\x9b\xbd");
}

// An APN is echoed before the module sees it: escaped, and cut when long. A
// typed APN with such bytes breaks the APN rule; an encoded one is applied.
TEST_F(QxlteJson, ApplyEchoesTheApnEscapedAndCut)
{
    // Here shown is what standard output must contain, not the APN itself; status is 1 where the
    // echo is printed but the apply then fails.
    struct Case {
        std::string apn;
        int status;
        std::string shown;
    };
    // The literal "csi\xc2\x9b" is split before "2J" because a hex escape takes every hex digit
    // that follows, and would swallow the 2. A backslash in the APN is doubled, which keeps it
    // apart from one that begins an escape. Of the 60000 bytes the first 256 are shown, followed
    // by an ellipsis (e2 80 a6) and the full length.
    const Case cases[] = {
        {"a\x1b[31mred", 0, "apn: \"a\\x1b[31mred\""},
        {"csi\xc2\x9b"
         "2J",
         0, "apn: \"csi\\xc2\\x9b2J\""}, // C1 control, valid UTF-8
        {"del\x7f back\\slash", 0, "apn: \"del\\x7f back\\\\slash\""},
        {std::string(60000, 'a'), 1, std::string(256, 'a') + "\xe2\x80\xa6 (60000 bytes)\""},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.apn.substr(0, 20));
        Outcome outcome = Run({"apply", "-"}, entry.status, encodeSinglePdn(true, entry.apn));
        EXPECT_NE(outcome.out.find(entry.shown), std::string::npos) << outcome.out.substr(0, 400);
        // Covers the whole output and not just the echo, so a raw ESC or DEL fails wherever it is
        // printed.
        EXPECT_EQ(outcome.out.find_first_of("\x1b\x7f"), std::string::npos) << outcome.out.substr(0, 400);
        // The two bytes of U+009B are searched for as a pair, since that control is valid UTF-8
        // and a check of the encoding would let it through.
        EXPECT_EQ(outcome.out.find("\xc2\x9b"), std::string::npos) << outcome.out.substr(0, 400);
        // Bounds the output as a whole: a single uncut copy of the 60000-byte APN anywhere would
        // exceed it.
        EXPECT_LT(outcome.out.size(), 2000U);
    }
}

// The dialer scan covers every process it sees: in a process table of its own.
TEST_F(QxlteJson, DialerListAndStopNameEachProcess)
{
    // Comes before the child is started, because the stop below acts on whatever matching
    // processes the scan finds.
    QX_SKIP_UNLESS_PRIVATE_PROCESS_TABLE();
    qx::lte::test::ScratchDir scratch;
    qx::lte::test::Children children;
    std::string dialer = scratch.link(qx::lte::test::kDialerMarker);
    // The path is given twice, as the program to start and as its first argument; the latter is
    // what begins the command line expected below.
    pid_t pid = children.start(dialer, {dialer, "300"});
    ASSERT_GT(pid, 0);

    struct Step {
        const char *action;
        const char *verdict;
        const char *dryRun;
    };
    // The order matters: list is a dry run and must leave the process alive, so that stop still
    // finds the same pid. The other way round, list would have nothing to report.
    for (const Step &step : {Step{"list", "\"would end\"", "true"}, Step{"stop", "\"ended\"", "false"}}) {
        SCOPED_TRACE(step.action);
        Outcome outcome = Run({"dialer", step.action, "--json"});
        std::vector<JsonPtr> lines = parseLines(outcome.out);
        ASSERT_EQ(lines.size(), 1U) << outcome.out;
        // The command line has a space after each argument, the last one included, hence "300 "
        // with a trailing space. The count in ended is 1 for both steps, so in a dry run it counts
        // what would end.
        expectKeys(lines[0].get(),
                   {{"dryRun", json_type_boolean, step.dryRun},
                    {"result.code", json_type_int, "0"},
                    {"processes.0.pid", json_type_int, std::to_string(pid)},
                    {"processes.0.commandLine", json_type_string, "\"" + dialer + " 300 \""},
                    {"processes.0.verdict", json_type_string, step.verdict},
                    {"processes.0.kill.code", json_type_int, "0"},
                    {"ended", json_type_int, "1"},
                    {"tooLongToExamine", json_type_int},
                    {"examinedBytes", json_type_int, "128"}},
                   step.action);
    }
    // Confirms on the process itself what the output claims: it was ended by SIGTERM and did not
    // exit by itself.
    EXPECT_EQ(children.fate(pid), "SIGTERM");
}

} // namespace
} // namespace qx::cli::test
