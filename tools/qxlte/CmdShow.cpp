// qxlte show: what is stored for each interface and the device's state.
#include "Command.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "LteConfView.h"
#include "SentRequests.h"
#include "StateDir.h"
#include "Terminal.h"

namespace qxlte {
namespace {

std::string compactJson(json_object *object)
{
    return json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED | JSON_C_TO_STRING_NOSLASHESCAPE);
}

// False when a stored file could not be read.
bool showStored(const InterfaceStore &store, const Style &style)
{
    std::vector<std::string> names = store.interfaces();
    print(style.paint("Stored configurations", Color::Bold) + "\n");
    if (names.empty()) {
        print("  none yet ('qxlte apply' stores one)\n");
    }
    bool allRead = true;
    for (const std::string &name : names) {
        print("  " + style.paint(name, Color::Bold) + "  " + store.fileOf(name) + "\n");
        try {
            JsonPtr layer3 = store.load(name);
            StoredConf stored = restoreConf(layer3.get());
            print("    object:    " + (layer3 ? compactJson(layer3.get()) : std::string("(gone)")) + "\n");
            print("    restores:  " +
                  (stored.conf ? describeConf(*stored.conf)
                               : "nothing (QXCtrl_LteJsonToConf returned " + resultName(stored.result) + ")") +
                  "\n");
        } catch (const Failure &failure) {
            print("    " + style.paint(failure.what(), Color::Red) + "\n");
            allRead = false;
        }
    }
    return allRead;
}

} // namespace

int runShow(Context &context, const ParsedOptions & /*options*/)
{
    StateDir stateDir(context.global.stateDir);
    InterfaceStore store(stateDir);
    bool allRead = showStored(store, context.style);

    std::unique_ptr<Device> device = Device::open(context.global.device, stateDir);
    print("\n" + context.style.paint("Device: " + device->description(), Color::Bold) + "\n");
    ChannelTally asked;
    print(device->renderState(context.style));
    StepTally tally = asked.sinceStart();
    if (!allRead) {
        throw Failure("a stored configuration could not be read (see above)");
    }
    if (tally.failed()) {
        throw Failure("the device could not be read: " + failureText(tally) + " (see above)");
    }
    return kExitOk;
}

} // namespace qxlte
