// qxlte apply: a configuration converted, compared with the stored one,
// stored in the interface's layer-3 object and applied to the device.
#include <cstring>

#include "Command.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "LteConfView.h"
#include "LteMessage.h"
#include "SentRequests.h"
#include "StateDir.h"

namespace qxlte {
namespace {

LteMessage messageFrom(const ParsedOptions &options)
{
    bool fromFlags = options.has("enable") || options.has("disable") || options.has("apn");
    const auto &operands = options.operands();
    if (!operands.empty()) {
        if (fromFlags) {
            throw UsageError("give either a message file or --enable/--disable/--apn, not both");
        }
        return LteMessage::decode(readMessageInput(operands[0]), operands[0] == "-" ? "standard input" : operands[0]);
    }
    if (options.has("enable") == options.has("disable")) {
        throw UsageError("say --enable or --disable, or give an encoded LteConf message (see 'qxlte apply --help')");
    }
    return LteMessage::singlePdn(options.has("enable"), options.value("apn"));
}

} // namespace

int runApply(Context &context, const ParsedOptions &options)
{
    std::string ifName = options.value("interface", QXCTRL_LTE_CHANNEL_IF_NAME);
    checkInterfaceName(ifName);
    LteMessage message = messageFrom(options);

    const Style &style = context.style;

    // Bad input is refused before anything in the state directory is touched.
    print(ifName + ": " + message.describe() + "\n");
    QXCTRL_LTE_CONF conf;
    std::memset(&conf, 0, sizeof conf);
    QX_ERR_T result = QXCtrl_LtePbToConf(message.get(), &conf);
    if (result < 0) {
        throw Failure("QXCtrl_LtePbToConf refused the configuration: " + resultName(result) + "; nothing stored");
    }
    print("  converted:  " + describeConf(conf) + "\n");

    StateDir stateDir(context.global.stateDir);
    stateDir.ensureWritable();
    // Held until the configuration is stored and applied: a parallel apply or
    // monitor tick sees either all of it or none.
    qx::posix::FileLock changing = stateDir.lockForChange();
    InterfaceStore store(stateDir);
    JsonPtr layer3 = store.load(ifName);
    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);

    StoredConf stored = restoreConf(layer3.get());
    QXCTRL_LTE_CONF inForce = confInForce(stored);
    BOOL same = QXCtrl_LteConfIsSame(&inForce, &conf);
    print("  stored:     " + (stored.conf ? describeConf(*stored.conf) : std::string("none")) + " -> " +
          style.paint(same == TRUE ? "unchanged" : "changed", same == TRUE ? Color::None : Color::Bold) + "\n");

    if (!layer3) {
        layer3.reset(json_object_new_object());
    }
    result = QXCtrl_LteConfToJson(&conf, layer3.get());
    if (result < 0) {
        throw Failure("QXCtrl_LteConfToJson failed: " + resultName(result) + "; nothing stored");
    }
    store.save(ifName, layer3.get());
    print("  saved:      " + store.fileOf(ifName) + "\n");

    std::unique_ptr<SentRequests> sent = device->watchRequests();
    sent->mark();
    BOOL applicable = _QXCtrl_LteConfCheck(ifName.c_str(), &conf);
    result = QXCtrl_LteEnableIpv4(ifName.c_str(), &conf);
    print("  device:     " + device->description() + "\n");
    print("  applied:    QXCtrl_LteEnableIpv4 returned " + resultName(result) + ", " + sent->countText() + "\n");
    if (applicable == FALSE) {
        print("  (the module applies single-PDN configurations to " QXCTRL_LTE_CHANNEL_IF_NAME " only)\n");
    } else if (result >= 0 && sent->count() == 0 && !device->hasLteInterfaces()) {
        print("  (the LTE interfaces do not exist yet: the module recorded the switch, and\n"
              "   'qxlte monitor' runs its event callback, which creates them and starts the service)\n");
    }
    print(sent->render(style, {context.fullRequestText(), 4}));
    if (result < 0) {
        throw Failure("QXCtrl_LteEnableIpv4 failed: " + resultName(result) + " (the configuration stays stored)");
    }
    return kExitOk;
}

} // namespace qxlte
