// Help for every command, the version, colour only where it belongs, and the
// modem inquiry's three answers.
#include <gtest/gtest.h>

#include "qxlteProcess.h"

namespace qxltetest {
namespace {

const char *const kCommands[] = {"demo", "apply", "show", "monitor", "modem", "dialer stop", "requests"};

std::vector<std::string> Words(const std::string &command)
{
    std::vector<std::string> words;
    size_t space = command.find(' ');
    words.push_back(command.substr(0, space));
    if (space != std::string::npos) {
        words.push_back(command.substr(space + 1));
    }
    return words;
}

TEST(QxlteUsage, EveryCommandHasHelpThatNamesIt)
{
    Qxlte qxlte;
    Outcome main = qxlte.Run({"--help"});
    ASSERT_EQ(main.status, 0);
    for (const char *command : kCommands) {
        EXPECT_NE(main.out.find(std::string("  ") + command + "  "), std::string::npos) << main.out;
        std::vector<std::string> args = Words(command);
        args.push_back("--help");
        Outcome help = qxlte.Run(args);
        EXPECT_EQ(help.status, 0) << Describe(args, help);
        EXPECT_EQ(help.out.rfind(std::string("Usage: qxlte ") + command, 0), 0u) << help.out;
        Outcome viaHelpWord = qxlte.Run([&] {
            std::vector<std::string> words = Words(command);
            words.insert(words.begin(), "help");
            return words;
        }());
        EXPECT_EQ(viaHelpWord.out, help.out);
    }
    Outcome none = qxlte.Run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, main.out);
}

TEST(QxlteUsage, VersionNamesTheProgram)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.Run({"--version"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("qxlte ", 0), 0u) << outcome.out;
}

TEST(QxlteUsage, ColourOnlyWhenAskedAndNeverWithNoColor)
{
    Qxlte qxlte;
    const std::string escape = "\033[";
    EXPECT_EQ(qxlte.Run({"show"}).out.find(escape), std::string::npos) << "not a terminal: no colour";
    EXPECT_NE(qxlte.Run({"--color", "always", "show"}).out.find(escape), std::string::npos);
    EXPECT_EQ(qxlte.Run({"--color", "always", "show"}, "", {{"NO_COLOR", "1"}}).out.find(escape), std::string::npos);
}

TEST(QxlteUsage, ModemAnswersAllThreeQuestions)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.Run({"modem"});
    ASSERT_EQ(outcome.status, 0) << Describe({"modem"}, outcome);
    for (const char *operation :
         {"QXCtrl_LteGetGobiNetMode", "QXCtrl_LteModuleCheckIsTM22", "QXCtrl_LteModuleGetTugeEsimSwitch"}) {
        EXPECT_NE(outcome.out.find(operation), std::string::npos) << outcome.out;
    }
    // Nothing in this process activated a configuration.
    EXPECT_NE(outcome.out.find("off (module memory, off at load)"), std::string::npos) << outcome.out;
}

} // namespace
} // namespace qxltetest
