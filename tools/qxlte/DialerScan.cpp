#include "DialerScan.h"

#include <algorithm>

#include "qxCtrlLte.h"
#include "quorvexAgentKill.h"
#include "quorvexAgentProcScan.h"

namespace qx::cli {
namespace {

// The command line as the module logs a dialer it found: it reads the
// arguments, each ended by a NUL, as one line ended by spaces, and the agent
// core's log escapes that argument.
std::string asLogged(std::string bytes)
{
    std::replace(bytes.begin(), bytes.end(), '\0', ' ');
    std::string escaped(QX_AGENT_LOG_ESCAPED_BYTES(bytes.size()), '\0');
    size_t length = QX_AgentLogEscapeArgument(escaped.data(), escaped.size(), bytes.data(), bytes.size());
    escaped.resize(length < escaped.size() ? length : 0);
    return escaped;
}

// Watches the module's walk: every command line it reads, and every kill it
// asks for. The module reads a process's command line just before it decides
// to end it, so a kill is paired with the last read, when that was of the same
// process. Only the last read is kept: the walk costs no allocation per
// process.
class ScanRecorder {
  public:
    explicit ScanRecorder(DialerScanResult &result) : result_(result)
    {
        QX_AgentCmdLineSetRecorder(onRead, this);
        QX_AgentKillSetRecorder(onKill, this);
    }
    ~ScanRecorder()
    {
        QX_AgentKillSetRecorder(nullptr, nullptr);
        QX_AgentCmdLineSetRecorder(nullptr, nullptr);
    }
    ScanRecorder(const ScanRecorder &) = delete;
    ScanRecorder &operator=(const ScanRecorder &) = delete;

  private:
    static void onRead(void *user, const QX_AGENT_CMDLINE_READ *read)
    {
        auto *self = static_cast<ScanRecorder *>(user);
        if (read->Result < 0) {
            return; // neither examined nor skipped as too long
        }
        DialerScanResult &result = self->result_;
        result.examinedBytes = std::max(result.examinedBytes, read->Asked);
        const auto got = static_cast<size_t>(read->Result);
        if (got >= read->Asked) {
            ++result.tooLongToExamine;
        }
        self->lastPid_ = read->Pid;
        if (got > 0) {
            self->lastRead_.assign(read->Bytes, got);
        } else {
            self->lastRead_.clear();
        }
    }

    static void onKill(void *user, pid_t pid, QX_ERR_T result, int /*dryRun*/)
    {
        auto *self = static_cast<ScanRecorder *>(user);
        std::string commandLine = pid == self->lastPid_ ? asLogged(self->lastRead_) : std::string();
        self->result_.processes.push_back({pid, std::move(commandLine), result});
    }

    DialerScanResult &result_;
    pid_t lastPid_ = 0;
    std::string lastRead_;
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
    DryRun mode(dryRun);
    ScanRecorder recorder(scan);
    scan.result = _QXCtrl_LteSinglePdnDisable();
    return scan;
}

} // namespace qx::cli
