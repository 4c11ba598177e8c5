// The activation entry on each device state and the monitor callback.
#include <cstring>

#include "faultFlow.h"
#include "fakeAgentCore.h"
#include "lteConfRecord.h"
#include "qxCtrlLte.h"

namespace qx::lte::test {
namespace {

// Both indexes must stay nonzero and distinct: the fault tables below treat a lookup that answers
// 0 as a missing interface.
constexpr uint32_t kCellularIfIndex = 3;
constexpr uint32_t kChannelIfIndex = 4;

// The two outputs share their first line and differ only in the device with ID 1782:000c, so a
// different eSIM result can come only from that ID.
const char kLsusbWithoutTM22[] = "Bus 001 Device 001: ID 1d6b:0002 root hub\n";
const char kLsusbWithTM22[] = "Bus 001 Device 001: ID 1d6b:0002 root hub\nBus 001 Device 002: ID 1782:000c\n";

// Compares the zero-based FailCallAt with the index of the newest recorded call, so it counts on
// the current call already being in Calls when a hook asks. With 7 calls recorded, FailCallAt 6
// means this one fails; a negative FailCallAt means none does. The cast to long comes before the
// subtraction, so an empty list gives -1 rather than a huge unsigned number.
bool ThisCallFails()
{
    const fake::AgentCore &core = fake::Core();
    return core.FailCallAt >= 0 && core.FailCallAt == static_cast<long>(core.Calls.size()) - 1;
}

// A device on which creating channel 0 of the cellular interface brings the
// channel interface into existence and removing it takes it away again.
void ScriptDevice(bool ChannelPresent, bool CellularPresent, const char *Lsusb)
{
    fake::AgentCore &core = fake::Core();
    // Clearing first lets a later script replace an earlier one completely. The flow setups rely
    // on this when they script one device to record a switch and then another for the flow itself.
    core.IfIndexes.clear();
    if (ChannelPresent) {
        core.IfIndexes[QXCTRL_LTE_CHANNEL_IF_NAME] = kChannelIfIndex;
    }
    if (CellularPresent) {
        core.IfIndexes[QXCTRL_LTE_CELLULAR_IF_NAME] = kCellularIfIndex;
    }
    core.OnSend = [](const fake::SentRequest &sent) {
        // A failing send must leave the device as it was. If a failed creation still added the
        // channel interface, the callback's start would find it and send requests that the row for
        // a failed CELLULAR_INIT does not expect.
        if (ThisCallFails() || sent.Xml.find("<CellularChannel>") == std::string::npos) {
            return;
        }
        // The lookup table changes while the request is being sent, so a later lookup in the same
        // run already sees the interface appear or vanish.
        if (sent.EditOperation == QX_NETCONF_EDIT_CREATE) {
            fake::Core().IfIndexes[QXCTRL_LTE_CHANNEL_IF_NAME] = kChannelIfIndex;
        } else if (sent.EditOperation == QX_NETCONF_EDIT_REMOVE) {
            fake::Core().IfIndexes.erase(QXCTRL_LTE_CHANNEL_IF_NAME);
        }
    };
    // The hook captures its own copy of the text, so it does not depend on how long the caller's
    // pointer stays valid.
    std::string lsusb = Lsusb;
    core.ExecResult = [lsusb](const char *, char *Out, size_t Size) {
        (void)snprintf(Out, Size, "%s", lsusb.c_str());
        // A nonzero result reports a command that ran; detectionTest.cpp uses 0 for one that
        // failed.
        return 1;
    };
}

// Passes the channel interface's name because the entry refuses the cellular one: it returns 0 and
// does nothing, which a flow could mistake for success.
QX_ERR_T Activate(BOOL Enable)
{
    const QXCTRL_LTE_CONF conf = qx::test::SinglePdnRecord(Enable, "cmnet");
    return QXCtrl_LteEnableIpv4(QXCTRL_LTE_CHANNEL_IF_NAME, &conf);
}

// Fills the three values that the fault rows compare: the returned result, the requests in sending
// order, and what became of the eSIM switch.
Observed ActivateAndObserve(BOOL Enable)
{
    // The eSIM switch outlives a single activation, so it has to be read beforehand; only the pair
    // of values tells "esim kept" from "esim set to 0".
    int before = QXCtrl_LteModuleGetTugeEsimSwitch();
    Observed seen;
    seen.Result = Activate(Enable);
    seen.Sent = SentNames();
    seen.Detail = EsimDetail(before, QXCtrl_LteModuleGetTugeEsimSwitch());
    return seen;
}

// The single-PDN switch that the callback starts the service with is the one
// the last activation recorded; on a device without the channel interface the
// activation only records it.
void RecordSwitch(BOOL Enable)
{
    // With neither interface present the activation returns 0 and sends nothing, and without a
    // TM22 module it leaves the eSIM switch alone. Call this before scripting the flow's own
    // device, because it overwrites the device script.
    ScriptDevice(false, false, kLsusbWithoutTM22);
    (void)Activate(Enable);
}

// Leaves Result at its default, as the callback's outcome is judged by requests and log alone; the
// callback rows therefore all carry 0 in the result column.
Observed CallBackAndObserve()
{
    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);
    Observed seen;
    seen.Sent = SentNames();
    // The log line marks a successful service start, not a complete initialization series. A
    // failed SECURITY_INIT still ends in "init done" because the restart works, while with the
    // service disabled even a complete series ends in "init not done".
    seen.Detail = Logged("Cellular and channel init done by event") ? "init done" : "init not done";
    return seen;
}

// Request names as SentNames() reports them. Seq() joins them in sending order, and a row that
// appends one sequence to another puts a single space between the two.
const char kDown[] = "CHANNEL_DOWN";
const char kUp[] = "CHANNEL_UP";
const char kEdit[] = "CHANNEL_EDIT";
const char kDel[] = "CELLULAR_DEL";
const char kCellInit[] = "CELLULAR_INIT";
const char kDdrInit[] = "DDR_INIT";
const char kChanInit[] = "CHANNEL_INIT";
const char kSecInit[] = "SECURITY_INIT";

// Log texts expected in the last column of the rows. The -5 in the send text is the same value
// that the failed start rows return.
const char kNotInitialized[] = "Cellular and channel not initialized";
const char kNoChannelWarning[] = "Get ifIndex(Eth-channel1/0/0:0) failed";
const char kNoChannelError[] = "LTE H3C channel interface not exist";
const char kAllocFailed[] = "memory alloc failed";
const char kOverflow[] = "xmlRequest is overflow";
const char kSendFailed[] = "Send Xml Request error, ret:-5.";
const char kLsusbFailed[] = "get lsusb failed";

std::vector<Flow> ActivationFlows()
{
    std::vector<Flow> flows;

    // A row names the kind of call that fails, its zero-based occurrence within that kind, the
    // result, the requests, the eSIM detail and the expected log text, nullptr for none. Lookups 0
    // and 1 check the interfaces; lookup 2, allocation 0, format 0 and send 0 belong to the stop;
    // lookup 3, allocation 1, formats 1 and 2 and sends 1 and 2 belong to the start; lsusb comes
    // last. A request whose send fails still counts as sent, so send 2 failing lists CHANNEL_EDIT.
    flows.push_back({"ActivateEnabledOnInitializedDevice",
                     [] { ScriptDevice(true, true, kLsusbWithoutTM22); },
                     [] { return ActivateAndObserve(TRUE); },
                     {
                         // A lookup that answers 0 reads as an interface missing.
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 1, 0, "", "esim kept", kNotInitialized},
                         // The stop sees no channel interface and sends nothing; the start goes on.
                         {kLookup, 2, 0, Seq({kUp, kEdit}), "esim kept", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         // The stop's send result is not examined.
                         {kSend, 0, 0, Seq({kDown, kUp, kEdit}), "esim kept", nullptr},
                         {kLookup, 3, -22, Seq({kDown}), "esim kept", kNoChannelError},
                         {kAlloc, 1, -12, Seq({kDown}), "esim kept", kAllocFailed},
                         {kFormat, 1, -79, Seq({kDown}), "esim kept", kOverflow},
                         {kSend, 1, -5, Seq({kDown, kUp}), "esim kept", kSendFailed},
                         {kFormat, 2, -79, Seq({kDown, kUp}), "esim kept", kOverflow},
                         {kSend, 2, -5, Seq({kDown, kUp, kEdit}), "esim kept", kSendFailed},
                         // A failed lsusb reads as no TM22 module.
                         {kExec, 0, 0, Seq({kDown, kUp, kEdit}), "esim kept", kLsusbFailed},
                     }});

    // Disabling runs the stop alone, so there is one allocation, one format and one send. A failed
    // send still yields 0 here, whereas a failed allocation or format is returned to the caller.
    flows.push_back({"ActivateDisabledOnInitializedDevice",
                     [] { ScriptDevice(true, true, kLsusbWithoutTM22); },
                     [] { return ActivateAndObserve(FALSE); },
                     {
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 1, 0, "", "esim kept", kNotInitialized},
                         {kLookup, 2, 0, "", "esim kept", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         {kSend, 0, 0, Seq({kDown}), "esim kept", nullptr},
                         {kExec, 0, 0, Seq({kDown}), "esim kept", kLsusbFailed},
                     }});

    // With the channel interface missing, activation returns 0 without sending anything, even when
    // no lookup fails, but it still goes on to ask lsusb.
    flows.push_back({"ActivateEnabledBeforeInitialization",
                     [] { ScriptDevice(false, true, kLsusbWithoutTM22); },
                     [] { return ActivateAndObserve(TRUE); },
                     {
                         {kLookup, 0, 0, "", "esim kept", kNotInitialized},
                         {kExec, 0, 0, "", "esim kept", kLsusbFailed},
                     }});

    // The eSIM switch is TRUE from an earlier activation; disabling on a
    // router with a TM22 module turns it off, unless the activation fails.
    flows.push_back({"ActivateDisabledWithTM22",
                     [] {
                         // Enabling on a device without interfaces turns the eSIM switch on
                         // without sending a request, so the flow starts from TRUE.
                         ScriptDevice(false, false, kLsusbWithTM22);
                         (void)Activate(TRUE);
                         // Now both interfaces exist, so the disabling under test has a channel to
                         // stop. The rows returning 0 clear the switch, even the one whose send
                         // fails; -12 and -79 keep it. A failed lsusb also keeps it, since no TM22
                         // is then recognized.
                         ScriptDevice(true, true, kLsusbWithTM22);
                     },
                     [] { return ActivateAndObserve(FALSE); },
                     {
                         {kLookup, 0, 0, "", "esim set to 0", kNotInitialized},
                         {kLookup, 1, 0, "", "esim set to 0", kNotInitialized},
                         {kLookup, 2, 0, "", "esim set to 0", kNoChannelWarning},
                         {kAlloc, 0, -12, "", "esim kept", kAllocFailed},
                         {kFormat, 0, -79, "", "esim kept", kOverflow},
                         {kSend, 0, 0, Seq({kDown}), "esim set to 0", nullptr},
                         {kExec, 0, 0, Seq({kDown}), "esim kept", kLsusbFailed},
                     }});

    return flows;
}

std::vector<Flow> CallBackFlows()
{
    // The full initialization series in its required order. Apart from the removal, a step that
    // fails ends the series, so the rows below expect growing prefixes of this string.
    const std::string init = Seq({kDel, kCellInit, kDdrInit, kChanInit, kSecInit});
    // The stop sends one request and the start two, which is why a failing start can leave only
    // part of this sequence.
    const std::string restart = Seq({kDown, kUp, kEdit});
    std::vector<Flow> flows;

    flows.push_back(
        {"CallBackOnFreshRouterWithServiceEnabled",
         [] {
             // The switch has to be recorded before the flow's device is scripted, because
             // RecordSwitch installs a device of its own. Allocation 0, formats 0 to 4 and sends 0
             // to 4 belong to the series, allocation 1, format 5 and send 5 to the stop, and
             // allocation 2, formats 6 and 7 and sends 6 and 7 to the start. Format 6 failing thus
             // means that CHANNEL_DOWN went out but CHANNEL_UP did not.
             RecordSwitch(TRUE);
             ScriptDevice(false, true, kLsusbWithoutTM22);
         },
         CallBackAndObserve,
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
             {kFormat, 1, 0, Seq({kDel}), "init not done", kOverflow},
             {kSend, 1, 0, Seq({kDel, kCellInit}), "init not done", kSendFailed},
             // The channel is there, but the series ends: the service is still restarted.
             {kLookup, 3, 0, Seq({kDel, kCellInit}) + " " + restart, "init done", "Lte channel interface is not exist"},
             {kFormat, 2, 0, Seq({kDel, kCellInit}) + " " + restart, "init done", kOverflow},
             {kSend, 2, 0, Seq({kDel, kCellInit, kDdrInit}) + " " + restart, "init done", kSendFailed},
             {kFormat, 3, 0, Seq({kDel, kCellInit, kDdrInit}) + " " + restart, "init done", kOverflow},
             {kSend, 3, 0, Seq({kDel, kCellInit, kDdrInit, kChanInit}) + " " + restart, "init done", kSendFailed},
             {kFormat, 4, 0, Seq({kDel, kCellInit, kDdrInit, kChanInit}) + " " + restart, "init done", kOverflow},
             {kSend, 4, 0, init + " " + restart, "init done", kSendFailed},
             // The callback's stop: a missing channel sends nothing and the start goes on.
             {kLookup, 4, 0, init + " " + Seq({kUp, kEdit}), "init done", kNoChannelWarning},
             {kAlloc, 1, 0, init, "init not done", kAllocFailed},
             {kFormat, 5, 0, init, "init not done", kOverflow},
             {kSend, 5, 0, init + " " + restart, "init done", nullptr},
             // The callback's start.
             {kLookup, 5, 0, init + " " + Seq({kDown}), "init not done", kNoChannelError},
             {kAlloc, 2, 0, init + " " + Seq({kDown}), "init not done", kAllocFailed},
             {kFormat, 6, 0, init + " " + Seq({kDown}), "init not done", kOverflow},
             {kSend, 6, 0, init + " " + Seq({kDown, kUp}), "init not done", kSendFailed},
             {kFormat, 7, 0, init + " " + Seq({kDown, kUp}), "init not done", kOverflow},
             {kSend, 7, 0, init + " " + restart, "init not done", kSendFailed},
         }});

