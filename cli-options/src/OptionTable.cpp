/*
 * Turns an argument list into options, their values and operands by running getopt_long over a
 * table, and lays out help text from the same kind of table. parseOptions fills a ParsedOptions in
 * one pass and throws at the first bad option; the accessors then read that result by long name.
 * Text given for a number option stays a string until number() converts it, so a range error
 * surfaces there and not during the parse. The result keeps pointers to the table's rows, which
 * must outlive it.
 */
#include "qxCliOptions/OptionTable.h"

#include <getopt.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "qxCliOptions/UsageError.h"
#include "qxPosix/Decimal.h"

namespace qx::cli {
namespace {

// getopt_long's code for the long option at index I of the table; above
// every short option's character.
constexpr int kLongOptionBase = 256;

// Compares whole names, which is how parseOptions detects an abbreviation that getopt_long has
// accepted.
const OptionSpec *findLong(const std::vector<const OptionSpec *> &specs, const std::string &name)
{
    for (const OptionSpec *entry : specs) {
        if (name == entry->longName) {
            return entry;
        }
    }
    return nullptr;
}

const OptionSpec *findShort(const std::vector<const OptionSpec *> &specs, char name)
{
    for (const OptionSpec *entry : specs) {
        // A shortName of 0 marks a row without a short form, so it must not match even a name of
        // 0.
        if (entry->shortName != 0 && entry->shortName == name) {
            return entry;
        }
    }
    return nullptr;
}

std::string seeHelp(const std::string &context)
{
    return " (see '" + context + " --help')";
}

unsigned long parseNumber(const std::string &text, const std::string &optionName, unsigned long min, unsigned long max)
{
    std::string range = std::to_string(min) + " to " + std::to_string(max);
    std::optional<uint64_t> value = qx::posix::parseDecimal(text, max);
    // The upper bound is handed to parseDecimal, the lower one is checked here: with a range of 1
    // to 10, "0" is refused by the second test.
    if (!value || *value < min) {
        throw UsageError("--" + optionName + " must be a number from " + range + ", not '" + text + "'");
    }
    return static_cast<unsigned long>(*value);
}

} // namespace

bool ParsedOptions::has(const std::string &longName) const
{
    return values_.count(longName) != 0;
}

int ParsedOptions::count(const std::string &longName) const
{
    auto found = values_.find(longName);
    return found == values_.end() ? 0 : static_cast<int>(found->second.size());
}

std::string ParsedOptions::value(const std::string &longName, const std::string &fallback) const
{
    auto found = values_.find(longName);
    // back() needs a non-empty list; that holds because parseOptions creates an entry only by
    // pushing a value into it.
    return found == values_.end() ? fallback : found->second.back();
}

std::vector<std::string> ParsedOptions::values(const std::string &longName) const
{
    auto found = values_.find(longName);
    return found == values_.end() ? std::vector<std::string>() : found->second;
}

unsigned long ParsedOptions::number(const std::string &longName) const
{
    auto found = specs_.find(longName);
    // Asking for an option outside the command's table, or one without a maximum, is a programming
    // error, hence logic_error and not UsageError. The fallback below is returned without a range
    // check.
    if (found == specs_.end() || found->second->max == 0) {
        throw std::logic_error("--" + longName + " is no number option of this command");
    }
    const OptionSpec &entry = *found->second;
    return has(longName) ? parseNumber(value(longName), longName, entry.min, entry.max) : entry.fallback;
}

ParsedOptions parseOptions(const std::vector<std::string> &args, const std::vector<const OptionSpec *> &specs,
                           const std::string &context)
{
    ParsedOptions parsed;
    // '-': operands come back in place (no permutation, POSIXLY_CORRECT or
    // not); ':' tells a missing value from an unknown option.
    std::string shortOptions = "-:";
    std::vector<option> longOptions;
    longOptions.reserve(specs.size() + 1);
    for (size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec *entry = specs[i];
        parsed.specs_[entry->longName] = entry;
        int hasValue = entry->valueName != nullptr ? required_argument : no_argument;
        // With a null flag pointer getopt_long returns the last field, so the row at index 2 comes
        // back as 258, which no short option's character can equal.
        longOptions.push_back({entry->longName, hasValue, nullptr, kLongOptionBase + static_cast<int>(i)});
        // A value-taking 'i' followed by a flag 'v' makes the string "-:i:v".
        if (entry->shortName != 0) {
            shortOptions += entry->shortName;
            shortOptions += entry->valueName != nullptr ? ":" : "";
        }
    }
    // getopt_long finds the end of the table by this all-zero row.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    std::vector<std::string> words;
    words.reserve(args.size() + 1);
    words.push_back(context); // argv[0]: getopt_long prints nothing (opterr = 0)
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, so words must stay unchanged until the
    // operands are copied out at the end.
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (std::string &word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());

    // getopt keeps its settings and position in process-wide variables, so two parses must not run
    // at the same time.
    opterr = 0;
    optind = 0; // a full restart of getopt's scan
    for (;;) {
        // Where a long option stands: getopt_long never returns one from the
        // middle of a bundle, so it is the argument the scan is at.
        int at = optind == 0 ? 1 : optind;
        int found = -1;
        int code = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), &found);
        if (code == -1) {
            break;
        }
        if (code == 1) {
            parsed.operands_.emplace_back(optarg); // "-" alone is an operand: standard input
            continue;
        }
        bool failed = code == '?' || code == ':'; // unknown (or a value where none goes), or no value
        // A short option's character, kLongOptionBase + index for a long one,
        // 0 for a long name that is not in the table.
        int which = failed ? optopt : code;
        const OptionSpec *entry = nullptr;
        std::string shown;
        const std::string written = argv[static_cast<size_t>(at)];
        if (which == 0 || which >= kLongOptionBase) {
            // The name as written: an abbreviation getopt_long expanded is refused.
            std::string name = written.substr(2);
            // Without a '=' find gives npos, which erase would reject with an exception; capping
            // it at the size erases nothing instead.
            name.erase(std::min(name.find('='), name.size()));
            entry = findLong(specs, name);
            shown = "--" + name;
            // The name is in the table, so '?' here means a flag was written with a value, as in
            // "--verbose=1".
            if (entry != nullptr && code == '?') {
                throw OptionError("option '" + shown + "' takes no value" + seeHelp(context), written);
            }
        } else {
            entry = findShort(specs, static_cast<char>(which));
            shown = "-" + std::string(1, static_cast<char>(which));
            entry = code == '?' ? nullptr : entry;
        }
        // Must come before the missing-value check, which reads entry->valueName; an abbreviation
        // without its value is therefore reported as unknown.
        if (entry == nullptr) {
            throw OptionError("unknown option '" + shown + "'" + seeHelp(context), written);
        }
        if (code == ':') {
            throw OptionError("option '" + shown + "' needs a value (" + entry->valueName + ")" + seeHelp(context),
                              written);
        }
        // A flag stores an empty string per occurrence, so "-vv" leaves two entries for count() to
        // measure.
        parsed.values_[entry->longName].push_back(optarg != nullptr ? optarg : "");
    }
    for (int i = optind; i < argc; ++i) {
        parsed.operands_.emplace_back(argv[static_cast<size_t>(i)]); // after "--"
    }
    return parsed;
}

