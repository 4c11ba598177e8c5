// qxlte driving a router over real SSH: OpenSSH's sshd serves the simulated
// router (qxcomware-sim as its netconf subsystem), and the runs that change
// it end each step with the served router in the state the same runs give on
// --device sim, after the same requests.
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"
#include "qxlteProcess.h"
#include "sshdServer.h"

namespace qx::cli::test {
namespace {

constexpr char kChannelFile[] = "interfaces/Eth-channel1%2F0%2F0%3A0.json";

std::string currentUser()
{
    const passwd *entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "";
}

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The module's requests an output names, in order: the simulated router's
// list and the NETCONF device's confirmations name them alike.
std::vector<std::string> requestNames(const std::string &output)
{
    static const std::regex name("QX_NETCONF_[A-Z_]+_XML");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), name); it != std::sregex_iterator(); ++it) {
        names.push_back(it->str());
    }
    return names;
}

// The simulated router's state as qxlte left it in a state directory.
std::string simStateJson(const std::string &stateDir)
{
    qx::sim::BootOptions boot;
    std::string error;
    EXPECT_TRUE(qx::sim::parseBootText(qx::agent::test::kServedBoot, boot, error)) << error;
    qx::sim::Router router(boot);
    EXPECT_TRUE(router.loadState(stateDir + "/router.json", error)) << error;
    return router.stateJson();
}

class QxlteOverNetconf : public ::testing::Test {
  protected:
    void SetUp() override
    {
        server_ = qx::agent::test::SshdServer::start();
        ASSERT_NE(server_, nullptr);
    }

    std::string target() const
    {
        return "netconf://" + currentUser() + "@127.0.0.1:" + std::to_string(server_->port());
    }

    // Args with the device options in front.
    std::vector<std::string> argsOverNetconf(const std::vector<std::string> &args, const std::string &knownHosts) const
    {
        std::vector<std::string> full = {"--device",      target(),  "--identity", server_->identityFile(),
                                         "--known-hosts", knownHosts};
        full.insert(full.end(), args.begin(), args.end());
        return full;
    }

    std::unique_ptr<qx::agent::test::SshdServer> server_;
};

TEST_F(QxlteOverNetconf, ApplyMonitorShowDisableEndInTheSameRouterStateAsOnTheSimulator)
{
    const std::vector<std::vector<std::string>> steps = {
        {"apply", "--enable", "--apn", "cmnet"},
        {"monitor", "--count", "1", "--interval", "1"},
        {"show"},
        {"apply", "--disable"},
    };
    Qxlte overNetconf;
    Qxlte onSim;
    const std::string freshRouter = server_->servedStateJson();
    for (size_t i = 0; i < steps.size(); ++i) {
        std::vector<std::string> netconfArgs = argsOverNetconf(steps[i], server_->knownHostsFile());
        // The first run boots the local simulated router as the served one boots.
        std::vector<std::string> simArgs = steps[i];
        if (i == 0) {
            simArgs.insert(simArgs.begin(), {"--sim-boot", qx::agent::test::kServedBoot});
        }
        Outcome remote = overNetconf.run(netconfArgs);
        Outcome local = onSim.run(simArgs);
        ASSERT_EQ(remote.status, 0) << describe(netconfArgs, remote);
        ASSERT_EQ(local.status, 0) << describe(simArgs, local);
        EXPECT_EQ(requestNames(remote.out), requestNames(local.out))
            << describe(netconfArgs, remote) << describe(simArgs, local);
        EXPECT_EQ(server_->servedStateJson(), simStateJson(onSim.stateDir())) << describe(netconfArgs, remote);
        EXPECT_EQ(readFile(overNetconf.stateDir() + "/" + kChannelFile),
                  readFile(onSim.stateDir() + "/" + kChannelFile));
    }
    // Something happened, and on the served router only.
    EXPECT_NE(server_->servedStateJson(), freshRouter);
    EXPECT_EQ(snapshot(overNetconf.stateDir()).count("router.json"), 0u);
}

