/*
 * Builds the texts that qxlte gives about itself: help for the program, a group or a command, the
 * body of its manual page, and the version. Help and manual are both written from the command
 * table, so they follow a change made there. Terminal help is laid out in columns through
 * wrapWords and formatOptionHelp, while the manual passes its words through roff and adds the
 * markup around them afterwards.
 */
#include "Help.h"

#include <algorithm>

#include "LteMessage.h"

namespace qx::cli {
namespace {

constexpr char kProgram[] = "qxlte";
constexpr size_t kHelpWidth = 80;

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
        // Filling is off between .nf and .fi so that each form keeps a line of its own.
        text += ".SS \"" + roff(command.name) + "\"\n.nf\n";
        for (const std::string &form : formsOf(command)) {
            text += "\\fB" + roff(std::string(kProgram) + " " + command.name) + "\\fR" +
                    (form.empty() ? "" : " " + roff(form)) + "\n";
        }
        // The full stop is added here, so a summary is written without one. A description has to
        // end in a newline, because the .TP of the first option is a request only at the start of
        // a line.
        text += ".fi\n.PP\n" + roff(command.summary) + ".\n.PP\n" + roff(command.description);
        for (const OptionSpec &entry : command.options) {
            text += manOption(entry);
        }
    }
    // The limit is taken from kMaxMessageSize, so the manual follows the constant.
    text += "[FILES]\n.TP\n\\fIFILE\\fR of \\fBqxlte apply\\fR\n" +
            roff("an encoded LteConf message: a regular file, or '-' for standard input (a pipe, say); at most " +
                 std::to_string(kMaxMessageSize) +
                 " bytes. The state directory's files are read from regular "
                 "files only, each up to a size limit (see the README).") +
            "\n";
    return text;
}

std::string versionText()
{
    // Program and module are reported with the same version number.
    return std::string(kProgram) + " " + QXLTE_VERSION + " (LTE module libqxctrllte " + QXLTE_VERSION + ")\n";
}

} // namespace qx::cli
