/*
 * Simulates a router that keeps its configuration model in memory, answers NETCONF rpcs from it
 * and can share it with other processes through a state file. After construction, the public
 * methods take the mutex before they touch Impl, whose own methods expect it to be held. An edit
 * goes through openEditConfig, which locks the state file and brings the model up to date, and
 * then editConfig, which changes a copy, saves it and only then makes it current. Reads such as
 * get reload a changed file without locking it, and go on with the model in memory when it does
 * not load.
 */
#include "qxComwareSim/Router.h"

#include <deque>
#include <mutex>
#include <optional>

#include "EditConfigParser.h"
#include "EditEngine.h"
#include "Faults.h"
#include "GetConfig.h"
#include "MonitoringReplies.h"
#include "Model.h"
#include "Refusal.h"
#include "RpcEnvelope.h"
#include "RpcReply.h"
#include "SessionRpc.h"
#include "SessionStore.h"
#include "StateFile.h"
#include "StateJson.h"
#include "TableGet.h"

namespace qx::sim {

// The mutex is not recursive, so these methods must not call Router's public ones, which would
// lock it a second time.
struct Router::Impl {
    mutable std::mutex mutex;
    BootOptions boot;
    Model model;
    FaultState faults;
    std::deque<LoggedRequest> log;
    // Goes on counting when the log is trimmed or cleared, so a number is not given out twice.
    uint64_t sequence = 0;
    std::string statePath;
    // The state file's text as this router last read or wrote it. Compared
    // whole: a file replaced within one tick of the clock by one of the same
    // size may even reuse the inode, so no stamp tells the change reliably.
    std::optional<std::string> fileText;
    SessionStore sessions;
    // Not owned: the catalogue must stay alive until serveModules replaces it. Null means that
    // monitoring is not served.
    const ModuleCatalog *servedModules = nullptr;

    // Reads any path into the model, but fileText follows only when the path is the shared state
    // file, because refresh compares it with that file alone. The missing flag lets useStateFile
    // tell an absent file from one that cannot be read.
    bool load(const std::string &path, bool &missing, std::string &error)
    {
        std::string text;
        if (!readStateFile(path, text, missing, error)) {
            return false;
        }
        if (!modelFromJson(text, model, error)) {
            error = path + ": " + error;
            return false;
        }
        if (path == statePath) {
            fileText = std::move(text);
        }
        return true;
    }

    // Another process may have replaced the state file since we saw it.
    bool refresh(std::string &error)
    {
        if (statePath.empty()) {
            return true;
        }
        std::string text;
        bool missing = false;
        if (!readStateFile(statePath, text, missing, error)) {
            if (missing) { // gone: our model stands and is written with the next change
                // With fileText unset, a file that reappears is parsed even if it holds its former
                // text.
                fileText.reset();
                return true;
            }
            return false;
        }
        // Unchanged text leaves the model as it is, including one that loadState took from another
        // path. An unset fileText is unequal to any text.
        if (fileText == text) {
            return true;
        }
        if (!modelFromJson(text, model, error)) {
            error = statePath + ": " + error;
            return false;
        }
        // Set only after the parse has succeeded, so a file that does not parse is tried again on
        // the next call instead of being taken as seen.
        fileText = std::move(text);
        return true;
    }

    // Held from the reload to the write of a request, so that a request of
    // another process is neither lost nor applied to a stale state.
    bool lockState(qx::posix::FileLock &lock, std::string &error)
    {
        return statePath.empty() || lockStateFile(statePath, lock, error);
    }

    bool persist(const Model &state, std::string &error)
    {
        if (statePath.empty()) {
            return true;
        }
        std::string text = modelToJson(state);
        if (!writeStateFile(statePath, text, error)) {
            return false;
        }
        // Remembering the written text lets the next refresh recognise this router's own write and
        // skip the parse.
        fileText = std::move(text);
        return true;
    }

