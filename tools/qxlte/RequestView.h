// The NETCONF requests that went out to the simulated router, named and
// shown readably: the module's info line "Netconf API of <request> done",
// logged right after each send, names the request that went out last.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "LogSink.h"
#include "Terminal.h"
#include "qxComwareSim/Router.h"

namespace qxlte {

class RequestNamer : public LogListener {
  public:
    explicit RequestNamer(std::shared_ptr<qx::sim::Router> router);
    void onLine(const LogLine &line) override;
    // "QX_NETCONF_CHANNEL_UP_XML", or "" for a request the module did not
    // confirm (its send failed).
    std::string nameOf(uint64_t sequence) const;

  private:
    std::shared_ptr<qx::sim::Router> router_;
    std::map<uint64_t, std::string> names_;
};

// Whether a log message is the module's confirmation of a sent request.
bool isRequestConfirmation(const std::string &message);
// The request a confirmation names: "QX_NETCONF_CHANNEL_UP_XML".
std::string requestNameOf(const std::string &confirmation);

// Sequence number of the newest request the router has logged (0: none).
uint64_t newestSequence(const qx::sim::Router &router);
// The logged requests newer than Sequence, oldest first.
std::vector<qx::sim::LoggedRequest> requestsAfter(const qx::sim::Router &router, uint64_t sequence);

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
std::string renderRequests(const std::vector<qx::sim::LoggedRequest> &requests, const RequestNamer &namer,
                           const Style &style, const RequestListOptions &options);

} // namespace qxlte
