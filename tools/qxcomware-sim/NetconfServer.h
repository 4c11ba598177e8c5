// One NETCONF session of the simulated router: hellos, then rpcs answered one
// by one until close-session or the end of input. edit-config and get go to
// the router; close-session is answered here.
#pragma once

#include <string>
#include <string_view>

#include "ServerOptions.h"
#include "StdioLink.h"
#include "qxComwareSim/ModuleCatalog.h"
#include "qxNetconf/Framing.h"

namespace qx::sim {
class Router;
}

namespace qx::sim {

class NetconfServer {
  public:
    NetconfServer(qx::sim::Router &router, const ServerOptions &options, StdioLink &link);
    ~NetconfServer();
    NetconfServer(const NetconfServer &) = delete;
    NetconfServer &operator=(const NetconfServer &) = delete;

    // The process's exit status: 0 when the session ended as NETCONF has it
    // (close-session, or the client went away), 1 when it broke.
    int run();

  private:
    enum class Received { Message, Closed, Broken };

    bool exchangeHellos();
    Received receive(std::string &message);
    bool send(std::string_view message);
    // The reply to one rpc; CloseSession is set for close-session.
    std::string answer(const std::string &rpc, bool &closeSession);
    int broken(const std::string &reason);
    bool answeredHostile(unsigned rpcNumber, std::string &reply);
    void record(const std::string &rpc);

    qx::sim::Router &router_;
    const ServerOptions &options_;
    StdioLink &link_;
    qx::netconf::Framing framing_ = qx::netconf::Framing::EndOfMessage;
    qx::netconf::FrameDecoder decoder_;
    int recordFd_ = -1;
    qx::sim::ModuleCatalog catalog_;
};

} // namespace qx::sim
