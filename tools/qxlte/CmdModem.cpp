// qxlte modem: what the module detects of the LTE driver and hardware.
#include "Command.h"
#include "Errors.h"
#include "Terminal.h"
#include "qxCtrlLte.h"

namespace qxlte {
namespace {

struct ModeName {
    QXCTRL_LTE_TYPE mode;
    const char *text;
};

constexpr ModeName kModeNames[] = {
    {QXCTRL_LTE_TYPE_SINGLE_PDN, "single-PDN"},
    {QXCTRL_LTE_TYPE_MULTI_PDN, "multi-PDN"},
    {QXCTRL_LTE_TYPE_NONE, "none (no GobiNet driver, or a mode it does not know)"},
};

std::string modeText(QXCTRL_LTE_TYPE mode)
{
    for (const ModeName &entry : kModeNames) {
        if (entry.mode == mode) {
            return entry.text;
        }
    }
    return "type " + std::to_string(static_cast<int>(mode));
}

} // namespace

int runModem(Context &context, const ParsedOptions & /*options*/)
{
    QXCTRL_LTE_TYPE mode = QXCtrl_LteGetGobiNetMode();
    BOOL tm22 = QXCtrl_LteModuleCheckIsTM22();
    BOOL esim = QXCtrl_LteModuleGetTugeEsimSwitch();

    Table table({"What", "Operation", "Answer"});
    table.addRow({"GobiNet PDN mode", "QXCtrl_LteGetGobiNetMode", modeText(mode)});
    table.addRow({"TM22 module", "QXCtrl_LteModuleCheckIsTM22",
                  tm22 == TRUE ? Cell("yes", Color::Green) : Cell("no (or lsusb could not run)")});
    table.addRow({"eSIM switch", "QXCtrl_LteModuleGetTugeEsimSwitch",
                  std::string(esim == TRUE ? "on" : "off") + " (module memory, off at load)"});
    print(table.render(context.style, 0));
    return kExitOk;
}

} // namespace qxlte
