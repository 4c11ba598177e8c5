/*
 * Listens on a loopback port and runs one thread that accepts connections and leaves them
 * unanswered, after a banner if the chosen stall asks for one. start() fills in all the thread
 * needs before launching it. The thread polls with a time-out so that it notices the stop flag,
 * and keeps each accepted socket open in a list shared with accepted() under the mutex.
 */
#include "stalledSshServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "qxPosix/Io.h"

namespace qx::agent::test {
namespace {

// How often the serving thread looks whether it is to stop.
constexpr int kStopCheckMs = 20;
// What an SSH server says first (RFC 4253 section 4.2).
constexpr std::string_view kBanner = "SSH-2.0-StalledFixture_1.0\r\n";

} // namespace

std::unique_ptr<StalledSshServer> StalledSshServer::start(Stall how)
{
    std::unique_ptr<StalledSshServer> server(new StalledSshServer());
    server->how_ = how;
    server->listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server->listenFd_ < 0) {
        ADD_FAILURE() << "socket: " << std::strerror(errno);
        return nullptr;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero here, so the kernel picks a free one, and getsockname writes it back
    // into address.
    if (bind(server->listenFd_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(server->listenFd_, 8) != 0 ||
        getsockname(server->listenFd_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
        return nullptr;
    }
    server->port_ = ntohs(address.sin_port);
    server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
    return server;
}

StalledSshServer::~StalledSshServer()
{
    stopping_ = true;
    // A start that failed early never launched the thread, hence the check. Joining comes first:
    // afterwards nothing else polls listenFd_ or adds to taken_, so both can be closed without the
    // lock.
    if (thread_.joinable()) {
        thread_.join();
    }
    for (int fd : taken_) {
        close(fd);
    }
    if (listenFd_ >= 0) {
        close(listenFd_);
    }
}

size_t StalledSshServer::accepted() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return taken_.size();
}

void StalledSshServer::serve()
{
    while (!stopping_) {
        pollfd listening{listenFd_, POLLIN, 0};
        // Zero is a time-out and a negative value an error such as an interrupting signal; both
        // lead back to the stop flag.
        if (poll(&listening, 1, kStopCheckMs) <= 0) {
            continue;
        }
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (how_ == Stall::KeyExchangeNeverEnds) {
            (void)qx::posix::writeAll(fd, kBanner);
        }
        // What the client sends stays unread: its banner and KEXINIT fit the
        // socket's buffer, and nothing it says gets an answer.
        std::lock_guard<std::mutex> lock(mutex_);
        taken_.push_back(fd);
    }
}

} // namespace qx::agent::test
