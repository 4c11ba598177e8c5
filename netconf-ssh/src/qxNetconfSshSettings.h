// The NETCONF-over-SSH settings as the backend keeps them: copied from the
// agent's C structure, defaults filled in, checked once.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "quorvexNetconfSsh.h"

namespace qx::netconfssh {

struct NetconfSshSettings {
    std::string host;
    uint16_t port = QX_NETCONF_SSH_DEFAULT_PORT;
    std::string user;           // empty: the local user
    std::string identityFile;   // empty: SSH agent and default keys
    std::string knownHostsFile; // empty: ~/.ssh/known_hosts
    bool acceptNewHostKey = false;
    std::chrono::milliseconds connectTimeout{QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS};
    std::chrono::milliseconds replyTimeout{QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS};
    std::string dataNamespace = QX_COMWARE_DATA_NS_DEFAULT;
    std::chrono::milliseconds holdOff{QX_NETCONF_SSH_HOLD_OFF_DEFAULT_MS};
    // One operation of a tool, connecting included: resolved here, once.
    std::chrono::milliseconds operationTimeout{QX_NETCONF_SSH_CONNECT_TIMEOUT_DEFAULT_MS +
                                               QX_NETCONF_SSH_OPERATION_REPLIES *
                                                   QX_NETCONF_SSH_REPLY_TIMEOUT_DEFAULT_MS};

    // "user@host:port" (or "host:port") for log lines and reasons.
    std::string target() const;
};

// False with a one-line reason for settings the backend cannot use.
bool readNetconfSshSettings(const QX_NETCONF_SSH_SETTINGS &given, NetconfSshSettings &settings, std::string &error);

} // namespace qx::netconfssh
