// yangcli in batch mode runs a script: it reads the running configuration,
// sends an edit whose config comes from a file, and closes the session. A
// script stops at its first refused command, yet yangcli still exits 0: the
// replies it printed are the outcome.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "servedEdit.h"

namespace qx::sim::test {
namespace {

// Seconds yangcli waits for each reply.
constexpr char kReplyTimeout[] = "10";

// yangcli's line before each reply, "RPC <kind> Reply <n> for session
// <id>:", up to its number: the numbers count yangcli's own get-schema rpcs
// too.
std::vector<std::string> replyKinds(const std::string &output)
{
    const std::string reply = " Reply ";
    std::vector<std::string> kinds;
    for (const std::string &line : linesOf(output)) {
        const size_t end = line.find(reply);
        if (line.rfind("RPC ", 0) == 0 && end != std::string::npos) {
            kinds.push_back(line.substr(0, end + reply.size() - 1));
        }
    }
    return kinds;
}

class YangcliBatch : public ServedEditTest {
  protected:
    std::string writeScript() const
    {
        std::string path = server_->dir() + "/sequence.yangcli";
        std::ofstream script(path);
        script << "get-config source=running\n"
               << "edit-config target=running config=@" << editContentFile() << "\n"
               << "close-session\n";
        EXPECT_TRUE(script.good()) << "cannot write " << path;
        return path;
    }
};

TEST_F(YangcliBatch, ReadsEditsFromAFileAndClosesTheSession)
{
    if (std::string(QX_TEST_YANGCLI).empty()) {
        GTEST_SKIP() << QX_TEST_YANGCLI_MISSING;
    }
    const ClientRun run =
        runClient({QX_TEST_YANGCLI, "--batch-mode", "--server=127.0.0.1", "--ncport=" + std::to_string(server_->port()),
                   "--user=" + userName(), "--private-key=" + server_->identityFile(),
                   "--public-key=" + server_->identityFile() + ".pub", std::string("--timeout=") + kReplyTimeout,
                   "--run-script=" + writeScript()});
    const std::vector<std::string> expected = {"RPC Data Reply", "RPC OK Reply", "RPC OK Reply"};
    EXPECT_EQ(replyKinds(run.output), expected) << run;
    EXPECT_EQ(run.exitStatus, 0) << run;
    expectServedStateIsTheInProcessEdit();
}

} // namespace
} // namespace qx::sim::test
