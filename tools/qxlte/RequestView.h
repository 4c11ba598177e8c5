// The NETCONF requests that went out to a device, shown readably. The
// module's info line "Netconf API of <request> done", logged right after
// each send, names the request that went out last.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Terminal.h"

namespace qx::cli {

// One request as a device that records them (the simulated router) logged it.
struct SentRequest {
    uint64_t sequence = 0;     // 1 for the first request of the process
    std::string name;          // "QX_NETCONF_CHANNEL_UP_XML"; "" when the module did not confirm it
    std::string editOperation; // the call's edit operation: "create"
    std::string xml;
    int result = 0;      // negative: refused
    std::string refusal; // the device's reason when refused
};

// Whether a log message is the module's confirmation of a sent request.
bool isRequestConfirmation(const std::string &message);
// The request a confirmation names: "QX_NETCONF_CHANNEL_UP_XML".
std::string requestNameOf(const std::string &confirmation);

// Each element under <top> that holds only leaves, as
// "DDR/DDRDialNumber/DialNumber: IfIndex=4, Num=*99#, AutoDial=1", with an
// inner operation attribute shown after its element ("DiaGroupRule[merge]").
// The first line names the top operation ("top: merge"). Text that does not
// parse gives one line saying so.
std::vector<std::string> summarizeRequest(const std::string &xml);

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
