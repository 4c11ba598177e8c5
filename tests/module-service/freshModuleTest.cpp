// The module's two switches as the module is loaded, before any activation.
// This program runs nothing that changes them.
#include <gtest/gtest.h>

#include "fakeSequence.h"

namespace qx::lte::test {
namespace {

TEST(FreshModule, EsimSwitchIsOff)
{
    fake::reset();
    EXPECT_EQ(QXCtrl_LteModuleGetTugeEsimSwitch(), FALSE);
}

// The service switch is off: an initialization by event stops the service
// and does not start it.
TEST(FreshModule, ServiceSwitchIsOff)
{
    fake::reset();
    RouterScript router;
    router.hasChannel = false;
    installRouter(router);

    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);

    EXPECT_EQ(recordedSends(router), expectedSends(concat({initSeries(), {kChannelDown}})));
    EXPECT_EQ(countCalls("QX_RTCExecCmd"), 0U);
}

} // namespace
} // namespace qx::lte::test