    flows.push_back(
        {"CallBackOnFreshRouterWithServiceDisabled",
         [] {
             // The numbering matches the enabled flow up to send 5, where this one ends: a
             // disabled service is still stopped after the series but not started. No row can
             // reach "init done", however far the series gets.
             RecordSwitch(FALSE);
             ScriptDevice(false, true, kLsusbWithoutTM22);
         },
         CallBackAndObserve,
         {
             {kLookup, 0, 0, init + " " + Seq({kDown}), "init not done", nullptr},
             {kLookup, 1, 0, init + " " + Seq({kDown}), "init not done", nullptr},
             {kLookup, 2, 0, "", "init not done", "Get ifindex(Cellular1/0/0) failed"},
             {kAlloc, 0, 0, "", "init not done", kAllocFailed},
             {kFormat, 0, 0, "", "init not done", kOverflow},
             {kSend, 0, 0, init + " " + Seq({kDown}), "init not done", nullptr},
             {kFormat, 1, 0, Seq({kDel}), "init not done", kOverflow},
             {kSend, 1, 0, Seq({kDel, kCellInit}), "init not done", kSendFailed},
             {kLookup, 3, 0, Seq({kDel, kCellInit, kDown}), "init not done", "Lte channel interface is not exist"},
             {kFormat, 2, 0, Seq({kDel, kCellInit, kDown}), "init not done", kOverflow},
             {kSend, 2, 0, Seq({kDel, kCellInit, kDdrInit, kDown}), "init not done", kSendFailed},
             {kFormat, 3, 0, Seq({kDel, kCellInit, kDdrInit, kDown}), "init not done", kOverflow},
             {kSend, 3, 0, Seq({kDel, kCellInit, kDdrInit, kChanInit, kDown}), "init not done", kSendFailed},
             {kFormat, 4, 0, Seq({kDel, kCellInit, kDdrInit, kChanInit, kDown}), "init not done", kOverflow},
             {kSend, 4, 0, init + " " + Seq({kDown}), "init not done", kSendFailed},
             {kLookup, 4, 0, init, "init not done", kNoChannelWarning},
             {kAlloc, 1, 0, init, "init not done", kAllocFailed},
             {kFormat, 5, 0, init, "init not done", kOverflow},
             {kSend, 5, 0, init + " " + Seq({kDown}), "init not done", nullptr},
         }});

    // A lookup that fails on a working router makes the callback initialize
    // it again, as if an interface had gone.
    flows.push_back({"CallBackOnInitializedRouter",
                     [] {
                         // Only the single chosen lookup fails, so later lookups find both
                         // interfaces again. Compared with the fresh router, one extra
                         // CHANNEL_DOWN precedes the series, and the usual stop and start still
                         // follow it.
                         RecordSwitch(TRUE);
                         ScriptDevice(true, true, kLsusbWithoutTM22);
                     },
                     CallBackAndObserve,
                     {
                         {kLookup, 0, 0, Seq({kDown}) + " " + init + " " + restart, "init done", nullptr},
                         {kLookup, 1, 0, Seq({kDown}) + " " + init + " " + restart, "init done", nullptr},
                     }});

    return flows;
}

} // namespace

std::vector<Flow> ServiceFlows()
{
    // Activation flows come first, and both groups keep their own order.
    std::vector<Flow> flows = ActivationFlows();
    // The temporary vector lives until the loop ends, and its elements are not used again, so
    // moving each flow out of it is fine.
    for (Flow &flow : CallBackFlows()) {
        flows.push_back(std::move(flow));
    }
    return flows;
}

} // namespace qx::lte::test