    Result editConfig(const RpcCall &call, EditOp defaultOp)
    {
        EditPlan plan;
        if (Result result = parseEditConfig(call.operation, boot.configNamespace, defaultOp, plan); !result.ok()) {
            return result;
        }
        // Needs the parsed plan to see which tables the edit names, so a malformed body is
        // reported as such before a table fault can apply.
        if (auto fault = faults.forPlan(plan)) {
            return *fault;
        }
        // Edits go to a copy, so neither an edit that fails halfway nor a failed save alters the
        // current model. Taking the copy over before the save would leave memory ahead of the file
        // after a write error.
        Model changed = model;
        if (Result result = applyEdits(changed, plan); !result.ok()) {
            return result;
        }
        std::string error;
        if (!persist(changed, error)) {
            return refuse(ErrorTag::OperationFailed, kApplicationLayer, "", "cannot save the state: " + error);
        }
        model = std::move(changed);
        return {};
    }

    // Everything before the body: injected request faults, the state file
    // (locked for the rest of the request), the envelope.
    Result openEditConfig(std::string_view text, RpcCall &call, qx::posix::FileLock &lock, uint32_t session)
    {
        // Asked before anything else, so an injected fault is returned even for a malformed rpc,
        // and the state file is neither locked nor read.
        if (auto fault = faults.nextRequest()) {
            return *fault;
        }
        std::string error;
        // The lock has to come before the reload. Otherwise another process could replace the file
        // between the two, and this edit would overwrite its change.
        if (!lockState(lock, error)) {
            return refuse(ErrorTag::OperationFailed, kApplicationLayer, "", "cannot lock the state: " + error);
        }
        if (!refresh(error)) {
            return refuse(ErrorTag::OperationFailed, kApplicationLayer, "", "cannot load the state: " + error);
        }
        if (Result result = openRpc(text, call); !result.ok()) {
            return result;
        }
        if (netconf::localName(call.operation) != "edit-config") {
            return refuse(ErrorTag::OperationNotSupported, kProtocolLayer,
                          "/rpc/" + std::string(netconf::localName(call.operation)),
                          "the request must be an edit-config");
        }
        // Comes after the envelope checks, so a malformed rpc is reported as malformed whatever
        // the session check would say.
        return sessions.checkWritable(session);
    }

    void record(std::string_view text, EditOp defaultOp, const Result &result)
    {
        // The first entry gets number 1. Once the capacity is exceeded, the oldest entries go
        // first.
        log.push_back(LoggedRequest{++sequence, std::string(text), defaultOp, result});
        while (log.size() > kRequestLogCapacity) {
            log.pop_front();
        }
    }

    Result getConfig(const RpcCall &call, std::string &data)
    {
        std::string ignored; // a state file that does not load: answer from the model we have
        refresh(ignored);
        return getConfigData(call.operation, model, boot.configNamespace, data);
    }

    uint32_t lookup(const std::string &name)
    {
        std::string ignored; // a state file that does not load: answer from the model we have
        refresh(ignored);
        // 0 means not found. An injected miss is decided first and hides an interface that the
        // model does have.
        return faults.lookupMisses(name) ? 0 : model.ifIndexOf(name);
    }

    bool reboot(const BootOptions &options, std::string *error)
    {
        std::string failure;
        qx::posix::FileLock lock;
        bool locked = lockState(lock, failure);
        // A reboot replaces running whole: while another session holds its
        // lock, nothing changes.
        if (Result writable = locked ? sessions.checkWritable(kNoSession) : Result{}; !writable.ok()) {
            // Clearing locked makes the test below fail the call without saving. On this path it
            // stands for the refusal, not for the state of the file lock.
            failure = writable.error ? writable.error->message : describe(writable);
            locked = false;
        } else {
            boot = options;
            model = bootModel(boot);
            faults.restartCounters();
        }
        // The short circuit keeps persist from writing when locked is false, and so failure keeps
        // the earlier reason.
        if (!locked || !persist(model, failure)) {
            if (error != nullptr) {
                *error = failure;
            }
            return false;
        }
        return true;
    }
};

Router::Router(BootOptions boot) : impl_(std::make_unique<Impl>())
{
    impl_->boot = std::move(boot);
    // Built from the stored options, as the parameter has been moved from by now.
    impl_->model = bootModel(impl_->boot);
}

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Router::~Router() = default;

Result Router::editConfig(std::string_view rpcXml, EditOp defaultOp)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    RpcCall call;
    // Declared here and not inside openEditConfig, so that the file lock taken there lasts until
    // Impl::editConfig has written the file.
    qx::posix::FileLock stateLock;
    Result result = impl_->openEditConfig(rpcXml, call, stateLock, kNoSession);
    if (result.ok()) {
        result = impl_->editConfig(call, defaultOp);
    }
    // Recorded whatever the outcome, so refused requests and injected faults show up in the log as
    // well.
    impl_->record(rpcXml, defaultOp, result);
    return result;
}

