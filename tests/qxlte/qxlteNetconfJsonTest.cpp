// --json over NETCONF: a lookup that got no usable answer is "unread", never
// "absent"; requests are named by the module's confirmations only.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json-c/json.h>

#include "qxlteProcess.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

// Runs qxlte with --json against a router served over SSH that garbles its replies or refuses a
// request, and checks the exit status together with the JSON printed. Each test starts its server
// first, because the port and key files in the arguments come from it, then appends the subcommand
// to those arguments. The output line under test is strictly parsed and rewritten compactly, so
// the expected fragments depend on member order but not on spacing.
std::vector<std::string> deviceArgs(const qx::agent::test::SshdServer &server)
{
    const passwd *user = getpwuid(getuid());
    std::string target = std::string("netconf://") + (user != nullptr ? user->pw_name : "") +
                         "@127.0.0.1:" + std::to_string(server.port());
    return {"--device", target, "--identity", server.identityFile(), "--known-hosts", server.knownHostsFile()};
}

// The one line of Out as compact JSON, strictly parsed; "" when it is not one
// object on one line.
std::string onlyLine(const std::string &out)
{
    // The first newline must also be the last character: "{}\n" passes (index 2, size 3), while
    // "{}\n{}\n" fails because its first newline is at 2, not 5.
    if (out.empty() || out.back() != '\n' || out.find('\n') != out.size() - 1) {
        return "";
    }
    json_tokener *tokener = json_tokener_new();
    json_tokener_set_flags(tokener, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    // The length leaves out the final newline, which strict mode could reject as trailing text.
    json_object *object = json_tokener_parse_ex(tokener, out.c_str(), static_cast<int>(out.size() - 1));
    // The error is read before the tokener that holds it is freed.
    bool parsed = json_tokener_get_error(tokener) == json_tokener_success;
    json_tokener_free(tokener);
    // The serialised text belongs to the object, so it is copied into a string before the object
    // is released below.
    std::string text =
        parsed && json_object_is_type(object, json_type_object)
            ? json_object_to_json_string_ext(object, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE)
            : "";
    json_object_put(object);
    return text;
}

TEST(QxlteJsonOverNetconf, ShowOfAGarblingRouterSaysUnreadAndFails)
{
    auto server = qx::agent::test::SshdServer::start({"--misbehave", "garble-at=1"});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server);
    args.insert(args.end(), {"show", "--json"});
    Qxlte qxlte;
    Outcome shown = qxlte.run(args);
    EXPECT_EQ(shown.status, 1) << describe(args, shown);
    std::string line = onlyLine(shown.out);
    // The closing bracket is part of the match, so the list must hold exactly these two
    // interfaces.
    EXPECT_NE(line.find("\"lteInterfaces\":[{\"name\":\"Cellular1/0/0\",\"ifIndex\":null,\"status\":\"unread\"},"
                        "{\"name\":\"Eth-channel1/0/0:0\",\"ifIndex\":null,\"status\":\"unread\"}]"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.err.find("the device could not be read"), std::string::npos) << shown.err;
}

TEST(QxlteJsonOverNetconf, MonitorTickListsEveryRequestWithWhatTheRouterMadeOfIt)
{
    auto server = qx::agent::test::SshdServer::start({"--faults", "fail-request=3"});
    ASSERT_NE(server, nullptr);
    std::vector<std::string> args = deviceArgs(*server);
    args.insert(args.end(), {"monitor", "--json", "--count", "1", "--interval", "1", "--no-restore"});
    Qxlte qxlte;
    Outcome monitored = qxlte.run(args);
    EXPECT_EQ(monitored.status, 1) << describe(args, monitored);
    // Skips the first output line; the tick is the second. The substring below keeps its newline,
    // which onlyLine requires: in "a\nbc\nd\n" it starts at 2 and takes 3 characters, "bc\n".
    size_t tickStart = monitored.out.find('\n') + 1;
    std::string tick = onlyLine(monitored.out.substr(tickStart, monitored.out.find('\n', tickStart) + 1 - tickStart));
    EXPECT_NE(tick.find("\"event\":\"tick\""), std::string::npos) << monitored.out;
    // The third request is refused, yet a fourth still goes out: 3 accepted + 1 refused = 4 sent.
    EXPECT_NE(tick.find("\"sent\":4,\"accepted\":3,\"refused\":1"), std::string::npos) << tick;
    EXPECT_NE(tick.find("{\"sequence\":1,\"name\":\"QX_NETCONF_CELLULAR_DEL_XML\",\"editOperation\":\"remove\","
                        "\"ok\":true,\"outcome\":\"accepted\""),
              std::string::npos)
        << tick;
    // The last fragment has no closing quote, so the router's reason may continue after
    // "operation-failed".
    EXPECT_NE(tick.find("{\"sequence\":3,\"name\":\"QX_NETCONF_DDR_INIT_XML\",\"editOperation\":\"create\","
                        "\"ok\":false,\"outcome\":\"refused\",\"result\":{\"code\":-5,\"name\":\"EIO (-5)\"},"
                        "\"refusal\":\"operation-failed"),
              std::string::npos)
        << "the refused request is listed with the router's reason, over NETCONF too: " << tick;
}

} // namespace
} // namespace qx::cli::test
