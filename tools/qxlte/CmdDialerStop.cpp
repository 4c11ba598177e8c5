// qxlte dialer stop: the single-PDN dialer processes ended.
#include "Command.h"
#include "Errors.h"
#include "LogSink.h"
#include "Terminal.h"
#include "qxCtrlLte.h"

namespace qxlte {
namespace {

// The module's notice for each dialer it found, followed by its command line.
constexpr char kFoundPrefix[] = "Find process cmdline:";

} // namespace

int runDialerStop(Context &context, const ParsedOptions & /*options*/)
{
    LogCapture capture;
    QX_ERR_T result = _QXCtrl_LteSinglePdnDisable();
    std::vector<std::string> found;
    for (const LogLine &line : capture.take()) {
        std::string message = logMessage(line.text);
        if (message.rfind(kFoundPrefix, 0) == 0) {
            found.push_back(message.substr(sizeof kFoundPrefix - 1));
        }
    }
    // A failed kill stops the scan at the dialer it could not end.
    size_t ended = result < 0 && !found.empty() ? found.size() - 1 : found.size();
    for (size_t i = 0; i < found.size(); ++i) {
        bool wasEnded = i < ended;
        print(std::string("  ") +
              context.style.paint(wasEnded ? "ended" : "not ended", wasEnded ? Color::Green : Color::Red) + "  " +
              printable(found[i]) + "\n");
    }
    std::string summary = "_QXCtrl_LteSinglePdnDisable returned " + resultName(result) + ": ended " +
                          std::to_string(ended) + " dialer process" + (ended == 1 ? "" : "es");
    if (result < 0) {
        throw Failure(summary);
    }
    print(summary + "\n");
    return kExitOk;
}

} // namespace qxlte
