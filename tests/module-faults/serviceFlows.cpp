// The activation entry on each device state and the monitor callback.
#include <cstring>

#include "faultFlow.h"
#include "fakeAgentCore.h"
#include "lteConfRecord.h"
#include "qxCtrlLte.h"

namespace qx::lte::test {
namespace {

// Supplies the flows that run the activation entry and the monitor callback against a scripted
// device, with the outcome that each failing agent-core call must give. An arrange step sets the
// interfaces and the lsusb text through scriptDevice, and for some flows first runs an activation
// to leave a switch in the module. The act step then calls the module once and reads back the
// requests sent, plus either the eSIM switch or whether initialization was reported. Sends change
// the scripted interfaces as they happen, so later lookups in the same run see their effect. The
// occurrence numbers in the rows depend on the exact order of the module's calls.
constexpr uint32_t kCellularIfIndex = 3;
constexpr uint32_t kChannelIfIndex = 4;

const char kLsusbWithoutTM22[] = "Bus 001 Device 001: ID 1d6b:0002 root hub\n";
const char kLsusbWithTM22[] = "Bus 001 Device 001: ID 1d6b:0002 root hub\nBus 001 Device 002: ID 1782:000c\n";

bool thisCallFails()
{
    // The current call must already be in the list when this is asked, so its position is the size
    // minus one: with failCallAt 4 and five calls recorded, 5 - 1 = 4 matches. The test for a
    // negative value keeps an undisturbed run (-1) from matching an empty list, where 0 - 1 is
    // also -1.
    const fake::AgentCore &core = fake::core();
    return core.failCallAt >= 0 && core.failCallAt == static_cast<long>(core.calls.size()) - 1;
}

// A device on which creating channel 0 of the cellular interface brings the
// channel interface into existence and removing it takes it away again.
void scriptDevice(bool channelPresent, bool cellularPresent, const char *lsusb)
{
    fake::AgentCore &core = fake::core();
    // An arrange step may script the device twice, so interfaces left from the first script must
    // go before the second one adds its own.
    core.ifIndexes.clear();
    if (channelPresent) {
        core.ifIndexes[QXCTRL_LTE_CHANNEL_IF_NAME] = kChannelIfIndex;
    }
    if (cellularPresent) {
        core.ifIndexes[QXCTRL_LTE_CELLULAR_IF_NAME] = kCellularIfIndex;
    }
    // The hook updates the interface table during the send, so that the module's next lookup
    // already finds the channel created or gone.
    core.onSend = [](const fake::SentRequest &sent) {
        // A send that is made to fail must not change the device. Otherwise a failed CELLULAR_INIT
        // would still create the channel, and the callback would go on to restart the service
        // instead of ending there.
        if (thisCallFails() || sent.xml.find("<CellularChannel>") == std::string::npos) {
            return;
        }
        if (sent.editOperation == QX_NETCONF_EDIT_CREATE) {
            fake::core().ifIndexes[QXCTRL_LTE_CHANNEL_IF_NAME] = kChannelIfIndex;
        } else if (sent.editOperation == QX_NETCONF_EDIT_REMOVE) {
            // Erasing a name that is not in the table does nothing, so a removal on a router
            // without the channel is harmless.
            fake::core().ifIndexes.erase(QXCTRL_LTE_CHANNEL_IF_NAME);
        }
    };
    // The lambda below runs after this function has returned, so it keeps its own copy of the text
    // rather than the caller's pointer.
    std::string lsusbText = lsusb;
    core.execResult = [lsusbText](const char *, char *out, size_t size) {
        (void)snprintf(out, size, "%s", lsusbText.c_str());
        // A result of 1 tells the module that the command ran; an injected exec failure is what
        // produces the "get lsusb failed" rows.
        return 1;
    };
}

QX_ERR_T activate(BOOL enable)
{
    const QXCTRL_LTE_CONF conf = qx::test::singlePdnRecord(enable, "cmnet");
    return QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf);
}

// The eSIM switch lives in the module and not in the fake core, so it is read on both sides of the
// activation. A detail of "esim kept" then means that this activation left it alone, whatever
// value it had.
Observed activateAndObserve(BOOL enable)
{
    int before = QXCtrl_LteModuleGetTugeEsimSwitch();
    Observed seen;
    seen.result = activate(enable);
    seen.sent = sentNames();
    seen.detail = esimDetail(before, QXCtrl_LteModuleGetTugeEsimSwitch());
    return seen;
}

// The single-PDN switch that the callback starts the service with is the one
// the last activation recorded; on a device without the channel interface the
// activation only records it.
void recordSwitch(BOOL enable)
{
    // With no interface the activation sends nothing, and without a TM22 in the lsusb text it
    // leaves the eSIM switch alone. The caller has to script the device again afterwards, since
    // this leaves it without either interface.
    scriptDevice(false, false, kLsusbWithoutTM22);
    (void)activate(enable);
}

// The callback's outcome shows only in what it sends and logs. The result field keeps its default
// of 0, which is why every callback row expects 0, even for a failed allocation or send.
Observed callBackAndObserve()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    Observed seen;
    seen.sent = sentNames();
    seen.detail = logged("Cellular and channel init done by event") ? "init done" : "init not done";
    return seen;
}

