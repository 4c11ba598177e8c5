// Small helpers for the simulated router's tests: requests with a chosen
// body, the module's sequence, and readable views of the state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "moduleRequests.h"
#include "qxComwareSim/Router.h"

namespace simtest {

using qx::sim::EditOp;
using qx::sim::ErrorTag;
using qx::sim::Result;
using qx::sim::Router;

inline constexpr const char *channelName = "Eth-channel1/0/0:0";
inline constexpr const char *cellularName = "Cellular1/0/0";

// An edit-config rpc in the module's envelope; TopOp empty leaves top without
// an operation attribute.
std::string editRpc(const std::string &body, const std::string &topOp = "");

// Sends a module request with the index its placeholders take, looked up now.
Result sendModuleRequest(Router &router, const ModuleRequest &request);

// The whole series the monitor callback sends on a router without the channel.
void runInitialization(Router &router);

// "IfIndex=5 Num=1; IfIndex=6 Num=2" for compact assertions.
std::string rowsText(const Router &router, const std::string &table);

::testing::AssertionResult failsWith(const Result &result, ErrorTag tag);
::testing::AssertionResult succeeds(const Result &result);

// A test's own scratch folder, removed with the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    std::string file(const std::string &name) const
    {
        return path_ + "/" + name;
    }

  private:
    std::string path_;
};

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &text);

} // namespace simtest
