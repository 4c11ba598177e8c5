// qxlte: the command-line agent of the LTE module.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Completion.h"
#include "Errors.h"
#include "GlobalOptions.h"
#include "Help.h"
#include "LogSink.h"
#include "OutputCheck.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

constexpr char kHelpWord[] = "help";

constexpr const char *kHelpOptions[] = {"--help", "-h"};

// Texts the build makes the man page and the completion from; alone on the
// command line, and listed nowhere: they are for the build, not for users.
struct GeneratedText {
    const char *option;
    std::string (*text)();
};
constexpr GeneratedText kGeneratedTexts[] = {{"--man-include", manInclude}, {"--bash-completion", bashCompletion}};

// What splitCommand makes of the command line. With group set, command stays null and args is left
// incomplete, as run prints the group's help without parsing options.
struct Invocation {
    const Command *command = nullptr; // null: no command named
    std::string group;                // a group's word alone with help: "qxlte dialer --help"
    std::vector<std::string> args;    // the rest, options and operands
    bool helpWord = false;            // "qxlte help [command]"
};

bool isHelpOption(const std::string &arg)
{
    for (const char *option : kHelpOptions) {
        if (arg == option) {
            return true;
        }
    }
    return false;
}

// Pointers into the command's own options, not copies: the command must outlive the list. A null
// command leaves the global options alone.
std::vector<const OptionSpec *> withCommandSpecs(const Command *command)
{
    std::vector<const OptionSpec *> specs = globalOptionSpecs();
    if (command != nullptr) {
        for (const OptionSpec &entry : command->options) {
            specs.push_back(&entry);
        }
    }
    return specs;
}

const Command *findCommand(const std::string &name)
{
    // The result points into allCommands' own list; a two-word command such as "dialer stop" is
    // matched as one name with a single space.
    for (const Command &command : allCommands()) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

// "'dialer list' or 'dialer stop'" for the group "dialer"; empty for a word
// that is no group's.
std::string actionList(const std::string &group)
{
    std::string list;
    for (const Command *command : actionsOf(group)) {
        list += (list.empty() ? "'" : " or '") + std::string(command->name) + "'";
    }
    return list;
}

// The command words are the first operands: "apply", or a group and its
// action ("dialer stop"). Global options and their values may stand before
// them.
Invocation splitCommand(const std::vector<std::string> &args)
{
    Invocation invocation;
    const auto &globals = globalOptionSpecs();
    size_t i = 0;
    for (; i < args.size(); ++i) {
        // A lone "-" is an operand and "--" ends the options; either one ends this scan.
        if (args[i] == "--" || args[i].size() < 2 || args[i][0] != '-') {
            break;
        }
        // The value goes along with its option, or it would be taken for the command word. When it
        // is missing at the end of the line, the option goes on alone to parseOptions.
        if (takesSeparateValue(args[i], globals) && i + 1 < args.size()) {
            invocation.args.push_back(args[i]);
            ++i;
        }
        invocation.args.push_back(args[i]);
    }
    // After "--" no word is taken for a command, so command stays null.
    if (i < args.size() && args[i] != "--") {
        std::string word = args[i++];
        if (word == kHelpWord) {
            invocation.helpWord = true;
            if (i < args.size()) {
                word = args[i++];
            } else {
                word.clear();
            }
        }
        std::string actions = word.empty() ? "" : actionList(word);
        // Group help for "dialer --help" and for "help dialer" with nothing after it. "dialer"
        // alone has no helpWord and fails below for want of an action; "help dialer stop" goes on
        // to that command's help.
        if (!actions.empty() && (i < args.size() ? isHelpOption(args[i]) : invocation.helpWord)) {
            invocation.group = word;
            return invocation;
        }
        if (!actions.empty()) {
            std::string action = i < args.size() ? args[i++] : "";
            if (findCommand(word + " " + action) == nullptr) {
                throw UsageError(action.empty()
                                     ? "'" + word + "' needs its action: " + actions
                                     : "unknown " + word + " command '" + action + "' (expected " + actions + ")");
            }
            word += " " + action;
        }
        if (!word.empty()) {
            invocation.command = findCommand(word);
            if (invocation.command == nullptr) {
                throw UsageError("unknown command '" + word + "' (see 'qxlte --help')");
            }
        }
    }
    // What follows the command words joins the global options from before them, in order and with
    // any "--" kept, for one parse in run.
    invocation.args.insert(invocation.args.end(), args.begin() + static_cast<long>(i), args.end());
    return invocation;
}

int run(const std::vector<std::string> &args)
{
    // Tried before splitCommand and only for an option that stands alone; beside other arguments
    // it goes to the ordinary parse.
    for (const GeneratedText &generated : kGeneratedTexts) {
        if (args.size() == 1 && args[0] == generated.option) {
            print(generated.text());
            return kExitOk;
        }
    }
    Invocation invocation = splitCommand(args);
    if (!invocation.group.empty()) {
        print(groupHelp(invocation.group));
        return kExitOk;
    }
    std::string context = invocation.command != nullptr ? std::string("qxlte ") + invocation.command->name : "qxlte";
    ParsedOptions parsed = parseOptions(invocation.args, withCommandSpecs(invocation.command), context);
    // Help comes before the version, the operand count and readGlobalOptions, so "--help" works
    // beside surplus operands too.
    if (parsed.has("help") || invocation.helpWord) {
        print(invocation.command != nullptr ? commandHelp(*invocation.command) : mainHelp());
        return kExitOk;
    }
    if (parsed.has("version")) {
        print(versionText());
        return kExitOk;
    }
    // No command and no request for help: the text goes to standard error with the usage status,
    // so a script reading standard output gets none of it.
    if (invocation.command == nullptr) {
        (void)std::fputs(mainHelp().c_str(), stderr);
        return kExitUsage;
    }
    Context runContext{readGlobalOptions(parsed), Style(), invocation.command};
    // With maxOperands 1 and the operands a and b, index 1 names b, the first one too many.
    if (parsed.operands().size() > invocation.command->maxOperands) {
        throw UsageError("unexpected argument '" + parsed.operands()[invocation.command->maxOperands] + "' (see '" +
                         context + " --help')");
    }
    // The style depends on the color mode just read, so the context starts with a plain one.
    runContext.style = Style::forStdout(runContext.global.color);
    installLogSink(runContext.global.logThreshold);
    return invocation.command->run(runContext, parsed);
}

// After whatever the command printed, so that the error comes last.
void reportError(const std::string &text)
{
    (void)std::fflush(stdout);
    (void)std::fprintf(stderr, "qxlte: %s\n", printable(text, kShownLineBytes).c_str());
}

} // namespace
} // namespace qx::cli

int main(int argc, char **argv)
{
    // Called ahead of run, so that it is in place before anything is printed.
    qx::cli::watchStandardOutput();
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = qx::cli::kExitFailed;
    try {
        status = qx::cli::run(args);
    } catch (const qx::cli::UsageError &error) {
        qx::cli::reportError(error.what());
        status = qx::cli::kExitUsage;
    } catch (const qx::cli::Failure &error) {
        qx::cli::reportError(error.what());
        status = qx::cli::kExitFailed;
    } catch (const std::exception &error) {
        qx::cli::reportError(std::string("internal error: ") + error.what());
        status = qx::cli::kExitFailed;
    }
    return qx::cli::checkOutputAtExit(status);
}
