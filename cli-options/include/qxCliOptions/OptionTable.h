// Options of a command line: what an option is in a program's table of them,
// the parse of an argument list against the options one command accepts, and
// the help written from the table.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace qx::cli {

struct OptionSpec {        // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    const char *longName;  // "interface" for --interface
    char shortName;        // 'i' for -i, or 0
    const char *valueName; // "NAME" when the option takes a value, nullptr for a flag
    const char *help;      // one line for --help
    // A decimal number option when Max is not 0: its range, and its value
    // when it is not given.
    unsigned long min = 0;
    unsigned long max = 0;
    unsigned long fallback = 0;
    // For the program's own rules: the one variant of it (a kind of device,
    // say) that alone takes the option; 0: every variant.
    unsigned only = 0;
};

class ParsedOptions {
  public:
    bool has(const std::string &longName) const;
    // How often a flag was given (-vv counts 2).
    int count(const std::string &longName) const;
    // The last value given, or Fallback.
    std::string value(const std::string &longName, const std::string &fallback = {}) const;
    // Every value given, in order; none when the option was not given.
    std::vector<std::string> values(const std::string &longName) const;
    // The last value of a number option, or the table's fallback; UsageError
    // naming the option for text that is no number in its range.
    unsigned long number(const std::string &longName) const;
    const std::vector<std::string> &operands() const
    {
        return operands_;
    }

  private:
    friend ParsedOptions parseOptions(const std::vector<std::string> &, const std::vector<const OptionSpec *> &,
                                      const std::string &);
    std::map<std::string, const OptionSpec *> specs_;
    std::map<std::string, std::vector<std::string>> values_;
    std::vector<std::string> operands_;
};

// Parses Args with getopt_long against Specs: "--name=value", "--name value",
// "-x value", "-xvalue", bundles ("-vq"), "--" ends the options; everything
// else is an operand, in its place whatever POSIXLY_CORRECT says. Long names
// are taken whole only: an abbreviation is an unknown option. An unknown
// option, a missing value or a value where none goes throws OptionError
// naming Context ("qxlte apply").
ParsedOptions parseOptions(const std::vector<std::string> &args, const std::vector<const OptionSpec *> &specs,
                           const std::string &context);

// Whether Arg is an option of Specs that takes its value from the next
// argument ("--state-dir DIR"), so that a scan for the subcommand skips both.
bool takesSeparateValue(const std::string &arg, const std::vector<const OptionSpec *> &specs);

// "  -i, --interface NAME   the interface (default ...)" lines, aligned, each
// help text wrapped to Width columns under its own column.
std::string formatOptionHelp(const std::vector<const OptionSpec *> &specs, size_t width = 80);

// Text broken at spaces into lines of at most Width columns; the lines after
// the first begin with Hang spaces. Ends in a newline.
std::string wrapWords(const std::string &text, size_t width, size_t hang, size_t firstLineUsed);

} // namespace qx::cli