TEST_F(QxlteOverNetconf, ShowNamesTheDeviceAndTheLteInterfacesItLooksUp)
{
    std::vector<std::string> args = argsOverNetconf({"show"}, server_->knownHostsFile());
    Qxlte qxlte;
    Outcome before = qxlte.run(args);
    ASSERT_EQ(before.status, 0) << describe(args, before);
    EXPECT_TRUE(holds(before.out, "Device: Comware router over NETCONF on SSH, " + target())) << before.out;
    // The served router boots with its cellular interface, without the channel.
    EXPECT_TRUE(holds(before.out, "Cellular1/0/0       7\n")) << before.out;
    EXPECT_TRUE(holds(before.out, "Eth-channel1/0/0:0  absent\n")) << before.out;
    EXPECT_TRUE(holds(before.out, "7        Cellular1/0/0         up"))
        << "the router's tables, read over NETCONF: " << before.out;
    EXPECT_TRUE(holds(before.out, "LTE set-up not created")) << before.out;

    ASSERT_EQ(qxlte.run(argsOverNetconf({"apply", "--enable"}, server_->knownHostsFile())).status, 0);
    ASSERT_EQ(
        qxlte.run(argsOverNetconf({"monitor", "--count", "1", "--interval", "1"}, server_->knownHostsFile())).status,
        0);
    Outcome after = qxlte.run(args);
    EXPECT_EQ(after.status, 0) << describe(args, after);
    EXPECT_TRUE(holds(after.out, "Eth-channel1/0/0:0  5\n")) << after.out;
    EXPECT_TRUE(holds(after.out, "Eth-channel1/0/0:0  on    *99#  on        10s    1      on   Trust")) << after.out;
    EXPECT_TRUE(holds(after.out, "LTE set-up complete")) << after.out;
    EXPECT_TRUE(holds(after.out, "device:    applied")) << "the monitor callback applied it: " << after.out;
}

TEST_F(QxlteOverNetconf, UnknownHostKeyIsRefusedUnlessNewKeysAreAcceptedExplicitly)
{
    Qxlte qxlte;
    std::string knownHosts = qxlte.stateDir() + "/known_hosts";
    writeFile(knownHosts, "");
    auto before = snapshot(qxlte.stateDir());

    std::vector<std::string> refused = argsOverNetconf({"apply", "--enable"}, knownHosts);
    Outcome outcome = qxlte.run(refused);
    EXPECT_EQ(outcome.status, 1) << describe(refused, outcome);
    size_t lastLine = outcome.err.rfind('\n', outcome.err.size() - 2);
    std::string line = outcome.err.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    EXPECT_EQ(line.rfind("qxlte: no NETCONF session with " + target() + ": the host key of ", 0), 0u) << line;
    EXPECT_TRUE(holds(line, ") is not in " + knownHosts + ": refused;")) << line;
    EXPECT_TRUE(holds(line, "(EKEYREJECTED (")) << line;
    EXPECT_EQ(snapshot(qxlte.stateDir()), before) << "nothing stored, the key not recorded";
    EXPECT_TRUE(server_->receivedRpcs().empty());

    std::vector<std::string> accepting = argsOverNetconf({"--accept-new-host-key", "show"}, knownHosts);
    Outcome accepted = qxlte.run(accepting);
    EXPECT_EQ(accepted.status, 0) << describe(accepting, accepted);
    EXPECT_TRUE(holds(readFile(knownHosts), "ssh-ed25519 ")) << readFile(knownHosts);
    // Recorded with a word, naming the key the refusal showed.
    const std::string recordedLine = "qxlte: recorded the new host key of 127.0.0.1 in " + knownHosts + ": SHA256:";
    size_t told = accepted.err.find(recordedLine);
    ASSERT_NE(told, std::string::npos) << describe(accepting, accepted);
    std::string fingerprint = accepted.err.substr(told + recordedLine.size() - 7);
    fingerprint = fingerprint.substr(0, fingerprint.find('\n'));
    EXPECT_TRUE(holds(line, "(ssh-ed25519 " + fingerprint + ")")) << fingerprint << " not in: " << line;
    // The recorded key is trusted from now on without the flag, and nothing is recorded again.
    std::vector<std::string> known = argsOverNetconf({"--accept-new-host-key", "show"}, knownHosts);
    Outcome again = qxlte.run(known);
    EXPECT_EQ(again.status, 0) << describe(known, again);
    EXPECT_FALSE(holds(again.err, "recorded the new host key")) << describe(known, again);
    EXPECT_EQ(qxlte.run(argsOverNetconf({"show"}, knownHosts)).status, 0);
}

} // namespace
} // namespace qx::cli::test
