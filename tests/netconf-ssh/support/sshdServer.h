// An OpenSSH server on 127.0.0.1 serving the simulated router (qxcomware-sim)
// as its netconf subsystem, started and stopped through
// scripts/sshd-fixture.sh, everything in a temporary folder of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quorvexNetconfSsh.h"

namespace qx::agent::test {

// How the served router boots: the indexes of the golden requests.
inline constexpr char kServedBoot[] = "cellular-index=7,channel-index=5";

class SshdServer {
  public:
    // Extra arguments of qxcomware-sim (--boot is always given). Null after a
    // test failure when the server cannot be started.
    static std::unique_ptr<SshdServer> start(const std::vector<std::string> &serverArgs = {});
    // Stops the server and everything under it, fails the test when the
    // served router reported a sanitizer error, and removes the folder.
    ~SshdServer();

    uint16_t port() const
    {
        return port_;
    }
    const std::string &dir() const
    {
        return dir_;
    }
    std::string identityFile() const;
    std::string knownHostsFile() const;
    std::string stateFile() const;
    std::string recordFile() const;

    // Settings that reach this server (pointing into this object).
    QX_NETCONF_SSH_SETTINGS settings() const;

    // The served router's state as JSON (the simulated router's own format),
    // read from its state file; a fresh router's when there is none yet.
    std::string servedStateJson() const;
    // Forget the served router: the next session boots a fresh one.
    void resetRouter() const;

    // qxcomware-sim processes of the sessions open now.
    std::vector<pid_t> sessionServers() const;
    // Kills every session's qxcomware-sim and waits until they are gone.
    void killSessionServers() const;
    // Kills every process of every connection (sshd's own and the
    // subsystems): the client's TCP connections drop.
    void dropConnections() const;

    // The rpcs the served router received, in order, byte for byte.
    std::vector<std::string> receivedRpcs() const;

  private:
    SshdServer() = default;
    void killAndWait(const std::vector<pid_t> &pids) const;

    std::string dir_;
    uint16_t port_ = 0;
    std::string host_ = "127.0.0.1";
    std::string identityFile_;
    std::string knownHostsFile_;
};

// Runs argv, waits for it, and returns its exit status (-1 when it could not
// run or was killed); its standard output goes into output.
int runProgram(const std::vector<std::string> &argv, std::string &output);

} // namespace qx::agent::test
