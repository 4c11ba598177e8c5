#include "Help.h"

#include <algorithm>
#include <csignal>

#include "Errors.h"
#include "LteMessage.h"
#include "StateDir.h"
#include "qxPosix/WholeFile.h"

namespace qx::cli {
namespace {

constexpr char kProgram[] = "qxlte";
constexpr size_t kHelpWidth = 80;

// The man page's FILES section: the state directory and an interface by these
// words, the state files' bound (qxPosix/WholeFile.h) and the installed schema.
constexpr char kStateDirWord[] = "DIR";
constexpr char kInterfaceWord[] = "NAME";
constexpr size_t kStateFileLimitMiB = qx::posix::kWholeFileLimit >> 20;
static_assert(kStateFileLimitMiB << 20 == qx::posix::kWholeFileLimit, "the help gives the bound in whole MiB");
constexpr char kSchemaFile[] = "qxlte-json.schema.json";
// A shell's status for a process a signal ended: this plus the signal.
constexpr int kSignalStatusBase = 128;

constexpr char kAbout[] = "A small CPE agent for the LTE module: it converts, stores and applies LTE\n"
                          "configurations, runs the module's event callback and its modem and dialer\n"
                          "services, on the simulated Comware router unless told otherwise: apply,\n"
                          "show and monitor also drive a router over NETCONF on SSH\n"
                          "(--device netconf://user@host[:port]).\n";

constexpr char kFooter[] = "Environment: QXLTE_STATE_DIR (state directory), XDG_STATE_HOME, NO_COLOR.\n"
                           "Exit status: 0 success, 1 the operation failed, 2 the command line is wrong.\n";

// Text as roff reads it: a backslash is printed, a line's leading dot or
// quote is no request, and '-' is a minus (what a reader types).
std::string roff(const std::string &text)
{
    // For example, ".a\b-c" becomes "\&.a\eb\-c". Text must go through here once only, and before
    // font escapes are added, since their backslashes would be turned into printed ones.
    std::string out;
    // True at the start, so a dot that opens the text is guarded like one after a newline.
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
        lineStart = c == '\n';
    }
    return out;
}

// Splits the synopsis at its newlines. An empty synopsis gives one empty form, not none, so a
// command without arguments still gets its usage line.
std::vector<std::string> formsOf(const Command &command)
{
    std::vector<std::string> forms;
    std::string synopsis = command.synopsis;
    size_t start = 0;
    do {
        size_t end = synopsis.find('\n', start);
        forms.push_back(synopsis.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Without a further newline, start goes one past the size and ends the loop; a start equal
        // to the size still yields a last, empty form.
        start = end == std::string::npos ? synopsis.size() + 1 : end + 1;
    } while (start <= synopsis.size());
    return forms;
}

// An option with short name o, long name out and value FILE gives "\fB\-o\fR, \fB\-\-out\fR
// \fIFILE\fR" under .TP. A short name of 0 or a null value name drops its part.
std::string manOption(const OptionSpec &entry)
{
    std::string names = entry.shortName != 0 ? "\\fB\\-" + std::string(1, entry.shortName) + "\\fR, " : "";
    names += "\\fB" + roff(std::string("--") + entry.longName) + "\\fR";
    if (entry.valueName != nullptr) {
        names += " \\fI" + roff(entry.valueName) + "\\fR";
    }
    return ".TP\n" + names + "\n" + roff(entry.help) + "\n";
}

// The pointers refer to the command's own entries, so the command must outlive the list. The loop
// variable has to stay a reference, or they would point to a dead copy.
std::vector<const OptionSpec *> specsOf(const Command &command)
{
    std::vector<const OptionSpec *> specs;
    for (const OptionSpec &entry : command.options) {
        specs.push_back(&entry);
    }
    return specs;
}

// One tagged paragraph of the man page: a term, then what it is.
struct ManItem {
    std::string term;
    std::string text;
};

std::string manItem(const ManItem &item, const char *font)
{
    return ".TP\n" + std::string(font) + roff(item.term) + "\\fR\n" + roff(item.text) + "\n";
}

// What it does, then the command lines as typed, indented and unfilled.
std::string manExample(const ManItem &example)
{
    return ".PP\n" + roff(example.text) + "\n.PP\n.RS 4\n.nf\n\\fB" + roff(example.term) + "\\fR\n.fi\n.RE\n";
}

std::vector<ManItem> exitStatusItems()
{
    return {
        {std::to_string(kExitOk),
         "The command did what it says, and the device accepted every request it caused and answered every lookup."},
        {std::to_string(kExitFailed),
         "The operation failed: the module refused, a file was bad, another process holds the state directory beyond "
         "--lock-wait, a named state directory does not exist for show, forget found nothing stored, or the device "
         "refused a request, held one back (not sent), left one unanswered (time-out, lost session, garbled reply, "
         "wrong message-id) or did not answer a lookup; also where the module goes on and returns success by design "
         "(its result is still printed as it is). Or the output could not be written (\"qxlte: write error\")."},
        {std::to_string(kExitUsage), "The command line is wrong (an unknown option, a bad value, an --apn that is no "
                                     "APN network identifier, an interface the module does not apply to without "
                                     "--store-only)."},
        {std::to_string(kSignalStatusBase + SIGINT) + ", " + std::to_string(kSignalStatusBase + SIGTERM),
         "SIGINT or SIGTERM ended monitor (" + std::to_string(kSignalStatusBase) +
             " + the signal): a second one at once, with no summary; the first one when it cut short a call under "
             "way (the summary says it was cancelled)."},
    };
}

std::vector<ManItem> exampleItems()
{
    return {
        {"qxlte apply --enable --apn cmnet",
         "Converts, stores and applies a single-PDN configuration with the APN cmnet for Eth-channel1/0/0:0, on the "
         "simulated router kept in the state directory."},
        {"qxlte monitor --count 5",
         "Applies the stored configurations, then runs the module's event callback five times, a second apart: while "
         "the LTE interfaces are missing it creates them and starts the service."},
        {"qxlte show --json",
         "The stored configurations and the device's state, as one JSON object (its schema: see FILES)."},
        {"echo 'singlePdn { enable: true apn: \"cmnet\" }' |\n"
         "  protoc-c --encode=LteConf quorvexMsg.proto \\\n"
         "    -I\"$(pkg-config --variable=protodir qxctrllte)\" |\n"
         "  qxlte apply -",
         "Encodes an LteConf message from its text format with the installed .proto and applies it from standard "
         "input."},
        {"qxlte --device netconf://admin@192.0.2.1 \\\n  --known-hosts ~/.ssh/known_hosts show",
         "Whether a router's LTE interfaces exist, asked over NETCONF on SSH."},
    };
}

std::vector<ManItem> fileItems()
{
    const StateDir dir(kStateDirWord);
    const std::string stateFiles =
        "a regular file of at most " + std::to_string(kStateFileLimitMiB) + " MiB, written atomically";
    return {
        {dir.path(), "The state directory: --state-dir, else $QXLTE_STATE_DIR, else $XDG_STATE_HOME/qxlte, else "
                     "~/.local/state/qxlte; created private to the user when missing."},
        {dir.interfaceFile(kInterfaceWord),
         "The layer-3 JSON object stored for the interface NAME (each byte of the name other than a letter, digit, '-' "
         "or '_' written %XX): " +
             stateFiles + "."},
        {dir.routerStateFile(),
         "The simulated Comware router's state, " + stateFiles +
             ", under its own advisory lock router.json.lock, which qxcomware-sim servers take too."},
        {dir.path() + "/applied/DEVICE/NAME.json",
         "What the device DEVICE (sim, or the netconf:// target, encoded as NAME is) last accepted in full of the "
         "configuration stored for NAME, and how the last attempt ended: " +
             stateFiles + "; apply compares with it, so a failed apply is applied again."},
        {dir.path() + "/qxlte.lock", "Locked (flock) by the qxlte that changes the state; holds no state."},
        {dir.path() + "/monitor.lock", "Locked by the running monitor, with its pid; holds no state."},
        {"FILE of qxlte apply", "An encoded LteConf message: a regular file, or '-' for standard input (a pipe, say); "
                                "at most " +
                                    std::to_string(kMaxMessageSize) + " bytes."},
        {kSchemaFile, "The JSON Schema (draft 2020-12) of the --json output, one object per line: installed with "
                      "this page, in share/doc/qxlte/ of the installation."},
    };
}

} // namespace

std::string mainHelp()
{
    std::string text =
        std::string("Usage: ") + kProgram + " [global options] <command> [options]\n\n" + kAbout + "\nCommands:\n";
    // A first pass finds the longest name, since the padding of every row depends on it.
    size_t width = 0;
    for (const Command &command : allCommands()) {
        width = std::max(width, std::string(command.name).size());
    }
    for (const Command &command : allCommands()) {
        std::string name = command.name;
        // Indent, widest name and gap. With a width of 7 the summaries start at column 11: "show"
        // takes 2 + 4 and is padded by 7 - 4 + 2 = 5.
        size_t column = 2 + width + 2;
        text += "  " + name + std::string(width - name.size() + 2, ' ') +
                wrapWords(command.summary, kHelpWidth, column, column);
    }
    text += "\nGlobal options (before or after the command):\n" + formatOptionHelp(globalOptionSpecs(), kHelpWidth);
    text += std::string("\nRun '") + kProgram + " <command> --help' for a command's own options.\n" + kFooter;
    return text;
}

std::string commandHelp(const Command &command)
{
    // One usage line for each form of the command ("\n" in the synopsis).
    std::string usage;
    for (const std::string &form : formsOf(command)) {
        // Later forms get seven spaces, the length of "Usage: ", so that they line up under the
        // first.
        usage += std::string(usage.empty() ? "Usage: " : "       ") + kProgram + " " + command.name +
                 (form.empty() ? "" : " " + form) + "\n";
    }
    std::string text = usage + "\n" + command.summary + "\n\n" + command.description;
    if (!command.options.empty()) {
        text += "\nOptions:\n" + formatOptionHelp(specsOf(command), kHelpWidth);
    }
    text += std::string("\nThe global options (see '") + kProgram +
            " --help') may stand before or after the command.\n" + kFooter;
    return text;
}

std::vector<const Command *> actionsOf(const std::string &group)
{
    std::vector<const Command *> actions;
    for (const Command &command : allCommands()) {
        // The added space keeps the match to whole words: group "config" takes "config show" but
        // neither "configure" nor a plain "config".
        if (std::string(command.name).rfind(group + " ", 0) == 0) {
            actions.push_back(&command);
        }
    }
    return actions;
}

std::string groupHelp(const std::string &group)
{
    std::string text = std::string("Usage: ") + kProgram + " " + group + " <action> [options]\n\nActions:\n";
    size_t width = 0;
    for (const Command *command : actionsOf(group)) {
        // Counts the action alone: "config show" in group "config" gives 11 - 6 - 1 = 4. The
        // prefix matched in actionsOf keeps this from going below zero.
        width = std::max(width, std::string(command->name).size() - group.size() - 1);
    }
    for (const Command *command : actionsOf(group)) {
        std::string action = std::string(command->name).substr(group.size() + 1);
        size_t column = 2 + width + 2;
        text += "  " + action + std::string(width - action.size() + 2, ' ') +
                wrapWords(command->summary, kHelpWidth, column, column);
    }
    text +=
        std::string("\nRun '") + kProgram + " " + group + " <action> --help' for an action's own options.\n" + kFooter;
    return text;
}

std::string manInclude()
{
    std::string text = "[COMMANDS]\n";
    for (const Command &command : allCommands()) {
        text += ".SS \"" + roff(command.name) + "\"\n.nf\n";
        for (const std::string &form : formsOf(command)) {
            text += "\\fB" + roff(std::string(kProgram) + " " + command.name) + "\\fR" +
                    (form.empty() ? "" : " " + roff(form)) + "\n";
        }
        text += ".fi\n.PP\n" + roff(command.summary) + ".\n.PP\n" + roff(command.description);
        for (const OptionSpec &entry : command.options) {
            text += manOption(entry);
        }
    }
    text += "[EXIT STATUS]\n";
    for (const ManItem &item : exitStatusItems()) {
        text += manItem(item, "\\fB");
    }
    text += "[EXAMPLES]\n";
    for (const ManItem &item : exampleItems()) {
        text += manExample(item);
    }
    text += "[FILES]\n";
    for (const ManItem &item : fileItems()) {
        text += manItem(item, "\\fI");
    }
    return text;
}

std::string versionText()
{
    // Program and module are reported with the same version number.
    return std::string(kProgram) + " " + QXLTE_VERSION + " (LTE module libqxctrllte " + QXLTE_VERSION + ")\n";
}

} // namespace qx::cli