// These must be spelled as the catalogue names that sentNames gives back, because the sequences
// are compared as whole strings.
const char kDown[] = "CHANNEL_DOWN";
const char kUp[] = "CHANNEL_UP";
const char kEdit[] = "CHANNEL_EDIT";
const char kDel[] = "CELLULAR_DEL";
const char kCellInit[] = "CELLULAR_INIT";
const char kDdrInit[] = "DDR_INIT";
const char kChanInit[] = "CHANNEL_INIT";
const char kSecInit[] = "SECURITY_INIT";

// These are fragments looked up inside the logged messages. The two texts for a missing channel
// tell the callers apart: the stop logs the warning and the flow goes on, while the start logs the
// error and gives up with -22.
const char kNotInitialized[] = "Cellular and channel not initialized";
const char kNoChannelWarning[] = "Get ifIndex(Eth-channel1/0/0:0) failed";
const char kNoChannelError[] = "LTE H3C channel interface not exist";
const char kAllocFailed[] = "memory alloc failed";
const char kOverflow[] = "xmlRequest is overflow";
// The -5 is part of the expected text, and it is the same value that the activation rows expect as
// the result of a failed send in the start.
const char kSendFailed[] = "Send Xml Request error, ret:-5.";
const char kLsusbFailed[] = "get lsusb failed";

// In these flows a failed allocation gives -12, a failed format -79 and a failed send in the start
// -5. The lsusb check comes last and only after an activation that did not fail, so its failure
// never changes the result.
std::vector<Flow> activationFlows()
{
    std::vector<Flow> flows;

    // Enabling stops the service first and then starts it. Lookups 0 and 1 check the two
    // interfaces; lookup 2, allocation 0, format 0 and send 0 belong to the stop; lookup 3,
    // allocation 1 and formats and sends 1 and 2 belong to the start. A request whose send fails
    // still counts as sent: with send 1 failing the row lists CHANNEL_DOWN and CHANNEL_UP, but no
    // CHANNEL_EDIT.
    flows.push_back({"ActivateEnabledOnInitializedDevice",
                     [] { scriptDevice(true, true, kLsusbWithoutTM22); },
                     [] { return activateAndObserve(TRUE); },
                     {
                         // A lookup that answers 0 reads as an interface missing.
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 1, 0, "", "esim kept", kNotInitialized},
                         // The stop sees no channel interface and sends nothing; the start goes on.
                         {kLookup, 2, 0, seq({kUp, kEdit}), "esim kept", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         // The stop's send result is not examined.
                         {kSend, 0, 0, seq({kDown, kUp, kEdit}), "esim kept", nullptr},
                         {kLookup, 3, -22, seq({kDown}), "esim kept", kNoChannelError},
                         {kAlloc, 1, -12, seq({kDown}), "esim kept", kAllocFailed},
                         {kFormat, 1, -79, seq({kDown}), "esim kept", kOverflow},
                         {kSend, 1, -5, seq({kDown, kUp}), "esim kept", kSendFailed},
                         {kFormat, 2, -79, seq({kDown, kUp}), "esim kept", kOverflow},
                         {kSend, 2, -5, seq({kDown, kUp, kEdit}), "esim kept", kSendFailed},
                         // A failed lsusb reads as no TM22 module.
                         {kExec, 0, 0, seq({kDown, kUp, kEdit}), "esim kept", kLsusbFailed},
                     }});

    // Disabling is the stop alone, so the numbering ends at lookup 2 and send 0. A channel that
    // the stop cannot find leaves nothing to do and gives 0, but a failed allocation or format is
    // still returned.
    flows.push_back({"ActivateDisabledOnInitializedDevice",
                     [] { scriptDevice(true, true, kLsusbWithoutTM22); },
                     [] { return activateAndObserve(FALSE); },
                     {
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 1, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 2, 0, "", "esim kept", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         {kSend, 0, 0, seq({kDown}), "esim kept", nullptr},
                         {kExec, 0, 0, seq({kDown}), "esim kept", kLsusbFailed},
                     }});

    // There is one lookup row because the check ends at the first missing interface, here the
    // channel. The failed lookup therefore gives the same outcome as the undisturbed run. The exec
    // row shows that lsusb is asked even when nothing could be started.
    flows.push_back({"ActivateEnabledBeforeInitialization",
                     [] { scriptDevice(false, true, kLsusbWithoutTM22); },
                     [] { return activateAndObserve(TRUE); },
                     {
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kExec, 0, 0, "", "esim kept", kLsusbFailed},
                     }});

    // The eSIM switch is TRUE from an earlier activation; disabling on a
    // router with a TM22 module turns it off, unless the activation fails.
    flows.push_back({"ActivateDisabledWithTM22",
                     [] {
                         // This activation turns the eSIM switch on, even though the device has no
                         // interface yet. Without it the switch could already be off, and turning
                         // it off would look the same as keeping it.
                         scriptDevice(false, false, kLsusbWithTM22);
                         (void)activate(TRUE);
                         // Both interfaces appear only now, so that the measured activation
                         // reaches the stop. The lsusb text still has to show the TM22, or the
                         // switch would be kept in every row.
                         scriptDevice(true, true, kLsusbWithTM22);
                     },
                     [] { return activateAndObserve(FALSE); },
                     {
                         {kLookup, 0, 0, "", "esim set to 0", kNotInitialized},
                         {kLookup, 1, 0, "", "esim set to 0", kNotInitialized},
                         {kLookup, 2, 0, "", "esim set to 0", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         {kSend, 0, 0, seq({kDown}), "esim set to 0", nullptr},
                         {kExec, 0, 0, seq({kDown}), "esim kept", kLsusbFailed},
                     }});

    return flows;
}

