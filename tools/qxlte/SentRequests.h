// What went out to the device during one step of a command (an apply, a
// monitor tick). The simulated router logs each request with its text and its
// answer. Another device shows nothing of the kind, so there the module's own
// confirmations ("Netconf API of <request> done") are what is known: the
// names of the requests it sent and went on from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LogSink.h"
#include "RequestView.h"
#include "Terminal.h"

namespace qxlte {

class SentRequests : public LogListener {
  public:
    // Router: the simulated router, or null for another device.
    explicit SentRequests(std::shared_ptr<qx::sim::Router> router);

    // A step begins: what is counted and rendered is what goes out from now.
    void mark();
    size_t count() const;
    // "1 NETCONF request sent", or "2 NETCONF requests done" off the simulator.
    std::string countText() const;
    // The simulated router's requests as renderRequests shows them, or one
    // line naming each confirmed request.
    std::string render(const Style &style, const RequestListOptions &options) const;

    void onLine(const LogLine &line) override;

  private:
    std::shared_ptr<qx::sim::Router> router_;
    RequestNamer namer_;
    uint64_t markedSequence_ = 0;
    std::vector<std::string> confirmed_; // since the mark, off the simulator
};

} // namespace qxlte
