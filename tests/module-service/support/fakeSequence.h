// Runs the module's Comware service path against the scriptable agent core:
// a small device behind the fake channel, and what the module did, read back
// as statements, requests and buffers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "expectedStatements.h"
#include "fakeAgentCore.h"
#include "requestCatalogue.h"

extern "C" {
#include "qxCtrlLte.h"
}

namespace qx::lte::test {

// The device behind the fake channel. Creating channel 0 of the cellular
// interface brings the channel interface in; removing it takes it away.
struct RouterScript {
    bool hasChannel = true;
    bool hasCellular = true;
    uint32_t channelIndex = kGoldenChannelIndex;
    uint32_t cellularIndex = kGoldenCellularIndex;
    bool cellularInitCreatesChannel = true;
    std::map<std::string, QX_ERR_T> results; // by request name; default 0
    std::string comwareNs = kDefaultComwareNs;
};

// Sets the fake's interfaces and its send answers from script. Tests may still
// set OnSend, OnLookup and AllocFails themselves.
void installRouter(const RouterScript &script);

// The requests sent so far, by name ("?" + text when none matches), each with
// its edit operation. Also checks that each went out as an edit-config with
// flags 0.
std::vector<Send> recordedSends(const RouterScript &script);

// The module's statements so far (direct lines; flex-log dumps left out).
std::vector<Statement> recordedStatements();

// Every request buffer asked for was 4096 bytes, and each one handed out was
// released exactly once.
void expectBuffersReleasedOnce(size_t bufferRequests);
// The same, however many were asked for.
void expectBuffersReleasedOnce();

size_t countCalls(const std::string &service);

// Makes the Nth buffer request (1-based) fail.
void failNthAllocation(int nth);

// lsusb as the fake runs it: its output, or a failure with errno.
inline constexpr char kTm22Lsusb[] = "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n"
                                     "Bus 001 Device 003: ID 1782:000c Spreadtrum Communications Inc. TM22\n";
inline constexpr char kOtherLsusb[] = "Bus 001 Device 001: ID 1d6b:0002 Linux Foundation 2.0 root hub\n";
void scriptLsusb(const std::string &output);
void scriptLsusbFailure(const std::string &partialOutput, int errorNumber);

// A single-PDN configuration; any nonzero Enable means on, as a C caller may pass it.
QXCTRL_LTE_CONF singlePdnConf(uint32_t enableValue);

// Module state that outlives a test, set through the module's own entries:
// an activation while the interfaces are missing records the service switch
// (and, with a TM22 module, the eSIM switch). Both leave the fake reset.
void setServiceSwitch(BOOL enable);
void setSwitches(BOOL serviceEnable, BOOL esimSwitch);

} // namespace qx::lte::test
