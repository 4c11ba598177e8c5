/*
 * Builds the command line with which qxlte reaches the router behind an SshdServer, and fills that
 * server's state file with a router already set up. The set-up is made by qxlte runs in the
 * scratch directory, whose router.json then passes through a Router object into the served state
 * file.
 */
#include "servedRouter.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"

namespace qx::cli::test {

std::vector<std::string> deviceArgs(const qx::agent::test::SshdServer &server, const std::vector<std::string> &args)
{
    const passwd *user = getpwuid(getuid());
    std::string target = std::string("netconf://") + (user != nullptr ? user->pw_name : "") +
                         "@127.0.0.1:" + std::to_string(server.port());
    std::vector<std::string> full = {
        "--device", target, "--identity", server.identityFile(), "--known-hosts", server.knownHostsFile()};
    full.insert(full.end(), args.begin(), args.end());
    return full;
}

// A failed ASSERT leaves this function only, so a caller that must stop there has to check
// HasFatalFailure().
void setUpServedRouter(const qx::agent::test::SshdServer &server, const Qxlte &scratch)
{
    qx::sim::BootOptions boot;
    std::string error;
    ASSERT_TRUE(qx::sim::parseBootText(qx::agent::test::kServedBoot, boot, error)) << error;
    ASSERT_EQ(scratch.run({"--sim-boot", qx::agent::test::kServedBoot, "apply", "--enable"}).status, 0);
    ASSERT_EQ(scratch.run({"monitor", "--count", "1", "--interval", "1"}).status, 0);
    qx::sim::Router router(boot);
    ASSERT_TRUE(router.loadState(scratch.stateDir() + "/router.json", error)) << error;
    ASSERT_TRUE(router.saveState(server.stateFile(), error)) << error;
}

} // namespace qx::cli::test
