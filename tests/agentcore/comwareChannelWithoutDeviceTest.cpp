// The Comware channel in a program that links the agent core alone: no
// simulated router registers itself, so the channel has no device until a
// backend is installed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logCapture.h"
#include "qxComwareBackend.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexLogTemplate.h"

namespace qx::agent::test {
namespace {

// Drives the channel's lookup and send calls in three states: with no backend, with one handed
// over, and with one made on demand by a default maker. Backend state outlives a test, so the
// fixture closes the channel before and after each one. The scripted backend records into a Calls
// object that the test owns, so the counts can still be read once the channel has dropped the
// backend.
constexpr char kRequest[] = "<rpc message-id=\"1\"/>";
constexpr char kNoDevice[] = "no device is set up behind the Comware channel";

QX_ERR_T sendEdit()
{
    return QX_ComwareNetconfSendRequestSyncXml(kRequest, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
}

size_t linesHolding(const LogCapture &log, const std::string &text)
{
    // Counts lines, not occurrences: a line holding the text twice adds one.
    size_t count = 0;
    for (const std::string &line : log.texts()) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

// Answers every lookup with one index and every request with one result,
// and counts what the channel asked of it.
struct Calls {
    std::vector<std::string> lookups;
    int sends = 0;
    int closes = 0;
};

class ScriptedBackend : public qx::agent::ComwareBackend {
  public:
    explicit ScriptedBackend(Calls &calls) : calls_(calls) {}
    qx::agent::ComwareLookupResult lookupIfIndex(const char *ifName) override
    {
        calls_.lookups.emplace_back(ifName);
        // Nonzero, because 0 is what a lookup gives with no device; likewise -110 below differs
        // from the channel's own -19 and -22.
        return {9, {}};
    }
    qx::agent::ComwareSendResult send(const char *, QX_COMWARE_NETCONF_OPT_E, QX_COMWARE_NETCONF_EDIT_OPT_E,
                                      uint32_t) override
    {
        calls_.sends++;
        return {-110, {}};
    }
    void close() override
    {
        calls_.closes++;
    }

  private:
    // Not owned, so the Calls must outlive the backend.
    Calls &calls_;
};

class ComwareChannelWithoutDevice : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_ComwareChannelClose();
    }
    void TearDown() override
    {
        QX_ComwareChannelClose();
    }
};

TEST_F(ComwareChannelWithoutDevice, AnswersNothingAndSaysSoOnce)
{
    LogCapture log;
    EXPECT_EQ(QX_ComwareGetIfIndexByName("Cellular1/0/0"), 0u);
    EXPECT_EQ(sendEdit(), -19);
    EXPECT_EQ(sendEdit(), -19);
    EXPECT_EQ(QX_ComwareGetIfIndexByName("Eth-channel1/0/0:0"), 0u);

    ASSERT_EQ(linesHolding(log, kNoDevice), 1u) << testing::PrintToString(log.texts());
    // Every captured line is checked, so an extra line at another level fails too.
    for (const CapturedLine &line : log.lines()) {
        EXPECT_EQ(line.level, QX_LOG_LEVEL_WARNING);
        EXPECT_NE(line.text.find("<WARN:COMWARE>"), std::string::npos) << line.text;
    }
}

TEST_F(ComwareChannelWithoutDevice, AnInstalledBackendAnswersUntilTheChannelIsClosed)
{
    Calls calls;
    qx::agent::installComwareBackend(std::make_unique<ScriptedBackend>(calls));
    LogCapture log;
    EXPECT_EQ(QX_ComwareGetIfIndexByName("Cellular1/0/0"), 9u);
    EXPECT_EQ(sendEdit(), -110);
    EXPECT_EQ(QX_ComwareGetIfIndexByName(nullptr), 0u) << "refused before it reaches the backend";
    EXPECT_EQ(QX_ComwareNetconfSendRequestSyncXml(nullptr, QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0), -22);
    // The null name left no entry, and the null request left sends at 1.
    EXPECT_EQ(calls.lookups, std::vector<std::string>{"Cellular1/0/0"});
    EXPECT_EQ(calls.sends, 1);

    // Closed inside the body because TearDown runs after the local calls is gone, and close()
    // writes to it.
    QX_ComwareChannelClose();
    EXPECT_EQ(calls.closes, 1) << "closed when the channel lets it go";
    EXPECT_EQ(sendEdit(), -19);
    EXPECT_EQ(linesHolding(log, kNoDevice), 1u);
}

TEST_F(ComwareChannelWithoutDevice, ADefaultBackendIsMadeOnFirstUseAndAfterEachClose)
{
    // Static, so the lambda reaches it without a capture; reset below in case the test is repeated
    // in one process.
    static Calls calls;
    calls = {};
    qx::agent::setDefaultComwareBackend(
        [] { return std::unique_ptr<qx::agent::ComwareBackend>(std::make_unique<ScriptedBackend>(calls)); });
    EXPECT_EQ(QX_ComwareGetIfIndexByName("Cellular1/0/0"), 9u);
    QX_ComwareChannelClose();
    EXPECT_EQ(sendEdit(), -110);
    EXPECT_EQ(calls.lookups.size(), 1u);
    // Only the first backend has been closed; the one made for the send is still installed.
    EXPECT_EQ(calls.closes, 1);

    // Closing alone keeps the default, which would make another backend at the next use, here and
    // in later tests.
    qx::agent::setDefaultComwareBackend(nullptr);
    QX_ComwareChannelClose();
    EXPECT_EQ(sendEdit(), -19);
}

} // namespace
} // namespace qx::agent::test
