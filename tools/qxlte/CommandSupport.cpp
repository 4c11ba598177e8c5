#include "CommandSupport.h"

#include "Errors.h"
#include "RequestView.h"
#include "quorvexLogTemplate.h"

namespace qxlte {
namespace {

// The agent core's dump line of an error statement begins so.
constexpr char kDumpMarker[] = "dump flexlog:";

struct LevelLabel {
    uint32_t level;
    const char *label;
    Color color;
};

constexpr LevelLabel kLevelLabels[] = {
    {QX_LOG_LEVEL_INFO, "info", Color::Dim},
    {QX_LOG_LEVEL_NOTICE, "notice", Color::Cyan},
    {QX_LOG_LEVEL_WARNING, "warning", Color::Yellow},
    {QX_LOG_LEVEL_ERROR, "error", Color::Red},
};

} // namespace

void expectOperands(const ParsedOptions &options, size_t most, const char *commandName)
{
    if (options.operands().size() > most) {
        throw UsageError(std::string("unexpected argument '") + options.operands()[most] + "' (see 'qxlte " +
                         commandName + " --help')");
    }
}

std::string moduleSaid(const std::vector<LogLine> &lines, const Style &style, size_t indent)
{
    std::string text;
    for (const LogLine &line : lines) {
        std::string message = logMessage(line.text);
        if (message.rfind(kDumpMarker, 0) == 0 || isRequestConfirmation(message)) {
            continue;
        }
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
