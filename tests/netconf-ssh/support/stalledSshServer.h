// A TCP server on 127.0.0.1 that takes connections and then stalls the SSH
// handshake: it sends no banner at all, or a banner and then nothing, so a
// client waits in the banner's or the key exchange's wait for as long as it
// lets itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::agent::test {

enum class Stall {
    NoBanner,             // TCP accepted, not a byte sent
    KeyExchangeNeverEnds, // a banner, then silence: the client's KEXINIT goes unanswered
};

class StalledSshServer {
  public:
    // Null after a test failure when no socket can be made.
    static std::unique_ptr<StalledSshServer> start(Stall how);
    // Stops taking connections and closes every one it took.
    ~StalledSshServer();
    StalledSshServer(const StalledSshServer &) = delete;
    StalledSshServer &operator=(const StalledSshServer &) = delete;

    uint16_t port() const
    {
        return port_;
    }
    // Connections taken so far.
    size_t accepted() const;

  private:
    StalledSshServer() = default;
    void serve();

    Stall how_ = Stall::NoBanner;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<int> taken_;
    std::thread thread_;
};

} // namespace qx::agent::test
