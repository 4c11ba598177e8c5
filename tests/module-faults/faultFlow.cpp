/*
 * Sorts service names into those with a failure result and those tolerated, and turns what the
 * fake core recorded into short strings that a flow's outcome can be compared with. Names are
 * matched by their text, so they must be spelled as the core records them, "QX_KillPid" for
 * instance. The recorded state is read from the shared core and never changed here, so the helpers
 * have to run before the next reset.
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

const char *const kServicesWithFailureResult[] = {kAlloc, kFormat, kCopy, kOpen, kRead, kKill, kExec, kLookup, kSend};

// Shares no name with the list above; a service in neither gets false from both queries.
const char *const kToleratedServices[] = {"QX_LogTest", "QX_LogGetImplItem", "QX_FlexLogSetFormatData",
                                          "QX_ThreadGetName", "QX_Close"};

bool isOneOf(const std::string &service, const char *const *begin, const char *const *end)
{
    return std::any_of(begin, end, [service](const char *name) { return service == name; });
}

struct RequestMarker {
    const char *name;
    const char *marker; // text only this request carries (tested in this order)
};

// The first match wins: a request with both AdminStatus 2 and AllocEnable is CHANNEL_DOWN, not
// CHANNEL_EDIT. Markers match byte for byte, spaces and quotes included.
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

std::string requestName(const std::string &xml)
{
    for (const RequestMarker &marker : kRequestMarkers) {
        if (xml.find(marker.marker) != std::string::npos) {
            return marker.name;
        }
    }
    // An unrecognised request still takes its place in the sequence instead of vanishing from it.
    return "UNKNOWN_REQUEST";
}

} // namespace

bool hasFailureResult(const std::string &service)
{
    return isOneOf(service, std::begin(kServicesWithFailureResult), std::end(kServicesWithFailureResult));
}

bool isTolerated(const std::string &service)
{
    return isOneOf(service, std::begin(kToleratedServices), std::end(kToleratedServices));
}

void PrintTo(const Flow &flow, std::ostream *out)
{
    *out << flow.name;
}

std::string sentNames()
{
    std::string names;
    for (const fake::SentRequest &sent : fake::core().sent) {
        names += (names.empty() ? "" : " ") + requestName(sent.xml);
    }
    return names;
}

// Joins with single spaces just as sentNames does, so the two compare directly; no names give "",
// as does nothing sent.
std::string seq(std::initializer_list<const char *> names)
{
    std::string seq;
    for (const char *name : names) {
        seq += (seq.empty() ? "" : " ") + std::string(name);
    }
    return seq;
}

// Flex records are searched too, so a statement that was recorded but not printed also counts.
bool logged(const std::string &text)
{
    const fake::AgentCore &core = fake::core();
    auto contains = [text](const std::string &s) { return s.find(text) != std::string::npos; };
    return std::any_of(core.lines.begin(), core.lines.end(),
                       [&](const fake::LogLine &l) { return contains(l.text); }) ||
           std::any_of(core.flexRecords.begin(), core.flexRecords.end(), contains);
}

// Compares values only: 1 and 1 give "esim kept" even if 1 was written again, 0 and 1 give "esim
// set to 1".
std::string esimDetail(int before, int after)
{
    return before == after ? "esim kept" : "esim set to " + std::to_string(after);
}

} // namespace qx::lte::test
