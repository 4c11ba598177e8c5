// A Comware router reached over NETCONF on SSH, netconf://[user@]host[:port]:
// the agent core's channel opens the session and checks the router's host key
// against a known-hosts file; qxlte only passes the command line on.
#pragma once

#include <cstdint>
#include <string>

#include "quorvexNetconfSsh.h"

namespace qxlte {

constexpr char kNetconfScheme[] = "netconf://";

struct NetconfOptions {
    std::string identityFile;      // --identity; empty: the SSH agent and ~/.ssh/id_*
    std::string knownHostsFile;    // --known-hosts; empty: ~/.ssh/known_hosts and /etc/ssh/ssh_known_hosts
    bool acceptNewHostKey = false; // --accept-new-host-key: trust an unknown router's key and record it
    uint32_t connectTimeoutMs = 0; // --connect-timeout; 0: the agent core's default
    uint32_t replyTimeoutMs = 0;   // --reply-timeout; 0: the agent core's default
};

// The target of a netconf:// device text; UsageError naming --device when
// the text is not one.
QX_NETCONF_SSH_TARGET parseNetconfTarget(const std::string &deviceText);

// Opens the session now and puts it behind the channel; Failure with the
// agent core's reason when the router cannot be reached, its key is refused
// or it does not speak NETCONF.
void connectNetconf(const std::string &deviceText, const NetconfOptions &options);

} // namespace qxlte
