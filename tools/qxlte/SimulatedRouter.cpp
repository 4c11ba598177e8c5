#include "SimulatedRouter.h"

#include <map>

#include "Errors.h"
#include "LogSink.h"
#include "RouterView.h"
#include "StateDir.h"
#include "qxComwareSim/Channel.h"
#include "qxComwareSim/Options.h"
#include "qxComwareSim/Router.h"

namespace qx::cli {
namespace {

// --sim-boot default: the router as it boots without options.
constexpr char kDefaultBootWord[] = "default";
constexpr size_t kChannelErrorSize = 256;

void check(QX_ERR_T result, const char *what, const char *errorText)
{
    if (result < 0) {
        throw Failure(std::string(what) + ": " + errorText + " (" + resultName(result) + ")");
    }
}

// Bad texts are the command line's fault; they are checked here so that a
// failure of the channel afterwards can only be the state file's.
void checkSimTexts(const std::string &bootText, const std::string &faultText)
{
    qx::sim::BootOptions boot;
    qx::sim::FaultPlan faults;
    std::string error;
    if (!qx::sim::parseBootText(bootText, boot, error)) {
        throw UsageError("--sim-boot: " + error);
    }
    if (!qx::sim::parseFaultText(faultText, faults, error)) {
        throw UsageError("--sim-faults: " + error);
    }
}

void attachSimulator(const std::string &statePath, const std::string &bootText, const std::string &faultText)
{
    checkSimTexts(bootText, faultText);
    char errorText[kChannelErrorSize] = "";
    QX_ERR_T result = QX_ComwareChannelUseSimulator(statePath.c_str(), bootText.c_str(), faultText.c_str(), errorText,
                                                    sizeof errorText);
    if (result < 0) {
        throw Failure(statePath + ": " + errorText + "; the file is left as it is");
    }
}

class RouterRequests : public SentRequests {
  public:
    explicit RouterRequests(const SimulatedRouter &router) : router_(router) {}

    size_t count() const override
    {
        return router_.requestsAfter(markedSequence_).size();
    }
    std::string render(const Style &style, const RequestListOptions &options) const override
    {
        return renderRequests(router_.requestsAfter(markedSequence_), style, options);
    }
    std::vector<SentRequest> list() const override
    {
        return router_.requestsAfter(markedSequence_);
    }

  protected:
    void onMark() override
    {
        markedSequence_ = router_.newestSequence();
    }

  private:
    const SimulatedRouter &router_;
    uint64_t markedSequence_ = 0;
};

} // namespace

// Names the router's newest request after each of the module's confirmations,
// which it logs right after the send.
class RequestNamer : public LogListener {
  public:
    explicit RequestNamer(std::shared_ptr<qx::sim::Router> router) : router_(std::move(router)) {}

    void onLine(const LogLine &line) override
    {
        std::string message = logMessage(line.text);
        if (!isRequestConfirmation(message)) {
            return;
        }
        auto log = router_->requestLog();
        if (!log.empty()) {
            names_[log.back().sequence] = requestNameOf(message);
        }
    }
    // "" for a request the module did not confirm (its send failed).
    std::string nameOf(uint64_t sequence) const
    {
        auto found = names_.find(sequence);
        return found == names_.end() ? "" : found->second;
    }

  private:
    std::shared_ptr<qx::sim::Router> router_;
    std::map<uint64_t, std::string> names_;
};

SimulatedRouter::SimulatedRouter(std::string description, std::shared_ptr<qx::sim::Router> router)
    : Device(std::move(description)), router_(router), namer_(std::make_unique<RequestNamer>(std::move(router)))
{
}

SimulatedRouter::~SimulatedRouter() = default;

std::unique_ptr<SimulatedRouter> SimulatedRouter::inStateDir(const DeviceOptions &options, const StateDir &stateDir)
{
    std::string bootText = options.bootText.value_or("");
    if (bootText == kDefaultBootWord) {
        bootText.clear();
    }
    std::string statePath = stateDir.routerStateFile();
    attachSimulator(statePath, bootText, options.faultText);
    if (options.bootText) {
        char errorText[kChannelErrorSize] = "";
        check(QX_ComwareChannelResetSimulator(errorText, sizeof errorText), "simulated router reboot", errorText);
    }
    return std::unique_ptr<SimulatedRouter>(
        new SimulatedRouter("simulated Comware router, state in " + statePath, qx::sim::channelRouter()));
}

std::unique_ptr<SimulatedRouter> SimulatedRouter::inMemory(const std::string &bootText, const std::string &faultText)
{
    attachSimulator("", bootText, faultText);
    return std::unique_ptr<SimulatedRouter>(
        new SimulatedRouter("simulated Comware router in memory", qx::sim::channelRouter()));
}

uint32_t SimulatedRouter::ifIndexOf(const char *ifName) const
{
    for (const auto &info : router_->interfaces()) {
        if (info.name == ifName) {
            return info.ifIndex;
        }
    }
    return 0;
}

TableRead SimulatedRouter::readTable(const char *tablePath) const
{
    TableRead table;
    table.read = true;
    table.rows = router_->rows(tablePath);
    return table;
}

std::string SimulatedRouter::renderState(const Style &style) const
{
    return renderRouterState(*router_, style);
}

std::unique_ptr<SentRequests> SimulatedRouter::watchRequests() const
{
    return std::make_unique<RouterRequests>(*this);
}

uint64_t SimulatedRouter::newestSequence() const
{
    auto log = router_->requestLog();
    return log.empty() ? 0 : log.back().sequence;
}

std::vector<SentRequest> SimulatedRouter::requestsAfter(uint64_t sequence) const
{
    std::vector<SentRequest> newer;
    for (auto &logged : router_->requestLog()) {
        if (logged.sequence <= sequence) {
            continue;
        }
        SentRequest request;
        request.sequence = logged.sequence;
        request.name = namer_->nameOf(logged.sequence);
        request.editOperation = qx::sim::editOpName(logged.defaultOp);
        request.xml = std::move(logged.xml);
        request.result = logged.result.code;
        request.refusal = logged.result.ok() ? "" : qx::sim::describe(logged.result);
        newer.push_back(std::move(request));
    }
    return newer;
}

} // namespace qx::cli
