// Small helpers for the simulated router's tests: requests with a chosen
// body, the module's sequence, and readable views of the state.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "qxComwareSim/Router.h"
#include "requestCatalogue.h"

namespace qx::sim::test {

using qx::sim::EditOp;
using qx::sim::ErrorTag;
using qx::sim::Result;
using qx::sim::Router;

inline constexpr const char *channelName = qx::lte::test::kChannelIfName;
inline constexpr const char *cellularName = qx::lte::test::kCellularIfName;

// The module's requests as the router's tests send them; their texts are the
// golden files (requestCatalogue.h).
enum class IndexOf { Channel, Cellular };

struct ModuleRequest {
    const char *name;       // the catalogue's
    qx::sim::EditOp editOp; // what the module passes to the channel
    IndexOf index;
};

inline const ModuleRequest channelDown{qx::lte::test::kChannelDown, EditOp::Merge, IndexOf::Channel};
inline const ModuleRequest cellularDel{qx::lte::test::kCellularDel, EditOp::Remove, IndexOf::Cellular};
inline const ModuleRequest cellularInit{qx::lte::test::kCellularInit, EditOp::Create, IndexOf::Cellular};
inline const ModuleRequest ddrInit{qx::lte::test::kDdrInit, EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelInit{qx::lte::test::kChannelInit, EditOp::Create, IndexOf::Channel};
inline const ModuleRequest securityInit{qx::lte::test::kSecurityInit, EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelUp{qx::lte::test::kChannelUp, EditOp::Create, IndexOf::Channel};
inline const ModuleRequest channelEdit{qx::lte::test::kChannelEdit, EditOp::Merge, IndexOf::Channel};

// The order in which the monitor callback sends them on a router without the
// channel interface: initialization, then stop, then start.
inline const std::vector<ModuleRequest> initializationOrder = {cellularDel,  cellularInit, ddrInit,   channelInit,
                                                               securityInit, channelDown,  channelUp, channelEdit};

// The request's text with every index placeholder set to Index.
std::string fill(const ModuleRequest &request, unsigned index);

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

} // namespace qx::sim::test
