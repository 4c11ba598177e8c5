#include "CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "Errors.h"

namespace qxlte {
namespace {

// Compares whole names, which is what makes an abbreviation unknown even after getopt_long has
// accepted it.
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
        // An option without a short form holds 0 here, and the first test keeps such entries from
        // matching a search for the character 0.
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

} // namespace

bool ParsedOptions::has(const std::string &longName) const
{
    return values_.count(longName) != 0;
}

int ParsedOptions::count(const std::string &longName) const
{
    auto found = values_.find(longName);
    // Every occurrence adds one element, an empty string for a flag, so "-vv" leaves two elements
    // under "verbose" and counts 2.
    return found == values_.end() ? 0 : static_cast<int>(found->second.size());
}

std::string ParsedOptions::value(const std::string &longName, const std::string &fallback) const
{
    auto found = values_.find(longName);
    // The list under a key that exists has at least one element, because the key is created by the
    // push that fills it; back() is thus valid, and the last occurrence wins.
    return found == values_.end() ? fallback : found->second.back();
}

ParsedOptions parseOptions(const std::vector<std::string> &args, const std::vector<const OptionSpec *> &specs,
                           const std::string &context)
{
    ParsedOptions parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            parsed.operands_.push_back(arg); // "-" alone is an operand: standard input
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        auto takeValue = [&](const OptionSpec *entry, const std::string &shown) {
            if (i + 1 >= args.size()) {
                throw UsageError("option '" + shown + "' needs a value (" + entry->valueName + ")" + seeHelp(context));
            }
            parsed.values_[entry->longName].push_back(args[++i]);
        };
        if (arg[1] == '-') {
            std::string name = arg.substr(2);
            std::string inlineValue;
            size_t equals = name.find('=');
            bool hasInlineValue = equals != std::string::npos;
            if (hasInlineValue) {
                inlineValue = name.substr(equals + 1);
                name.erase(equals);
            }
            const OptionSpec *entry = findLong(specs, name);
            if (entry == nullptr) {
                throw UsageError("unknown option '--" + name + "'" + seeHelp(context));
            }
            if (entry->valueName == nullptr) {
                if (hasInlineValue) {
                    throw UsageError("option '--" + name + "' takes no value" + seeHelp(context));
                }
                parsed.values_[entry->longName].emplace_back();
            } else if (hasInlineValue) {
                parsed.values_[entry->longName].push_back(inlineValue);
            } else {
                takeValue(entry, "--" + name);
            }
            continue;
        }
        // A bundle of short flags ("-vv"); a short option with a value ends it
        // and takes the rest of the bundle or the next argument.
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionSpec *entry = findShort(specs, arg[k]);
            if (entry == nullptr) {
                throw UsageError("unknown option '-" + std::string(1, arg[k]) + "'" + seeHelp(context));
            }
            if (entry->valueName == nullptr) {
                parsed.values_[entry->longName].emplace_back();
                continue;
            }
            if (k + 1 < arg.size()) {
                parsed.values_[entry->longName].push_back(arg.substr(k + 1));
            } else {
                takeValue(entry, "-" + std::string(1, arg[k]));
            }
            break;
        }
    }
    return parsed;
}

bool takesSeparateValue(const std::string &arg, const std::vector<const OptionSpec *> &specs)
{
    // "-" alone is an operand and "--" ends the options, so neither can be followed by a value of
    // its own.
    if (arg.size() < 2 || arg[0] != '-' || arg == "--") {
        return false;
    }
    const OptionSpec *entry = nullptr;
    if (arg[1] == '-') {
        if (arg.find('=') != std::string::npos) {
            return false;
        }
        entry = findLong(specs, arg.substr(2));
    } else {
        entry = findShort(specs, arg.back());
    }
    return entry != nullptr && entry->valueName != nullptr;
}

// Puts words on the line while they fit and breaks before one that does not. With width 80 and 75
// columns used, a 4-letter word ends at 80 and stays, while a 5-letter word would reach 81 and
// moves to the next line. Runs of spaces shrink to one.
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
        if (word.empty()) {
            continue;
        }
        // A line without a word never breaks, so a word longer than the width stands on its own
        // line uncut instead of producing an empty one.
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
        // Four spaces stand in for "-x, ", so the long names line up whether or not there is a
        // short one.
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
        // Two spaces of indent, the widest name and two of gap. With a widest name of 10 the help
        // starts after 14 columns; a name of 6 gets 6 spaces of padding, and 2 + 6 + 6 is 14
        // again.
        size_t column = 2 + nameWidth + 2;
        text += "  " + names[i] + std::string(nameWidth - names[i].size() + 2, ' ') +
                wrapWords(specs[i]->help, width, column, column);
    }
    return text;
}

unsigned long parseNumber(const std::string &text, const std::string &optionName, unsigned long min, unsigned long max)
{
    std::string range = std::to_string(min) + " to " + std::to_string(max);
    // Checked by hand because strtoul also takes leading blanks and signs: "-5" would wrap to a
    // huge value, and "" would read as 0.
    bool digitsOnly =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // strtoul sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // refuse a good number.
    errno = 0;
    unsigned long value = digitsOnly ? std::strtoul(text.c_str(), nullptr, 10) : 0;
    if (!digitsOnly || errno == ERANGE || value < min || value > max) {
        throw UsageError("--" + optionName + " must be a number from " + range + ", not '" + text + "'");
    }
    return value;
}

} // namespace qxlte
