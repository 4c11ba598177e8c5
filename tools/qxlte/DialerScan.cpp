#include "DialerScan.h"

#include <algorithm>

#include "LogSink.h"
#include "qxCtrlLte.h"
#include "qxPosix/Proc.h"
#include "quorvexAgentKill.h"

namespace qx::cli {
namespace {

// The module's notice for each dialer it found, just before its kill.
constexpr char kFoundPrefix[] = "Find process cmdline:";

// Pairs each kill with the notice before it: the module logs a dialer's
// command line, then asks for its end (or, for its own process, does not).
class ScanRecorder : public LogListener {
  public:
    explicit ScanRecorder(DialerScanResult &result) : result_(result)
    {
        QX_AgentKillSetRecorder(onKill, this);
    }
    ~ScanRecorder() override
    {
        QX_AgentKillSetRecorder(nullptr, nullptr);
    }
    ScanRecorder(const ScanRecorder &) = delete;
    ScanRecorder &operator=(const ScanRecorder &) = delete;

    void onLine(const LogLine &line) override
    {
        std::string message = logMessage(line.text);
        if (message.rfind(kFoundPrefix, 0) == 0) {
            found_ = message.substr(sizeof kFoundPrefix - 1);
        }
    }

  private:
    static void onKill(void *user, pid_t pid, QX_ERR_T result, int /*dryRun*/)
    {
        auto *self = static_cast<ScanRecorder *>(user);
        self->result_.processes.push_back({pid, self->found_, result});
        self->found_.clear();
    }

    DialerScanResult &result_;
    std::string found_;
};

// Sets the dry run for its lifetime, whatever the scan throws.
class DryRun {
  public:
    explicit DryRun(bool on) : before_(QX_AgentKillGetDryRun())
    {
        QX_AgentKillSetDryRun(on ? 1 : 0);
    }
    ~DryRun()
    {
        QX_AgentKillSetDryRun(before_);
    }
    DryRun(const DryRun &) = delete;
    DryRun &operator=(const DryRun &) = delete;

  private:
    int before_;
};

size_t countTooLong()
{
    size_t count = 0;
    (void)qx::posix::forEachProcess([&count](pid_t pid) {
        char buffer[kModuleExaminedCmdLineBytes];
        if (qx::posix::readCommandLine(pid, buffer, sizeof buffer) == static_cast<ssize_t>(sizeof buffer)) {
            ++count;
        }
    });
    return count;
}

} // namespace

size_t DialerScanResult::endedCount() const
{
    return static_cast<size_t>(std::count_if(processes.begin(), processes.end(),
                                             [](const DialerProcess &process) { return process.killResult == 0; }));
}

DialerScanResult scanDialers(bool dryRun)
{
    DialerScanResult scan;
    scan.dryRun = dryRun;
    scan.tooLongToExamine = countTooLong();
    DryRun mode(dryRun);
    ScanRecorder recorder(scan);
    scan.result = _QXCtrl_LteSinglePdnDisable();
    return scan;
}

} // namespace qx::cli
