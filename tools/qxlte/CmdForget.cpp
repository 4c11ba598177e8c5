// qxlte forget: an interface's stored configuration removed from the state
// directory. The device is not asked; what was applied to it stays.
#include "Command.h"
#include "Errors.h"
#include "InterfaceStore.h"
#include "StateDir.h"
#include "Terminal.h"

namespace qx::cli {

int runForget(Context &context, const ParsedOptions &options)
{
    if (!options.has("interface")) {
        throw UsageError("say whose configuration goes: --interface NAME (see 'qxlte forget --help')");
    }
    std::string ifName = options.value("interface");
    checkInterfaceName(ifName);
    const StateDirOptions &where = context.global.stateDir;
    // Nothing is created for a removal: a directory that is not there holds nothing.
    if (!stateDirExists(where.path)) {
        throw Failure("nothing is stored for " + ifName + ": state directory " + where.path + " does not exist");
    }
    StateDir stateDir(where);
    // As apply: a parallel apply or monitor tick sees the file or its absence,
    // never a removal half-way through its own change.
    qx::posix::FileLock changing = stateDir.lockForChange();
    InterfaceStore store(stateDir);
    if (!store.remove(ifName)) {
        throw Failure("nothing is stored for " + ifName + " (no " + store.fileOf(ifName) + ")");
    }
    print(printable(ifName) + ": removed " + printable(store.fileOf(ifName), kShownLineBytes) +
          " (the device is left as it is)\n");
    return kExitOk;
}

} // namespace qx::cli
