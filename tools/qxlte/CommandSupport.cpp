/*
 * Rejects surplus operands and renders captured log lines as indented, coloured text, skipping
 * flex-log dumps and request confirmations.
 */
#include "CommandSupport.h"

#include "Errors.h"
#include "RequestView.h"
#include "quorvexLogTemplate.h"

namespace qxlte {
namespace {

// The agent core's dump line of an error statement begins so.
constexpr char kDumpMarker[] = "dump flexlog:";

struct LevelLabel {
    const char *label;
    uint32_t level;
    Color color;
};

constexpr LevelLabel kLevelLabels[] = {
    {"info", QX_LOG_LEVEL_INFO, Color::Dim},
    {"notice", QX_LOG_LEVEL_NOTICE, Color::Cyan},
    {"warning", QX_LOG_LEVEL_WARNING, Color::Yellow},
    {"error", QX_LOG_LEVEL_ERROR, Color::Red},
};

} // namespace

void expectOperands(const ParsedOptions &options, size_t most, const char *commandName)
{
    if (options.operands().size() > most) {
        // Index most is the first operand too many: with most 1 and three operands, the second one
        // is named.
        throw UsageError(std::string("unexpected argument '") + options.operands()[most] + "' (see 'qxlte " +
                         commandName + " --help')");
    }
}

std::string moduleSaid(const std::vector<LogLine> &lines, const Style &style, size_t indent)
{
    std::string text;
    for (const LogLine &line : lines) {
        std::string message = logMessage(line.text);
        // rfind from position 0 matches only at the start, so a message that merely contains the
        // marker further on is kept.
        if (message.rfind(kDumpMarker, 0) == 0 || isRequestConfirmation(message)) {
            continue;
        }
        // Stays "log", without a colour, for a level that has no row in kLevelLabels.
        const char *label = "log";
        Color color = Color::None;
        for (const LevelLabel &entry : kLevelLabels) {
            if (entry.level == line.level) {
                label = entry.label;
                color = entry.color;
            }
        }
        text += std::string(indent, ' ') + style.paint(std::string("module ") + label + ":", color) + " " +
                printable(message) + "\n";
    }
    return text;
}

} // namespace qxlte
