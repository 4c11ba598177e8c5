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
    PeerProcess(std::string Name, const std::vector<std::string> &Argv);
    ~PeerProcess(); // closes its input, then waits a bounded time before ending it
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    const std::string &Name() const
    {
        return Name_;
    }
    bool Started() const
    {
        return Pid_ > 0;
    }
    // Runs Kind Runs times; false with Error when the peer failed or took
    // longer than TimeoutMs to answer.
    bool Run(const std::string &Kind, int Runs, int TimeoutMs, std::vector<uint64_t> &Times, std::string &Error);

  private:
    bool ReadLine(int TimeoutMs, std::string &Line);

    std::string Name_;
    pid_t Pid_ = -1;
    int ToPeer_ = -1;
    int FromPeer_ = -1;
    std::string Buffered_;
};

} // namespace qx::bench
