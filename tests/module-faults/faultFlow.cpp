/*
 * Supplies the vocabulary shared by the flows and the fault injection test. Service names are
 * matched as text against the calls the fake core recorded, to find out which kind of outcome a
 * failed call must have. The other helpers turn the fake core's requests and log records, or a
 * flow's own state, into short strings that expected rows can be compared with. They read whatever
 * the core holds at that moment, so a flow calls them after its action and before the next reset.
 */
#include "faultFlow.h"

#include <algorithm>

#include "fakeAgentCore.h"

namespace qx::lte::test {

const char kAlloc[] = "QX_AgentMemZeroAlloc";
const char kFormat[] = "QX_SNPrintf";
const char kCopy[] = "QX_SafeStrCopy";
const char kOpen[] = "QX_Open";
const char kRead[] = "QX_Read";
const char kKill[] = "QX_KillPid";
const char kExec[] = "QX_RTCExecCmd";
const char kLookup[] = "QX_ComwareGetIfIndexByName";
const char kSend[] = "QX_ComwareNetconfSendRequestSyncXml";

namespace {

// A call to one of these that fails without a matching row in its flow fails the test.
const char *const kServicesWithFailureResult[] = {kAlloc, kFormat, kCopy, kOpen, kRead, kKill, kExec, kLookup, kSend};

const char *const kToleratedServices[] = {"QX_LogTest", "QX_LogGetImplItem", "QX_FlexLogSetFormatData",
                                          "QX_ThreadGetName", "QX_Close"};

bool IsOneOf(const std::string &Service, const char *const *Begin, const char *const *End)
{
    return std::any_of(Begin, End, [&](const char *name) { return Service == name; });
}

struct RequestMarker {
    const char *Name;
    const char *Marker; // text only this request carries (tested in this order)
};

// The first marker found wins: a request holding both AllocEnable true and IfDiaGroup is
// CHANNEL_EDIT, not CHANNEL_INIT.
const RequestMarker kRequestMarkers[] = {
    {"CHANNEL_DOWN", "<AdminStatus>2</AdminStatus>"},
    {"CHANNEL_UP", "<AdminStatus>1</AdminStatus>"},
    {"CHANNEL_EDIT", "<AllocEnable>true</AllocEnable>"},
    {"CELLULAR_DEL", "web:operation='remove'> <Ifmgr> <CellularChannel>"},
    {"CELLULAR_INIT", "web:operation='create'> <Ifmgr> <CellularChannel>"},
    {"DDR_INIT", "<DDRCircularEnable>"},
    {"CHANNEL_INIT", "<IfDiaGroup>"},
    {"SECURITY_INIT", "<SecurityZone>"},
};

std::string RequestName(const std::string &Xml)
{
    for (const RequestMarker &marker : kRequestMarkers) {
        if (Xml.find(marker.Marker) != std::string::npos) {
            return marker.Name;
        }
    }
    // An unmatched request still takes a place in the sequence, so it shows up in the comparison.
    return "UNKNOWN_REQUEST";
}

} // namespace

bool HasFailureResult(const std::string &Service)
{
    return IsOneOf(Service, std::begin(kServicesWithFailureResult), std::end(kServicesWithFailureResult));
}

bool IsTolerated(const std::string &Service)
{
    return IsOneOf(Service, std::begin(kToleratedServices), std::end(kToleratedServices));
}

void PrintTo(const Flow &Flow, std::ostream *Out)
{
    *Out << Flow.Name;
}

std::string SentNames()
{
    std::string names;
    for (const fake::SentRequest &sent : fake::Core().Sent) {
        names += (names.empty() ? "" : " ") + RequestName(sent.Xml);
    }
    return names;
}

// Joins exactly as SentNames does, since the two results are compared; an empty list gives "", the
// same as nothing sent.
std::string Seq(std::initializer_list<const char *> Names)
{
    std::string seq;
    for (const char *name : Names) {
        seq += (seq.empty() ? "" : " ") + std::string(name);
    }
    return seq;
}

// Text must lie within one record, in the same case.
bool Logged(const std::string &Text)
{
    const fake::AgentCore &core = fake::Core();
    auto contains = [&](const std::string &s) { return s.find(Text) != std::string::npos; };
    return std::any_of(core.Lines.begin(), core.Lines.end(),
                       [&](const fake::LogLine &l) { return contains(l.Text); }) ||
           std::any_of(core.FlexRecords.begin(), core.FlexRecords.end(), contains);
}

std::string EsimDetail(int Before, int After)
{
    // From 0 to 1 gives "esim set to 1"; from 1 to 1 gives "esim kept".
    return Before == After ? "esim kept" : "esim set to " + std::to_string(After);
}

} // namespace qx::lte::test
