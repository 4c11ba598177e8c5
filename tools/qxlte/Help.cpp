#include "Help.h"

#include <algorithm>

namespace qxlte {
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
    size_t width = 0;
    for (const Command &command : allCommands()) {
        width = std::max(width, std::string(command.name).size());
    }
    for (const Command &command : allCommands()) {
        std::string name = command.name;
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
    std::string synopsis = command.synopsis;
    size_t start = 0;
    do {
        size_t end = synopsis.find('\n', start);
        std::string form = synopsis.substr(start, end == std::string::npos ? std::string::npos : end - start);
        usage += std::string(usage.empty() ? "Usage: " : "       ") + kProgram + " " + command.name +
                 (form.empty() ? "" : " " + form) + "\n";
        start = end == std::string::npos ? synopsis.size() + 1 : end + 1;
    } while (start <= synopsis.size());
    std::string text = usage + "\n" + command.summary + "\n\n" + command.description;
    if (!command.options.empty()) {
        text += "\nOptions:\n" + formatOptionHelp(specsOf(command), kHelpWidth);
    }
    text += std::string("\nThe global options (see '") + kProgram +
            " --help') may stand before or after the command.\n" + kFooter;
    return text;
}

std::string versionText()
{
    return std::string(kProgram) + " " + QXLTE_VERSION + " (LTE module libqxctrllte " + QXLTE_VERSION + ")\n";
}

} // namespace qxlte
