// Figures of the NETCONF-over-SSH backend against the served simulated router
// on this machine: connection set-up, and the round trip of one edit-config
// and of one lookup, next to the same calls on the router in process. Prints
// figures only; run it by hand (qx_netconf_ssh_bench).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "qxComwareSim/Channel.h"
#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexNetconfSsh.h"
#include "requestCatalogue.h"
#include "sshdServer.h"

namespace ncssh {
namespace {

constexpr int kSetUps = 20;
constexpr int kRoundTrips = 500;

using Micros = std::chrono::duration<double, std::micro>;

void Print(const char *What, std::vector<double> Samples)
{
    std::sort(Samples.begin(), Samples.end());
    auto at = [&Samples](double Share) { return Samples[static_cast<size_t>(Share * (Samples.size() - 1))]; };
    std::printf("%-44s n=%-4zu min %9.1f us  median %9.1f us  p95 %9.1f us\n", What, Samples.size(), Samples.front(),
                at(0.5), at(0.95));
}

std::vector<double> Time(int Count, const std::function<void()> &Call)
{
    std::vector<double> samples;
    for (int i = 0; i < Count; i++) {
        auto start = std::chrono::steady_clock::now();
        Call();
        samples.push_back(Micros(std::chrono::steady_clock::now() - start).count());
    }
    return samples;
}

QX_ERR_T Send(const std::string &Request)
{
    return QX_ComwareNetconfSendRequestSyncXml(Request.c_str(), QX_NETCONF_EDIT_CONFIG, QX_NETCONF_EDIT_MERGE, 0);
}

// Channel index 5 exists from here on; CHANNEL_UP can be sent again and again.
void PrepareRouter()
{
    ASSERT_EQ(Send(svc::GoldenText(svc::kCellularInit)), 0);
}

void MeasureCalls(const std::string &Label)
{
    const std::string edit = svc::GoldenText(svc::kChannelUp);
    Print((Label + ": edit-config round trip").c_str(), Time(kRoundTrips, [&edit] { EXPECT_EQ(Send(edit), 0); }));
    Print((Label + ": lookup round trip").c_str(),
          Time(kRoundTrips, [] { EXPECT_EQ(QX_ComwareGetIfIndexByName(svc::kChannelIfName), 5U); }));
}

struct Variant {
    const char *Label;
    std::vector<std::string> ServerArgs;
};

TEST(NetconfSshBench, SetUpAndRoundTrips)
{
    for (const Variant &variant : {Variant{"ssh, chunked", {}}, Variant{"ssh, end-of-message", {"--base10-only"}}}) {
        auto server = SshdServer::Start(variant.ServerArgs);
        ASSERT_NE(server, nullptr);
        QX_NETCONF_SSH_SETTINGS settings = server->Settings();
        char reason[512] = "";
        Print((std::string(variant.Label) + ": connection set-up").c_str(), Time(kSetUps, [&] {
                  ASSERT_EQ(QX_ComwareChannelUseNetconfSsh(&settings, reason, sizeof reason), 0) << reason;
              }));
        PrepareRouter();
        MeasureCalls(variant.Label);
        QX_ComwareChannelClose();
    }
    char error[256] = "";
    ASSERT_EQ(QX_ComwareChannelUseSimulator(nullptr, kServedBoot, nullptr, error, sizeof error), 0) << error;
    PrepareRouter();
    MeasureCalls("in process");
    QX_ComwareChannelClose();
}

} // namespace
} // namespace ncssh