bool takesSeparateValue(const std::string &arg, const std::vector<const OptionSpec *> &specs)
{
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
        return false;
    }
    const OptionSpec *entry = nullptr;
    if (arg[1] == '-') {
        // "--name=value" already carries its value, so the next argument is not part of it.
        if (arg.find('=') != std::string::npos) {
            return false;
        }
        entry = findLong(specs, arg.substr(2));
    } else {
        entry = findShort(specs, arg.back());
    }
    return entry != nullptr && entry->valueName != nullptr;
}

std::string wrapWords(const std::string &text, size_t width, size_t hang, size_t firstLineUsed)
{
    std::string out;
    size_t used = firstLineUsed;
    size_t start = 0;
    bool lineHasWord = false;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        std::string word = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        start = space == std::string::npos ? text.size() : space + 1;
        // Runs of spaces yield empty words; skipping them collapses each run to one break.
        if (word.empty()) {
            continue;
        }
        // With width 10, hang 2 and 2 columns used, "aaa bbb ccc" reaches column 9 after "bbb";
        // "ccc" would need 13, so it starts a new line. A word longer than the width is not split,
        // and as the first on its line it causes no break.
        if (lineHasWord && used + 1 + word.size() > width) {
            out += "\n" + std::string(hang, ' ');
            used = hang;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += " ";
            ++used;
        }
        out += word;
        used += word.size();
        lineHasWord = true;
    }
    return out + "\n";
}

std::string formatOptionHelp(const std::vector<const OptionSpec *> &specs, size_t width)
{
    std::vector<std::string> names;
    size_t nameWidth = 0;
    for (const OptionSpec *entry : specs) {
        // Four spaces stand in for "-x, ", keeping the long names aligned.
        std::string name = entry->shortName != 0 ? std::string("-") + entry->shortName + ", " : "    ";
        name += std::string("--") + entry->longName;
        if (entry->valueName != nullptr) {
            name += std::string(" ") + entry->valueName;
        }
        nameWidth = std::max(nameWidth, name.size());
        names.push_back(name);
    }
    std::string text;
    for (size_t i = 0; i < specs.size(); ++i) {
        // The help column can be set only once the widest name is known, hence the second pass.
        // "-i, --interface NAME" is 20 wide, giving column 24; a 10-wide name gets 12 spaces of
        // padding to reach it.
        size_t column = 2 + nameWidth + 2;
        text += "  " + names[i] + std::string(nameWidth - names[i].size() + 2, ' ') +
                wrapWords(specs[i]->help, width, column, column);
    }
    return text;
}

} // namespace qx::cli
