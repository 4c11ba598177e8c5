#include "Help.h"

#include <algorithm>

#include "GlobalOptions.h"

namespace qxlte {
namespace {

constexpr char kProgram[] = "qxlte";

constexpr char kAbout[] = "A small CPE agent for the LTE module: it converts, stores and applies LTE\n"
                          "configurations, runs the module's event callback and its modem and dialer\n"
                          "services, on the simulated Comware router unless told otherwise.\n";

constexpr char kFooter[] = "Environment: QXLTE_STATE_DIR (state directory), XDG_STATE_HOME, NO_COLOR.\n"
                           "Exit status: 0 success, 1 the operation failed, 2 the command line is wrong.\n";

std::vector<const OptionSpec *> specsOf(const Command &command)
{
    std::vector<const OptionSpec *> specs;
    for (const OptionSpec &spec : command.options) {
        specs.push_back(&spec);
    }
    return specs;
}

} // namespace

std::string mainHelp()
{
    std::string text =
        std::string("Usage: ") + kProgram + " [global options] <command> [options]\n\n" + kAbout + "\nCommands:\n";
    size_t width = 0;
    for (const Command *command : allCommands()) {
        width = std::max(width, std::string(command->name).size());
    }
    for (const Command *command : allCommands()) {
        std::string name = command->name;
        text += "  " + name + std::string(width - name.size() + 2, ' ') + command->summary + "\n";
    }
    text += "\nGlobal options (before or after the command):\n" + formatOptionHelp(globalOptionSpecs());
    text += std::string("\nRun '") + kProgram + " <command> --help' for a command's own options.\n" + kFooter;
    return text;
}

std::string commandHelp(const Command &command)
{
    std::string text = std::string("Usage: ") + kProgram + " [global options] " + command.name + " " +
                       command.synopsis + "\n\n" + command.summary + "\n\n" + command.description;
    if (!command.options.empty()) {
        text += "\nOptions:\n" + formatOptionHelp(specsOf(command));
    }
    text += std::string("\nGlobal options: see '") + kProgram + " --help'.\n" + kFooter;
    return text;
}

std::string versionText()
{
    return std::string(kProgram) + " " + QXLTE_VERSION + " (LTE module libqxctrllte " + QXLTE_VERSION + ")\n";
}

} // namespace qxlte
