// The simulated Comware router: a model of the device configuration that the
// LTE module edits over NETCONF. It parses and checks every request, applies
// edit-config as RFC 6241 does (atomically: a refused request changes
// nothing), answers interface lookups from its model, injects faults on
// request, and keeps its state in memory or in a JSON state file.
//
// Every member function may be called from any thread; calls are serialized.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qxComwareSim/ModuleCatalog.h"
#include "qxComwareSim/NetconfErrors.h"
#include "qxComwareSim/Options.h"

namespace qx::sim {

struct InterfaceInfo {
    uint32_t ifIndex = 0;
    std::string name;
    int adminStatus = 1; // 1 up, 2 down
};

struct LoggedRequest {
    uint64_t sequence = 0; // 1 for the first request the router ever received in this process
    std::string xml;
    EditOp defaultOp = EditOp::Merge;
    Result result;
};

// One table row: leaf name -> value as the router keeps it ("true", "5", "*99#").
using RowValues = std::map<std::string, std::string>;

class Router {
  public:
    explicit Router(BootOptions boot = {});
    ~Router();
    Router(const Router &) = delete;
    Router &operator=(const Router &) = delete;

    // An rpc holding edit-config, as the agent core's channel hands it over:
    // DefaultOp is the call's edit operation, used where no operation
    // attribute (or default-operation element) says otherwise.
    Result editConfig(std::string_view rpcXml, EditOp defaultOp);

    // A whole rpc as a NETCONF server receives it, answered with the
    // rpc-reply text: edit-config (default operation merge, as RFC 6241 has
    // it), get (every table, state included, in the data namespace) and
    // get-config of running (the writable leaves, in the configuration
    // namespace), both narrowed by a subtree filter over any of the tables.
    std::string handleRpc(std::string_view rpcXml);
    // The same for a served session (its NETCONF session-id, not 0), which
    // may also lock and unlock running and kill another session. The
    // in-process router is session 0: it takes no locks, and its edits
    // (editConfig and the call above) are refused with in-use while another
    // session holds running's lock.
    std::string handleRpc(std::string_view rpcXml, uint32_t session);

    // Registers a served session where every process on the state file (or,
    // without one, this router) sees it; false with the reason when it cannot.
    bool openSession(uint32_t session, std::string &error);
    // Unregisters it and lets its lock go. A process that ends without it is
    // treated alike.
    void closeSession(uint32_t session);
    // True once another session killed it (or it was closed): the server ends it.
    bool sessionEnded(uint32_t session) const;

    // The modules a NETCONF server of this router implements (null: none,
    // the default). While set, handleRpc also answers ietf-netconf-monitoring:
    // get-schema of a module of Catalog, and the netconf-state schemas list
    // in a get (all of it without a filter, else what a netconf-state element
    // of the filter selects). Catalog must outlive its use here.
    void serveModules(const ModuleCatalog *catalog);

    // ifIndex of the interface by name; 0 when there is none (or a
    // miss-lookup fault says so).
    uint32_t lookupIfIndex(std::string_view ifName);

    // Back to the boot state; fault counters start again, faults stay set.
    // With a state file the fresh state is written to it; false (with Error)
    // when that fails, the router is then rebooted in memory only. While
    // another session holds the lock of running, nothing changes and false
    // (with Error naming the holder) says so.
    bool reboot(std::string *error = nullptr);
    bool reboot(const BootOptions &boot, std::string *error = nullptr);
    BootOptions bootOptions() const;

    void setFaults(FaultPlan plan);
    FaultPlan faults() const;

    // The state as JSON: sorted, deterministic, the state file's format.
    std::string stateJson() const;
    bool saveState(const std::string &path, std::string &error) const;
    // Replaces the state with the file's; a file that does not parse or does
    // not describe a consistent router is refused, and nothing changes.
    bool loadState(const std::string &path, std::string &error);

    // Keeps the state in Path from now on: loads it when the file exists (else
    // keeps the current state, written with the next change), writes it
    // atomically after every applied request, and reloads it before each call
    // when another process has replaced it. An empty path detaches.
    bool useStateFile(const std::string &path, std::string &error);
    std::string stateFile() const;

    bool sameState(const Router &other) const;
    // Empty when the model holds together (every reference resolves, every
    // value is valid); else what is wrong. For fuzzing and tests.
    std::string consistencyError() const;

    std::vector<InterfaceInfo> interfaces() const;
    // Rows of a table by its path, e.g. "DDR/DDRDialNumber/DialNumber", in key order.
    std::vector<RowValues> rows(std::string_view tablePath) const;

    // The most recent requests (the newest last; at most kRequestLogCapacity).
    std::vector<LoggedRequest> requestLog() const;
    void clearRequestLog();
    static constexpr size_t kRequestLogCapacity = 256;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qx::sim
