// Help for every command, the version, colour only where it belongs, and the
// modem inquiry's three answers.
#include <gtest/gtest.h>

#include <map>

#include "qxlteProcess.h"

namespace qx::cli::test {
namespace {

// An entry of two words is a group and its action. The help tests walk this list, so a command
// added here is checked by them without further code.
const char *const kCommands[] = {"demo",  "apply",       "forget",      "show",    "monitor",
                                 "modem", "dialer list", "dialer stop", "requests"};

// Splits at the first space only: "dialer list" gives "dialer" and "list". For "show" find returns
// npos, and substr(0, npos) is then the whole word.
std::vector<std::string> splitWords(const std::string &command)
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
    Outcome main = qxlte.run({"--help"});
    ASSERT_EQ(main.status, 0);
    for (const char *command : kCommands) {
        // The two spaces on either side match the command's entry in the list, not a mention of
        // the word within a sentence.
        EXPECT_NE(main.out.find(std::string("  ") + command + "  "), std::string::npos) << main.out;
        std::vector<std::string> args = splitWords(command);
        args.push_back("--help");
        Outcome help = qxlte.run(args);
        EXPECT_EQ(help.status, 0) << describe(args, help);
        // rfind with position 0 can match only at the start, so this asks whether the output
        // begins with the usage line.
        EXPECT_EQ(help.out.rfind(std::string("Usage: qxlte ") + command, 0), 0u) << help.out;
        // Builds "help" followed by the command's words, such as help dialer list, whose text must
        // equal that of dialer list --help.
        Outcome viaHelpWord = qxlte.run([&] {
            std::vector<std::string> words = splitWords(command);
            words.insert(words.begin(), "help");
            return words;
        }());
        EXPECT_EQ(viaHelpWord.out, help.out);
    }
    // With no command the same help appears, but on standard error and with the usage status 2, so
    // a script does not take it for success.
    Outcome none = qxlte.run({});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, main.out);
}

// A group's word alone lists its actions, however help is asked for.
TEST(QxlteUsage, AGroupHasHelpThatListsItsActions)
{
    Qxlte qxlte;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"dialer", "--help"}, std::vector<std::string>{"dialer", "-h"},
          std::vector<std::string>{"help", "dialer"},
          std::vector<std::string>{"--state-dir", "/tmp", "dialer", "-h"}}) {
        Outcome help = qxlte.run(args);
        EXPECT_EQ(help.status, 0) << describe(args, help);
        EXPECT_EQ(help.out.rfind("Usage: qxlte dialer <action>", 0), 0u) << describe(args, help);
        for (const char *command : kCommands) {
            std::vector<std::string> words = splitWords(command);
            // Picks the group's own entries from the shared list, here list and stop; the group's
            // help shows them without the word "dialer".
            if (words.size() == 2 && words[0] == "dialer") {
                EXPECT_NE(help.out.find("  " + words[1] + "  "), std::string::npos) << describe(args, help);
            }
        }
    }
}

TEST(QxlteUsage, VersionNamesTheProgram)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"--version"});
    EXPECT_EQ(outcome.status, 0);
    // Only the program's name and the space after it are fixed, so a new version number does not
    // break the test.
    EXPECT_EQ(outcome.out.rfind("qxlte ", 0), 0u) << outcome.out;
}

TEST(QxlteUsage, ColourOnlyWhenAskedAndNeverWithNoColor)
{
    Qxlte qxlte;
    // The start of an ANSI control sequence: the escape character, octal 033, and a bracket.
    const std::string escape = "\033[";
    EXPECT_EQ(qxlte.run({"show"}).out.find(escape), std::string::npos) << "not a terminal: no colour";
    EXPECT_NE(qxlte.run({"--color", "always", "show"}).out.find(escape), std::string::npos);
    // NO_COLOR wins even over an explicit --color always.
    EXPECT_EQ(qxlte.run({"--color", "always", "show"}, "", {{"NO_COLOR", "1"}}).out.find(escape), std::string::npos);
}

// Every way of writing an option is read alike: value inline or separate,
// short options bundled or with their value attached, global options on
// either side of the command, and POSIXLY_CORRECT changes nothing.
struct OptionForm {
    const char *name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    // Chosen to show that the option took effect: the colour rows, for example, look for an escape
    // sequence, which captured output lacks unless colour is asked for.
    const char *expected; // in standard output
};

void PrintTo(const OptionForm &form, std::ostream *out)
{
    *out << form.name;
}

// In "-vi" the v takes no value, so i takes the next argument, while in "-iCellular1/0/0" the rest
// of the word is the value. The POSIXLY_CORRECT row matters because getopt then stops at the first
// word that is not an option, which would leave the --color after show unread. In the last row 5
// is given first and 9 second, and the request must carry 9.
const OptionForm kOptionForms[] = {
    {"GlobalAfterCommand", {"show", "--color", "always"}, {}, "\033["},
    {"GlobalInlineValue", {"--color=always", "show"}, {}, "\033["},
    {"PosixlyCorrect", {"show", "--color", "always"}, {{"POSIXLY_CORRECT", "1"}}, "\033["},
    {"ShortValueAttached", {"apply", "-iCellular1/0/0", "--store-only", "--disable"}, {}, "Cellular1/0/0: "},
    {"ShortValueInBundle", {"apply", "-vi", "Cellular1/0/0", "--store-only", "--disable"}, {}, "Cellular1/0/0: "},
    {"LongValueInline", {"apply", "--disable", "--interface=Cellular1/0/0", "--store-only"}, {}, "Cellular1/0/0: "},
    {"CommandOptionBeforeCommand", {"--readable", "requests"}, {}, "# "},
    {"RepeatedValueLastWins", {"requests", "--channel-index", "5", "--channel-index=9"}, {}, "<IfIndex>9</IfIndex>"},
};

class QxlteOptionForm : public ::testing::TestWithParam<OptionForm> {};

// The forms have to succeed as well as show their text, so a form that is refused with a message
// cannot pass.
TEST_P(QxlteOptionForm, IsReadAsWritten)
{
    const OptionForm &form = GetParam();
    Qxlte qxlte;
    Outcome outcome = qxlte.run(form.args, "", form.env);
    EXPECT_EQ(outcome.status, 0) << describe(form.args, outcome);
    EXPECT_NE(outcome.out.find(form.expected), std::string::npos) << describe(form.args, outcome);
}

INSTANTIATE_TEST_SUITE_P(Cases, QxlteOptionForm, ::testing::ValuesIn(kOptionForms),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(QxlteUsage, ModemAnswersAllThreeQuestions)
{
    Qxlte qxlte;
    Outcome outcome = qxlte.run({"modem"});
    ASSERT_EQ(outcome.status, 0) << describe({"modem"}, outcome);
    // One run has to report all three operations; a missing one is named by its absence from the
    // printed output.
    for (const char *operation :
         {"QXCtrl_LteGetGobiNetMode", "QXCtrl_LteModuleCheckIsTM22", "QXCtrl_LteModuleGetTugeEsimSwitch"}) {
        EXPECT_NE(outcome.out.find(operation), std::string::npos) << outcome.out;
    }
    // Nothing in this process activated a configuration.
    EXPECT_NE(outcome.out.find("off (module memory, off at load)"), std::string::npos) << outcome.out;
}

} // namespace
} // namespace qx::cli::test