std::string Router::handleRpc(std::string_view rpcXml)
{
    return handleRpc(rpcXml, kNoSession);
}

std::string Router::handleRpc(std::string_view rpcXml, uint32_t session)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    RpcCall call;
    const ModuleCatalog *served = impl_->servedModules;
    // The monitoring branch below dereferences served without a null test. It relies on openRpc
    // turning such operations away when it is given an empty namespace.
    Result opened = openRpc(rpcXml, call, served != nullptr ? kMonitoringNamespace : std::string_view());
    if (!opened.ok()) {
        return errorReply(call, opened);
    }
    std::string_view operation = netconf::localName(call.operation);
    if (netconf::namespaceOf(call.operation) == kMonitoringNamespace) {
        std::string data;
        Result result = monitoringData(call.operation, *served, data);
        return result.ok() ? dataReply(call, data) : errorReply(call, result);
    }
    if (operation == "edit-config") {
        // The rpc is opened a second time into its own call, because openEditConfig puts the
        // fault, the file lock and the reload before its parse. The outer call serves the reply,
        // even when an injected fault stops openEditConfig before it parses anything.
        RpcCall checked;
        qx::posix::FileLock stateLock;
        Result result = impl_->openEditConfig(rpcXml, checked, stateLock, session);
        if (result.ok()) {
            // This entry point gets no default operation from its caller, so it uses merge, the
            // standard's own default for edit-config.
            result = impl_->editConfig(checked, EditOp::Merge);
        }
        impl_->record(rpcXml, EditOp::Merge, result);
        return result.ok() ? okReply(call) : errorReply(call, result);
    }
    if (operation == "get") {
        std::string ignored;
        impl_->refresh(ignored);
        std::string data;
        Impl &impl = *impl_;
        // The callback negates lookupMisses, so it answers true for a name that is to be found. A
        // miss-lookup fault thus reaches a get as well as lookupIfIndex.
        Result result = getData(
            call.operation, impl.model, impl.boot.dataNamespace,
            [&impl](const std::string &name) { return !impl.faults.lookupMisses(name); }, served, data);
        return result.ok() ? dataReply(call, data) : errorReply(call, result);
    }
    if (operation == "get-config") {
        std::string data;
        Result result = impl_->getConfig(call, data);
        return result.ok() ? dataReply(call, data) : errorReply(call, result);
    }
    // Without a session these operations fall through to the refusal below.
    if (session != kNoSession && isSessionOperation(operation)) {
        Result result = answerSessionRpc(call.operation, session, impl_->sessions);
        return result.ok() ? okReply(call) : errorReply(call, result);
    }
    return errorReply(call, refuse(ErrorTag::OperationNotSupported, kProtocolLayer, "/rpc/" + std::string(operation),
                                   "the router serves edit-config, get and get-config only"));
}

void Router::serveModules(const ModuleCatalog *catalog)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Takes effect with the next rpc, since handleRpc reads the pointer under the same mutex and
    // uses that one value throughout.
    impl_->servedModules = catalog;
}

bool Router::openSession(uint32_t session, std::string &error)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Result result = impl_->sessions.open(session);
    if (!result.ok()) {
        error = result.error ? result.error->message : describe(result);
    }
    return result.ok();
}

void Router::closeSession(uint32_t session)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->sessions.close(session);
}

bool Router::sessionEnded(uint32_t session) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->sessions.ended(session);
}

uint32_t Router::lookupIfIndex(std::string_view ifName)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->lookup(std::string(ifName));
}

bool Router::reboot(std::string *error)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The options refer to impl_->boot itself, so the assignment in Impl::reboot is a
    // self-assignment. Code that changed boot before reading the options would change both.
    return impl_->reboot(impl_->boot, error);
}

