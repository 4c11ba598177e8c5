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
//
// What keeps it fast without dropping a check: the boot state is checked
// once, at start-up, so a refused edit (which must leave the router equal to
// its twin, unchanged since the router last held together) and an input that
// ends in the boot state need no checks of their own; a final state already
// saved and reloaded is compared with the router reloaded then.
#include <unistd.h>

#include <libxml/xmlerror.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "fuzzCheck.h"
#include "qxComwareSim/Router.h"
#include "qxPosix/WholeFile.h"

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
// A router as booted, to tell an input that changed nothing.
std::unique_ptr<qx::sim::Router> g_bootRouter;

// Routers reloaded from states already saved, by the saved text. Saving and
// loading are functions of the state alone, so a state whose text is here
// round-trips exactly when it equals the router reloaded from that text:
// most inputs end in a state an earlier one reached. Bounded: emptied when full.
constexpr size_t kMaxRoundTrippedStates = 1024;
std::unordered_map<std::string, std::unique_ptr<qx::sim::Router>> g_reloadedByText;

void removeStateFile()
{
    (void)remove(g_statePath.c_str());
}

void checkConsistent(const qx::sim::Router &router)
{
    const std::string inconsistency = router.consistencyError();
    if (!inconsistency.empty()) {
        (void)fprintf(stderr, "inconsistent router: %s\n", inconsistency.c_str());
    }
    QX_FUZZ_CHECK(inconsistency.empty());
}

void checkLookupsMatchInterfaces(qx::sim::Router &router)
{
    for (const qx::sim::InterfaceInfo &info : router.interfaces()) {
        QX_FUZZ_CHECK(info.ifIndex != 0);
        QX_FUZZ_CHECK(router.lookupIfIndex(info.name) == info.ifIndex);
    }
}

// The saved state reloads into an equal router, and the reloaded router
// writes back the very text that was saved.
std::unique_ptr<qx::sim::Router> roundTrip(const qx::sim::Router &router, const std::string &json)
{
    std::string error;
    QX_FUZZ_CHECK(router.saveState(g_statePath, error));
    std::string saved;
    QX_FUZZ_CHECK(qx::posix::readWholeFile(g_statePath, saved).ok());
    QX_FUZZ_CHECK(saved == json);
    auto reloaded = std::make_unique<qx::sim::Router>();
    QX_FUZZ_CHECK(reloaded->loadState(g_statePath, error));
    QX_FUZZ_CHECK(reloaded->sameState(router));
    QX_FUZZ_CHECK(reloaded->stateJson() == saved);
    return reloaded;
}

void checkStateRoundTrip(const qx::sim::Router &router)
{
    std::string json = router.stateJson();
    if (auto known = g_reloadedByText.find(json); known != g_reloadedByText.end()) {
        QX_FUZZ_CHECK(known->second->sameState(router));
        return;
    }
    std::unique_ptr<qx::sim::Router> reloaded = roundTrip(router, json);
    if (g_reloadedByText.size() >= kMaxRoundTrippedStates) {
        g_reloadedByText.clear();
    }
    g_reloadedByText.emplace(std::move(json), std::move(reloaded));
}

void checkFinalState(qx::sim::Router &router)
{
    checkLookupsMatchInterfaces(router);
    checkStateRoundTrip(router);
}

void apply(qx::sim::Router &router, qx::sim::Router &twin, std::string_view piece)
{
    if (piece.empty()) {
        return;
    }
    const size_t handOver = handOverOf(static_cast<unsigned char>(piece[0]));
    const std::string_view request = piece.substr(1);

    bool mayHaveChanged = true;
    if (handOver < kHandOvers - 1) {
        const qx::sim::Result result = router.editConfig(request, kEditOps[handOver]);
        if (result.ok()) {
            QX_FUZZ_CHECK(twin.editConfig(request, kEditOps[handOver]).ok());
        } else {
            QX_FUZZ_CHECK(result.error.has_value());
            mayHaveChanged = false;
        }
    } else {
        QX_FUZZ_CHECK(router.handleRpc(request) == twin.handleRpc(request));
    }
    QX_FUZZ_CHECK(router.sameState(twin));
    if (mayHaveChanged) {
        checkConsistent(router);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    const char *dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_statePath = std::string(dir) + "/qxfuzz-router-" + std::to_string(getpid()) + ".json";
    (void)atexit(removeStateFile);
    g_bootRouter = std::make_unique<qx::sim::Router>();
    checkConsistent(*g_bootRouter);
    checkFinalState(*g_bootRouter);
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
    if (!router.sameState(*g_bootRouter)) {
        checkFinalState(router);
    }
    // libxml2 keeps the last parse error of the thread, strings and all, until
    // the next one: freed here, every input frees what it allocated, and
    // libFuzzer's leak check does not run an input again for nothing.
    xmlResetLastError();
    return 0;
}
