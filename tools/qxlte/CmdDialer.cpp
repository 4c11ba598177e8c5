// qxlte dialer list / dialer stop: the module's dialer scan, held back or
// carried out, and each process it asked to end.
#include <cerrno>

#include "Command.h"
#include "DialerScan.h"
#include "Errors.h"
#include "JsonOutput.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

// Runs the module's dialer scan and reports it as text or as one JSON object. Both commands take
// the same path and differ in the flag they give scanDialers; the dryRun of the result then
// selects the wording. verdictOf puts each process's kill result into words for both outputs. A
// negative scan result becomes a Failure only after the processes have been reported.
struct Verdict {
    const char *text;
    Color color;
};

// A kill result of 0 reads "would end" or "ended", and -ESRCH, no such process any more, reads
// "gone" in either mode. Any other value counts as a refusal: -EPERM gives "cannot end" in a dry
// run and "not ended" otherwise.
Verdict verdictOf(const DialerScanResult &scan, const DialerProcess &process)
{
    if (process.killResult == 0) {
        return scan.dryRun ? Verdict{"would end", Color::Yellow} : Verdict{"ended", Color::Green};
    }
    if (process.killResult == -ESRCH) {
        return {"gone", Color::Dim};
    }
    return {scan.dryRun ? "cannot end" : "not ended", Color::Red};
}

std::string processLine(const Context &context, const DialerScanResult &scan, const DialerProcess &process)
{
    Verdict verdict = verdictOf(scan, process);
    std::string line = "  " + context.style.paint(verdict.text, verdict.color) + "  " + std::to_string(process.pid) +
                       "  " + printable(process.commandLine);
    // The error is named only where the verdict leaves the reason open; "gone" already tells it.
    if (process.killResult != 0 && process.killResult != -ESRCH) {
        line += "  " + resultName(process.killResult);
    }
    return line + "\n";
}

std::string plural(size_t count, const char *singular, const char *pluralForm)
{
    return std::to_string(count) + " " + (count == 1 ? singular : pluralForm);
}

std::string unexaminedOf(const DialerScanResult &scan)
{
    if (scan.examinedBytes == 0) {
        return "no command line read";
    }
    return plural(scan.tooLongToExamine, "command line", "command lines") + " of " +
           std::to_string(scan.examinedBytes) + " bytes or more not examined";
}

std::string summaryOf(const DialerScanResult &scan)
{
    return std::string("_QXCtrl_LteSinglePdnDisable") + (scan.dryRun ? " (dry run)" : "") + " returned " +
           resultName(scan.result) + ": " + (scan.dryRun ? "would end " : "ended ") +
           plural(scan.endedCount(), "dialer process", "dialer processes") + ", " + unexaminedOf(scan);
}

int reportJson(const DialerScanResult &scan)
{
    JsonArray processes;
    for (const DialerProcess &process : scan.processes) {
        JsonObject entry;
        entry.number("pid", process.pid)
            .text("commandLine", process.commandLine)
            .plain("verdict", verdictOf(scan, process).text)
            .object("kill", resultJson(process.killResult));
        processes.add(std::move(entry));
    }
    JsonObject report;
    report.flag("dryRun", scan.dryRun)
        .object("result", resultJson(scan.result))
        .array("processes", std::move(processes))
        .number("ended", static_cast<int64_t>(scan.endedCount()))
        .number("tooLongToExamine", static_cast<int64_t>(scan.tooLongToExamine));
    if (scan.examinedBytes == 0) {
        report.null("examinedBytes");
    } else {
        report.number("examinedBytes", static_cast<int64_t>(scan.examinedBytes));
    }
    printJsonLine(report);
    if (scan.result < 0) {
        throw Failure(summaryOf(scan));
    }
    return kExitOk;
}

int report(const Context &context, const DialerScanResult &scan)
{
    for (const DialerProcess &process : scan.processes) {
        print(processLine(context, scan, process));
    }
    std::string summary = summaryOf(scan);
    if (scan.result < 0) {
        // The summary travels in the Failure instead of being printed, so it is not given twice.
        throw Failure(summary);
    }
    print(summary + "\n");
    return kExitOk;
}

} // namespace

int runDialerList(Context &context, const ParsedOptions &options)
{
    DialerScanResult scan = scanDialers(true);
    return options.has("json") ? reportJson(scan) : report(context, scan);
}

int runDialerStop(Context &context, const ParsedOptions &options)
{
    DialerScanResult scan = scanDialers(false);
    return options.has("json") ? reportJson(scan) : report(context, scan);
}

} // namespace qx::cli
