// qxlte --device sim on a state file whose running datastore a served
// session has locked (a router in this process, registered as this test's
// session): the module's requests are refused with in-use, and qxlte says so
// and fails, until the lock goes.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "qxComwareSim/Router.h"
#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

constexpr char kLockRpc[] = "<rpc message-id='1' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'>"
                            "<lock><target><running/></target></lock></rpc>";

bool holds(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(QxlteSimLock, RequestsOnALockedRouterAreRefusedWithInUse)
{
    Qxlte qxlte;
    const std::vector<std::string> enable = {"apply", "--enable", "--apn", "cmnet"};
    ASSERT_EQ(qxlte.run(enable).status, 0);
    qx::sim::Router holder;
    std::string error;
    ASSERT_TRUE(holder.useStateFile(qxlte.stateDir() + "/router.json", error)) << error;
    const auto session = static_cast<uint32_t>(getpid());
    ASSERT_TRUE(holder.openSession(session, error)) << error;
    ASSERT_TRUE(holds(holder.handleRpc(kLockRpc, session), "<ok/>"));

    const std::vector<std::string> monitor = {"monitor", "--count", "1"};
    Outcome refused = qxlte.run(monitor);
    EXPECT_EQ(refused.status, 1) << describe(monitor, refused);
    EXPECT_TRUE(holds(refused.err, "in-use: running is locked by session " + std::to_string(session)))
        << describe(monitor, refused);

    holder.closeSession(session);
    Outcome applied = qxlte.run(monitor);
    EXPECT_EQ(applied.status, 0) << describe(monitor, applied);
}

} // namespace
} // namespace qx::cli::test
