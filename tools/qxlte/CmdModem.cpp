// qxlte modem: what the module detects of the LTE driver and hardware.
#include "Command.h"
#include "Errors.h"
#include "JsonOutput.h"
#include "Terminal.h"
#include "qxCtrlLte.h"

namespace qx::cli {
namespace {

// Asks the module for three facts about the LTE driver and hardware and prints them as a table or,
// with --json, as one object. The queries run before the output is chosen, so both forms report
// the same answers, and modeText words the PDN mode for either.
struct ModeName {
    QXCTRL_LTE_TYPE mode;
    const char *text;
    const char *word; // for --json
};

constexpr ModeName kModeNames[] = {
    {QXCTRL_LTE_TYPE_SINGLE_PDN, "single-PDN", "single-pdn"},
    {QXCTRL_LTE_TYPE_MULTI_PDN, "multi-PDN", "multi-pdn"},
    {QXCTRL_LTE_TYPE_NONE, "none (no GobiNet driver, or a mode it does not know)", "none"},
};

std::string modeText(QXCTRL_LTE_TYPE mode, bool word = false)
{
    for (const ModeName &entry : kModeNames) {
        if (entry.mode == mode) {
            return word ? entry.word : entry.text;
        }
    }
    // A mode without an entry is shown by its number, for example "type 7", in the table and in
    // JSON alike, so a --json reader must expect more than the words listed above.
    return "type " + std::to_string(static_cast<int>(mode));
}

void printModemJson(QXCTRL_LTE_TYPE mode, BOOL tm22, BOOL esim)
{
    JsonObject modem;
    // Each answer is compared with TRUE, so any other value is reported as false.
    modem.plain("gobiNetMode", modeText(mode, true)).flag("tm22", tm22 == TRUE).flag("esimSwitch", esim == TRUE);
    printJsonLine(modem);
}

} // namespace

int runModem(Context &context, const ParsedOptions &options)
{
    QXCTRL_LTE_TYPE mode = QXCtrl_LteGetGobiNetMode();
    BOOL tm22 = QXCtrl_LteModuleCheckIsTM22();
    BOOL esim = QXCtrl_LteModuleGetTugeEsimSwitch();
    if (options.has("json")) {
        printModemJson(mode, tm22, esim);
        return kExitOk;
    }

    Table table({"What", "Operation", "Answer"});
    table.addRow({"GobiNet PDN mode", "QXCtrl_LteGetGobiNetMode", modeText(mode)});
    table.addRow({"TM22 module", "QXCtrl_LteModuleCheckIsTM22",
                  tm22 == TRUE ? Cell("yes", Color::Green) : Cell("no (or lsusb could not run)")});
    table.addRow({"eSIM switch", "QXCtrl_LteModuleGetTugeEsimSwitch",
                  std::string(esim == TRUE ? "on" : "off") + " (module memory, off at load)"});
    print(table.render(context.style, 0));
    return kExitOk;
}

} // namespace qx::cli
