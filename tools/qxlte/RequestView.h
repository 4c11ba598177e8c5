// The NETCONF requests the module handed to the channel, as the channel's
// record keeps them, shown readably.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Terminal.h"

namespace qx::cli {

enum class RequestOutcome { Accepted, Refused, NotSent, Unanswered };

// One request as the channel's record keeps it.
struct SentRequest {
    uint64_t sequence = 0;     // 1 for the first request of the command (of the tick, in a monitor)
    std::string name;          // "QX_NETCONF_CHANNEL_UP_XML"; "" for a request of no shape the module sends
    std::string editOperation; // the call's edit operation: "create"
    std::string xml;
    RequestOutcome outcome = RequestOutcome::Accepted;
    int result = 0;      // what the call returned
    std::string refusal; // the device's reason when it refused: "in-use at /rpc/...: message"
    std::string cause;   // why it was not sent or is unanswered: "held off (after no reply in time)"
};

// "ok", "EEXIST (-17)", "not sent: held off (...) (EAGAIN (-11))".
std::string outcomeText(const SentRequest &request);

// Each element under <top> that holds only leaves, as
// "DDR/DDRDialNumber/DialNumber: IfIndex=4, Num=*99#, AutoDial=1", with an
// inner operation attribute shown after its element ("DiaGroupRule[merge]").
// The first line names the top operation ("top: merge"). Text that does not
// parse gives one line saying so.
std::vector<std::string> summarizeRequest(const std::string &xml);

// The same without the leaves' values: what the request is, whatever the
// indexes ("DDR/DDRCircularEnable/CircularEnable: IfIndex, Enable").
std::vector<std::string> requestShape(const std::string &xml);

// A summary line broken after its commas to fit Width columns.
std::vector<std::string> wrapSummaryLine(const std::string &line, size_t width);

struct RequestListOptions {
    bool fullText = false; // the whole rpc instead of the summary
    size_t indent = 2;
};

// One heading per request ("#3  QX_NETCONF_DDR_INIT_XML  edit operation
// create  ok"), the device's error when it failed, and its summary or full
// text below it.
std::string renderRequests(const std::vector<SentRequest> &requests, const Style &style,
                           const RequestListOptions &options);

} // namespace qx::cli
