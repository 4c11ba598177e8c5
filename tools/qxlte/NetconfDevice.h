// A Comware router reached over NETCONF on SSH, netconf://[user@]host[:port]:
// the agent core's channel opens the session and checks the router's host key
// against a known-hosts file; qxlte only passes the command line on.
#pragma once

#include <string>

#include "Device.h"
#include "quorvexNetconfSsh.h"

namespace qx::cli {

constexpr char kNetconfScheme[] = "netconf://";

// The target of a netconf:// device text; UsageError naming --device when
// the text is not one.
QX_NETCONF_SSH_TARGET parseNetconfTarget(const std::string &deviceText);

class NetconfRouter : public Device {
  public:
    // Opens the session now and puts it behind the channel; Failure with the
    // agent core's reason when the router cannot be reached, its key is
    // refused or it does not speak NETCONF.
    NetconfRouter(const std::string &deviceText, const NetconfOptions &options);
    // close-session, and the channel is closed.
    ~NetconfRouter() override;

    // Looked up through the channel (QX_ComwareGetIfIndexByName).
    uint32_t ifIndexOf(const char *ifName) const override;
    // Whether the LTE module's interfaces exist, by the channel's lookups.
    TableRead readTable(const char *tablePath) const override;
    std::string renderState(const Style &style) const override;
    // The operation's bound (--deadline) from now.
    void beginOperation() const override;
};

} // namespace qx::cli
