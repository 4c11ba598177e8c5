// The agent's C API: netconf:// targets as the command line writes them, and
// settings refused before any connection is tried.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "quorvexNetconfSsh.h"

namespace {

// One accepted target and the parts expected from it. An empty user or port 0 means that the text
// named none.
struct TargetCase {
    const char *name;
    const char *text;
    const char *user;
    const char *host;
    uint16_t port;
};

// GoogleTest calls this to show the parameter in its output; without it, a struct is printed as
// raw bytes.
void PrintTo(const TargetCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

const TargetCase kTargets[] = {
    {"UserHostPort", "netconf://admin@10.0.0.1:2222", "admin", "10.0.0.1", 2222},
    {"HostOnly", "netconf://router.lab", "", "router.lab", 0},
    {"WithoutScheme", "admin@router", "admin", "router", 0},
    {"Ipv6WithPort", "netconf://admin@[fe80::1]:830", "admin", "fe80::1", 830},
    {"Ipv6WithoutPort", "netconf://[::1]", "", "::1", 0},
    {"HighestPort", "netconf://h:65535", "", "h", 65535},
};

class TargetParsed : public testing::TestWithParam<TargetCase> {};

TEST_P(TargetParsed, IntoUserHostAndPort)
{
    QX_NETCONF_SSH_TARGET target;
    char error[128] = "";
    // Stops the test on failure, since the fields compared below mean nothing after a refused
    // parse.
    ASSERT_EQ(QX_NetconfSshParseTarget(GetParam().text, &target, error, sizeof error), 0) << error;
    EXPECT_STREQ(target.User, GetParam().user);
    EXPECT_STREQ(target.Host, GetParam().host);
    EXPECT_EQ(target.Port, GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(NetconfSshApi, TargetParsed, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<TargetCase> &Info) { return Info.param.name; });

// As many characters as the size constant, so a buffer of that size has no room left for the
// terminating null. It has to stay above kBadTargets, whose initializer reads it.
const std::string kLongHost(QX_NETCONF_SSH_HOST_SIZE, 'h');

struct BadTargetCase {
    const char *name;
    std::string text;
};

void PrintTo(const BadTargetCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// PortTooHigh is one above the 65535 that kTargets accepts. Without brackets, the colons of an
// IPv6 address cannot be told from the one before a port.
const BadTargetCase kBadTargets[] = {
    {"Empty", "netconf://"},
    {"EmptyUser", "netconf://@h"},
    {"EmptyPort", "netconf://h:"},
    {"PortZero", "netconf://u@h:0"},
    {"PortTooHigh", "netconf://u@h:65536"},
    {"PortNotANumber", "netconf://u@h:ssh"},
    {"Ipv6WithoutBrackets", "netconf://fe80::1"},
    {"Ipv6Unclosed", "netconf://[fe80::1"},
    {"Path", "netconf://h/x"},
    {"Space", "netconf://u@h x"},
    {"HostTooLong", "netconf://" + kLongHost},
};

class TargetRefused : public testing::TestWithParam<BadTargetCase> {};

TEST_P(TargetRefused, WithAReasonNamingTheText)
{
    QX_NETCONF_SSH_TARGET target;
    char error[512] = "";
    // Refusal has to be exactly -EINVAL, and the message has to contain the scheme, which shows
    // that it quotes the target.
    EXPECT_EQ(QX_NetconfSshParseTarget(GetParam().text.c_str(), &target, error, sizeof error), -EINVAL);
    EXPECT_NE(std::string(error).find("netconf://"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(NetconfSshApi, TargetRefused, testing::ValuesIn(kBadTargets),
                         [](const testing::TestParamInfo<BadTargetCase> &Info) { return Info.param.name; });

// The same settings are changed step by step, so each call has one new reason to fail: first no
// host, then a time-out one millisecond over the maximum. Null settings must give an error too,
// not a crash.
TEST(NetconfSshApi, SettingsWithoutHostOrWithTooLongATimeoutAreRefused)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    char error[128] = "";
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, error, sizeof error), -EINVAL);
    EXPECT_STREQ(error, "no host");

    settings.Host = "127.0.0.1";
    settings.ReplyTimeoutMs = QX_NETCONF_SSH_TIMEOUT_MAX_MS + 1;
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, error, sizeof error), -EINVAL);
    EXPECT_NE(std::string(error).find("reply time-out"), std::string::npos) << error;
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(nullptr, error, sizeof error), -EINVAL);
}

// The call itself reports the refused connection, so the connection is tried there and not put off
// until the first request. The message must name both host and port.
TEST(NetconfSshApi, NoServerAtTheAddressIsAConnectionFailure)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "127.0.0.1";
    settings.Port = 1; // nothing listens there
    char error[256] = "";
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, error, sizeof error), -ECONNREFUSED);
    EXPECT_NE(std::string(error).find("127.0.0.1:1"), std::string::npos) << error;
}

// A failed lookup has its own code, -EHOSTUNREACH, so a caller can tell it from the -ECONNREFUSED
// above. No port is set here, so the 830 in the message is the default, the port assigned to
// NETCONF over SSH.
TEST(NetconfSshApi, NameThatDoesNotResolveIsNotARefusedConnection)
{
    QX_NETCONF_SSH_SETTINGS settings;
    QX_NetconfSshSettingsInit(&settings);
    settings.Host = "no-such-router.invalid"; // RFC 6761: never resolves
    char error[256] = "";
    EXPECT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, error, sizeof error), -EHOSTUNREACH);
    EXPECT_NE(std::string(error).find("cannot resolve the host name of no-such-router.invalid:830"), std::string::npos)
        << error;
}

} // namespace