std::vector<Flow> callBackFlows()
{
    // This is the order in which the callback initializes the router. The pieces are joined with a
    // single space, because that is how sentNames separates the names.
    const std::string init = seq({kDel, kCellInit, kDdrInit, kChanInit, kSecInit});
    const std::string restart = seq({kDown, kUp, kEdit});
    std::vector<Flow> flows;

    // An undisturbed run sends eight requests, each with its own format call: 0 to 4 are the
    // series, 5 the stop, 6 and 7 the start. Allocation 0 serves the whole series, 1 the stop and
    // 2 the start. Lookups 0 and 1 are the check, 2 and 3 belong to the series, 4 to the stop and
    // 5 to the start. "init done" depends on the start succeeding, not on the series: with send 7
    // failing all eight requests are listed, yet it is not reported.
    flows.push_back(
        {"CallBackOnFreshRouterWithServiceEnabled",
         [] {
             // The switch has to be recorded before the router is scripted, because recordSwitch
             // replaces the device with one that has no interface.
             recordSwitch(TRUE);
             scriptDevice(false, true, kLsusbWithoutTM22);
         },
         callBackAndObserve,
         {
             // The channel interface is missing anyway: the same lookups failing change nothing.
             {kLookup, 0, 0, init + " " + restart, "init done", nullptr},
             {kLookup, 1, 0, init + " " + restart, "init done", nullptr},
             // Without the cellular interface the series ends, and the start finds no channel.
             {kLookup, 2, 0, "", "init not done", "Get ifindex(Cellular1/0/0) failed"},
             {kAlloc, 0, 0, "", "init not done", kAllocFailed},
             {kFormat, 0, 0, "", "init not done", kOverflow},
             // The removal's result is not examined.
             {kSend, 0, 0, init + " " + restart, "init done", nullptr},
             {kFormat, 1, 0, seq({kDel}), "init not done", kOverflow},
             {kSend, 1, 0, seq({kDel, kCellInit}), "init not done", kSendFailed},
             // The channel is there, but the series ends: the service is still restarted.
             {kLookup, 3, 0, seq({kDel, kCellInit}) + " " + restart, "init done", "Lte channel interface is not exist"},
             {kFormat, 2, 0, seq({kDel, kCellInit}) + " " + restart, "init done", kOverflow},
             {kSend, 2, 0, seq({kDel, kCellInit, kDdrInit}) + " " + restart, "init done", kSendFailed},
             {kFormat, 3, 0, seq({kDel, kCellInit, kDdrInit}) + " " + restart, "init done", kOverflow},
             {kSend, 3, 0, seq({kDel, kCellInit, kDdrInit, kChanInit}) + " " + restart, "init done", kSendFailed},
             {kFormat, 4, 0, seq({kDel, kCellInit, kDdrInit, kChanInit}) + " " + restart, "init done", kOverflow},
             {kSend, 4, 0, init + " " + restart, "init done", kSendFailed},
             // The callback's stop: a missing channel sends nothing and the start goes on.
             {kLookup, 4, 0, init + " " + seq({kUp, kEdit}), "init done", kNoChannelWarning},
             {kAlloc, 1, 0, init, "init not done", kAllocFailed},
             {kFormat, 5, 0, init, "init not done", kOverflow},
             {kSend, 5, 0, init + " " + restart, "init done", nullptr},
             // The callback's start.
             {kLookup, 5, 0, init + " " + seq({kDown}), "init not done", kNoChannelError},
             {kAlloc, 2, 0, init + " " + seq({kDown}), "init not done", kAllocFailed},
             {kFormat, 6, 0, init + " " + seq({kDown}), "init not done", kOverflow},
             {kSend, 6, 0, init + " " + seq({kDown, kUp}), "init not done", kSendFailed},
             {kFormat, 7, 0, init + " " + seq({kDown, kUp}), "init not done", kOverflow},
             {kSend, 7, 0, init + " " + restart, "init not done", kSendFailed},
         }});

    // With the switch off the callback stops the service after the series but does not start it,
    // so the numbering ends at send 5. "init done" is not reported in any row, even when the whole
    // series went through. A failed CELLULAR_INIT leaves no channel and so no CHANNEL_DOWN, while
    // a failure after it still gets one.
    flows.push_back(
        {"CallBackOnFreshRouterWithServiceDisabled",
         [] {
             recordSwitch(FALSE);
             scriptDevice(false, true, kLsusbWithoutTM22);
         },
         callBackAndObserve,
         {
             {kLookup, 0, 0, init + " " + seq({kDown}), "init not done", nullptr},
             {kLookup, 1, 0, init + " " + seq({kDown}), "init not done", nullptr},
             {kLookup, 2, 0, "", "init not done", "Get ifindex(Cellular1/0/0) failed"},
             {kAlloc, 0, 0, "", "init not done", kAllocFailed},
             {kFormat, 0, 0, "", "init not done", kOverflow},
             {kSend, 0, 0, init + " " + seq({kDown}), "init not done", nullptr},
             {kFormat, 1, 0, seq({kDel}), "init not done", kOverflow},
             {kSend, 1, 0, seq({kDel, kCellInit}), "init not done", kSendFailed},
             {kLookup, 3, 0, seq({kDel, kCellInit, kDown}), "init not done", "Lte channel interface is not exist"},
             {kFormat, 2, 0, seq({kDel, kCellInit, kDown}), "init not done", kOverflow},
             {kSend, 2, 0, seq({kDel, kCellInit, kDdrInit, kDown}), "init not done", kSendFailed},
             {kFormat, 3, 0, seq({kDel, kCellInit, kDdrInit, kDown}), "init not done", kOverflow},
             {kSend, 3, 0, seq({kDel, kCellInit, kDdrInit, kChanInit, kDown}), "init not done", kSendFailed},
             {kFormat, 4, 0, seq({kDel, kCellInit, kDdrInit, kChanInit, kDown}), "init not done", kOverflow},
             {kSend, 4, 0, init + " " + seq({kDown}), "init not done", kSendFailed},
             {kLookup, 4, 0, init, "init not done", kNoChannelWarning},
             {kAlloc, 1, 0, init, "init not done", kAllocFailed},
             {kFormat, 5, 0, init, "init not done", kOverflow},
             {kSend, 5, 0, init + " " + seq({kDown}), "init not done", nullptr},
         }});

    // A lookup that fails on a working router makes the callback initialize
    // it again, as if an interface had gone.
    flows.push_back({"CallBackOnInitializedRouter",
                     [] {
                         // The switch is on, so a repeated initialization ends in a restart.
                         // Undisturbed, the two lookups are the only calls here that have a
                         // failure result, so nothing is sent. When one of them fails the channel
                         // is in fact still there, and a CHANNEL_DOWN goes out ahead of the
                         // series.
                         recordSwitch(TRUE);
                         scriptDevice(true, true, kLsusbWithoutTM22);
                     },
                     callBackAndObserve,
                     {
                         {kLookup, 0, 0, seq({kDown}) + " " + init + " " + restart, "init done", nullptr},
                         {kLookup, 1, 0, seq({kDown}) + " " + init + " " + restart, "init done", nullptr},
                     }});

    return flows;
}

} // namespace

std::vector<Flow> serviceFlows()
{
    std::vector<Flow> flows = activationFlows();
    // The flow names become the names of the parameterized tests, so they have to be unique across
    // both lists and those of the other sources.
    for (Flow &flow : callBackFlows()) {
        flows.push_back(std::move(flow));
    }
    return flows;
}

} // namespace qx::lte::test
