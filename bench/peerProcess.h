// A NETCONF client run as a child and driven a command at a time over pipes
// ("accepted N" -> "ok T1 ... TN"), as qxbench_netconf_floor and
// ncclientRoundTrip.py speak it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qx::bench {

class PeerProcess {
  public:
    PeerProcess(std::string name, const std::vector<std::string> &argv);
    ~PeerProcess(); // closes its input, then waits a bounded time before ending it
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    const std::string &name() const
    {
        return name_;
    }
    bool started() const
    {
        return pid_ > 0;
    }
    // Runs kind runs times; false with error when the peer failed or took
    // longer than timeoutMs to answer.
    bool run(const std::string &kind, int runs, int timeoutMs, std::vector<uint64_t> &times, std::string &error);

  private:
    bool readLine(int timeoutMs, std::string &line);

    std::string name_;
    pid_t pid_ = -1;
    int toPeer_ = -1;
    int fromPeer_ = -1;
    std::string buffered_;
};

} // namespace qx::bench
