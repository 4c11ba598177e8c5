// What went out to the device during one step of a command (an apply, a
// monitor tick), as the device can tell it: Device::watchRequests gives the
// device's own kind of record.
#pragma once

#include <cstddef>
#include <string>

#include "RequestView.h"
#include "Terminal.h"

namespace qxlte {

class SentRequests {
  public:
    virtual ~SentRequests() = default;

    // A step begins: what is counted and rendered is what goes out from now.
    virtual void mark() = 0;
    virtual size_t count() const = 0;
    // "1 NETCONF request sent", or "2 NETCONF requests done" where only the
    // module's confirmations are known.
    virtual std::string countText() const = 0;
    // The requests as renderRequests shows them, or one line naming each
    // confirmed request.
    virtual std::string render(const Style &style, const RequestListOptions &options) const = 0;
};

} // namespace qxlte
