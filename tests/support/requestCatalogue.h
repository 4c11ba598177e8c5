// The module's eight NETCONF requests as the tests know them: the golden text
// of each (channel index 5, cellular index 7, default Comware namespace), the
// edit operation its sender passes and the operation its top element carries.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

extern "C" {
#include "quorvexComwareNetconf.h"
}

namespace qx::lte::test {

inline constexpr char kChannelDown[] = "QX_NETCONF_CHANNEL_DOWN_XML";
inline constexpr char kCellularDel[] = "QX_NETCONF_CELLULAR_DEL_XML";
inline constexpr char kCellularInit[] = "QX_NETCONF_CELLULAR_INIT_XML";
inline constexpr char kDdrInit[] = "QX_NETCONF_DDR_INIT_XML";
inline constexpr char kChannelInit[] = "QX_NETCONF_CHANNEL_INIT_XML";
inline constexpr char kSecurityInit[] = "QX_NETCONF_SECURITY_INIT_XML";
inline constexpr char kChannelUp[] = "QX_NETCONF_CHANNEL_UP_XML";
inline constexpr char kChannelEdit[] = "QX_NETCONF_CHANNEL_EDIT_XML";

inline constexpr char kChannelIfName[] = "Eth-channel1/0/0:0";
inline constexpr char kCellularIfName[] = "Cellular1/0/0";

inline constexpr char kNetconfBaseNs[] = "urn:ietf:params:xml:ns:netconf:base:1.0";
inline constexpr char kDefaultComwareNs[] = "http://www.h3c.com/netconf/config:1.0";

// The indexes the golden texts were written for.
inline constexpr uint32_t kGoldenChannelIndex = 5;
inline constexpr uint32_t kGoldenCellularIndex = 7;

enum class IndexKind { Channel, Cellular };

struct RequestInfo {
    const char *name;
    QX_COMWARE_NETCONF_EDIT_OPT_E editOperation; // passed to the channel
    const char *topOperation;                    // web:operation of top
    IndexKind index;
    int placeholders;
};
void PrintTo(const RequestInfo &value, std::ostream *out);

// The eight, in the order a full initialization by event sends them.
const std::vector<RequestInfo> &requests();
const RequestInfo &requestInfo(const std::string &name);

// The golden file's bytes.
std::string goldenText(const std::string &name);

// The request as it must go out for another index or Comware namespace: the
// golden text with each index placeholder's text (printed as "%d" prints an
// unsigned 32-bit index) and the namespace replaced.
std::string expectedRequest(const std::string &name, uint32_t index, const std::string &comwareNs = kDefaultComwareNs);

} // namespace qx::lte::test