bool Router::reboot(const BootOptions &boot, std::string *error)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->reboot(boot, error);
}

BootOptions Router::bootOptions() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->boot;
}

void Router::setFaults(FaultPlan plan)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->faults.set(std::move(plan));
}

FaultPlan Router::faults() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->faults.plan();
}

std::string Router::stateJson() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::string ignored;
    // Allowed in a const method because only the pointer is const here; the reload does change the
    // model behind it.
    impl_->refresh(ignored);
    return modelToJson(impl_->model);
}

bool Router::saveState(const std::string &path, std::string &error) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The shared file needs its lock, and persist keeps fileText in step with it. Any other path
    // is a plain export that fileText must not follow, or refresh would compare against the wrong
    // text.
    if (path == impl_->statePath) {
        qx::posix::FileLock stateLock;
        return impl_->lockState(stateLock, error) && impl_->persist(impl_->model, error);
    }
    return writeStateFile(path, modelToJson(impl_->model), error);
}

bool Router::loadState(const std::string &path, std::string &error)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    bool missing = false;
    // An absent file is a failure here, unlike in useStateFile, so missing is not looked at.
    return impl_->load(path, missing, error);
}

bool Router::useStateFile(const std::string &path, std::string &error)
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    Impl &impl = *impl_;
    // An empty path detaches the router from its file; the model in memory stays as it is.
    if (path.empty()) {
        impl.statePath.clear();
        impl.fileText.reset();
        impl.sessions.useStateFile("");
        return true;
    }
    // Kept for the way back: statePath must already be the new path when load runs, or load would
    // not fill fileText, and a failed load has to undo that.
    Model before = impl.model;
    std::string previousPath = impl.statePath;
    std::optional<std::string> previousText = impl.fileText;
    impl.statePath = path;
    impl.fileText.reset();
    bool missing = false;
    // A missing file is a success: the current model stands, and the next saved change creates the
    // file. The sessions switch only after this test, so the rollback below need not cover them.
    if (impl.load(path, missing, error) || missing) {
        error.clear();
        impl.sessions.useStateFile(path);
        return true;
    }
    impl.model = std::move(before);
    impl.statePath = previousPath;
    impl.fileText = std::move(previousText);
    return false;
}

std::string Router::stateFile() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->statePath;
}

bool Router::sameState(const Router &other) const
{
    // Must come before the locking, as a router compared with itself would lock one mutex twice.
    if (this == &other) {
        return true;
    }
    // Takes both mutexes without deadlock, even when another thread compares the same two routers
    // the other way round.
    std::scoped_lock lock(impl_->mutex, other.impl_->mutex);
    return impl_->model == other.impl_->model;
}

std::string Router::consistencyError() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Qualified because the member of the same name hides the free function.
    return qx::sim::consistencyError(impl_->model);
}

std::vector<InterfaceInfo> Router::interfaces() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::string ignored;
    impl_->refresh(ignored);
    std::vector<InterfaceInfo> list;
    for (const auto &[key, row] : impl_->model.table(TableId::Interfaces)) {
        list.push_back({static_cast<uint32_t>(storedNumber(row.at("IfIndex"))), row.at("Name"),
                        static_cast<int>(storedNumber(row.at("AdminStatus")))});
    }
    return list;
}

std::vector<RowValues> Router::rows(std::string_view tablePath) const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::string ignored;
    impl_->refresh(ignored);
    // Rows are copied out, as the model may change once the mutex is released. An unknown path
    // gives an empty list, which looks the same as an empty table.
    std::vector<RowValues> list;
    const TableSpec *def = findTableByPath(tablePath);
    if (def == nullptr) {
        return list;
    }
    for (const auto &[key, row] : impl_->model.table(def->id)) {
        list.push_back(row);
    }
    return list;
}

std::vector<LoggedRequest> Router::requestLog() const
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // A copy, oldest request first, that later requests do not alter.
    return {impl_->log.begin(), impl_->log.end()};
}

void Router::clearRequestLog()
{
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->log.clear();
}

} // namespace qx::sim
