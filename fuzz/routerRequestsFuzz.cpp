// Text as a series of requests to the simulated Comware router. The input is
// split at NUL bytes; the first byte of each piece picks how it is handed over
// (an edit-config with one of the edit operations, or a whole rpc), the rest
// is the request. A twin router gets every request the first one applied:
// after every request the model must hold together and equal the twin's (a
// refused request changed nothing, an applied one did the same to both);
// at the end the saved state must reload into an equal router. The state
// file lives on tmpfs (/dev/shm), so the round trip stays in memory. Seeds
// name the hand-over with a letter: m merge, r replace, c create, d delete,
// x remove, n none, R whole rpc.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzzCheck.h"
#include "qxComwareSim/Router.h"

namespace {

using qx::sim::EditOp;

constexpr size_t kMaxRequests = 16;

const EditOp kEditOps[] = {EditOp::Merge,  EditOp::Replace, EditOp::Create,
                           EditOp::Delete, EditOp::Remove,  EditOp::None};
constexpr size_t kHandOvers = sizeof(kEditOps) / sizeof(kEditOps[0]) + 1; // the last: a whole rpc
const char kHandOverLetters[kHandOvers + 1] = "mrcdxnR";

size_t handOverOf(unsigned char byte)
{
    for (size_t i = 0; i < kHandOvers; i++) {
        if (byte == static_cast<unsigned char>(kHandOverLetters[i])) {
            return i;
        }
    }
    return byte % kHandOvers;
}

// Where the state is saved and reloaded from, one file per fuzzing process.
std::string g_statePath;

void removeStateFile()
{
    (void)remove(g_statePath.c_str());
}

void checkLookupsMatchInterfaces(qx::sim::Router &router)
{
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        QX_FUZZ_CHECK(info.ifIndex != 0);
        QX_FUZZ_CHECK(router.lookupIfIndex(info.name) == info.ifIndex);
    }
}

void apply(qx::sim::Router &router, qx::sim::Router &twin, std::string_view piece)
{
    if (piece.empty()) {
        return;
    }
    const size_t handOver = handOverOf(static_cast<unsigned char>(piece[0]));
    const std::string_view request = piece.substr(1);

    if (handOver < kHandOvers - 1) {
        const qx::sim::Result result = router.editConfig(request, kEditOps[handOver]);
        if (result.ok()) {
            QX_FUZZ_CHECK(twin.editConfig(request, kEditOps[handOver]).ok());
        } else {
            QX_FUZZ_CHECK(result.error.has_value());
        }
    } else {
        QX_FUZZ_CHECK(router.handleRpc(request) == twin.handleRpc(request));
    }
    QX_FUZZ_CHECK(router.sameState(twin));
    const std::string inconsistency = router.consistencyError();
    if (!inconsistency.empty()) {
        fprintf(stderr, "inconsistent router: %s\n", inconsistency.c_str());
    }
    QX_FUZZ_CHECK(inconsistency.empty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_statePath = std::string(dir) + "/qxfuzz-router-" + std::to_string(getpid()) + ".json";
    (void)atexit(removeStateFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string_view input(reinterpret_cast<const char *>(Data), Size);
    qx::sim::Router router;
    qx::sim::Router twin;

    size_t start = 0;
    for (size_t n = 0; n < kMaxRequests && start <= input.size(); n++) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        apply(router, twin, input.substr(start, end - start));
        start = end + 1;
    }
    checkLookupsMatchInterfaces(router);

    std::string error;
    QX_FUZZ_CHECK(router.saveState(g_statePath, error));
    qx::sim::Router reloaded;
    QX_FUZZ_CHECK(reloaded.loadState(g_statePath, error));
    QX_FUZZ_CHECK(reloaded.sameState(router));
    QX_FUZZ_CHECK(reloaded.stateJson() == router.stateJson());
    return 0;
}
