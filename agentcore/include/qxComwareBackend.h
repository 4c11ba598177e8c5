// A device behind the agent core's Comware channel (quorvexComwareNetconf.h):
// what a backend implements and how it is put in place. For backends only
// (C++); the module and agents see the channel's C functions alone.
//
// The channel holds one backend at a time and calls it under its lock, one
// call at a time. Without an installed backend it makes the default one on
// first use; without a default, lookups answer 0 and requests -19 (ENODEV),
// and the log says once that no device is set up.
#ifndef QX_COMWARE_BACKEND_H
#define QX_COMWARE_BACKEND_H

#ifdef __cplusplus
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "quorvexComwareChannel.h"
#include "quorvexComwareNetconf.h"
#include "quorvexPlatformDefs.h"

namespace qx::agent {

// What the device made of a call: the channel counts requests and lookups
// by it (quorvexComwareChannel.h).
enum class ComwareOutcome {
    Answered,   // a usable answer; a negative send result is then a refusal
    Refused,    // the device answered with a refusal (an rpc-error)
    Unanswered, // no usable answer: time-out, lost session, framing error, wrong message-id, no device
};

// What a backend knows of a call beyond its result, for the channel's record
// (quorvexComwareChannel.h). The texts view the backend's own memory and
// stay valid until its next call.
struct ComwareCallDetail {
    ComwareOutcome outcome = ComwareOutcome::Answered;
    // Why a call was unanswered, or a lookup not answered (a refused lookup:
    // QX_COMWARE_CAUSE_REFUSED); QX_COMWARE_CAUSE_NONE when answered.
    QX_COMWARE_CALL_CAUSE_E cause = QX_COMWARE_CAUSE_NONE;
    // The deciding rpc-error of a refusal (of a request or a lookup).
    std::string_view errorTag;
    std::string_view errorMessage;
    std::string_view errorPath;
};

// One lookup's answer and what came of it.
struct ComwareLookupResult {
    uint32_t ifIndex = 0; // 0: the device has none (when answered)
    ComwareCallDetail detail;
};

// One request's result and what came of it.
struct ComwareSendResult {
    QX_ERR_T result = 0; // negative: a failure
    ComwareCallDetail detail;
};

class ComwareBackend {
  public:
    virtual ~ComwareBackend() = default;

    // The interface's ifIndex by Comware name.
    virtual ComwareLookupResult lookupIfIndex(const char *ifName) = 0;
    // One whole rpc, answered synchronously.
    virtual ComwareSendResult send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                                   QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) = 0;
    // Releases the connection; a later call may open it again.
    virtual void close() = 0;
    // The device's answer to a get with SubtreeFilter (the content of its
    // filter element): the rpc-reply text, a data element in it. Nullopt with
    // the reason in Problem when the device cannot be read this way, refused
    // the get or answered it without data. Not one of the channel's calls:
    // neither counted nor recorded, and it starts no hold-off.
    virtual std::optional<std::string> getData(std::string_view subtreeFilter, std::string &problem)
    {
        (void)subtreeFilter;
        problem = "the device cannot be read this way";
        return std::nullopt;
    }
    // A tag that the library which made the backend recognises its own by
    // (the address of an object of its own); null: none.
    virtual const void *ownerTag() const
    {
        return nullptr;
    }
};

using ComwareBackendFactory = std::unique_ptr<ComwareBackend> (*)();

// Puts Backend behind the channel, closing the one before, with its hold-off
// period (quorvexComwareChannel.h; zero: none); null leaves the channel to
// make its default on next use.
// OperationBound bounds each operation a tool begins on it
// (QX_ComwareChannelBeginOperation); zero: none.
QX_EXPORT void installComwareBackend(std::unique_ptr<ComwareBackend> backend,
                                     std::chrono::milliseconds holdOff = std::chrono::milliseconds(0),
                                     std::chrono::milliseconds operationBound = std::chrono::milliseconds(0));

// Set by QX_ComwareChannelCancel: a backend's waits end at once.
QX_EXPORT bool comwareCallCancelled();
// The end of the operation a tool set (QX_ComwareChannelSetDeadline); a
// backend's waits end there at the latest. Nullopt when none is set.
QX_EXPORT std::optional<std::chrono::steady_clock::time_point> comwareOperationDeadline();

// An operation of the tool begins with Bound (zero: none) as its deadline
// (QX_ComwareChannelBeginOperation). With KeepToolsDeadline, a deadline the
// tool set itself (QX_ComwareChannelSetDeadline) stays instead.
QX_EXPORT void beginComwareOperation(std::chrono::milliseconds bound, bool keepToolsDeadline);

// What the channel makes when it has no backend; null: no device.
QX_EXPORT void setDefaultComwareBackend(ComwareBackendFactory factory);

// Runs Use on the backend behind the channel (the default made now if there
// is none) under the channel's lock: a backend's owner reaches its own object
// this way, serialized with the channel's calls. Use must not call the channel.
QX_EXPORT void withComwareBackend(const std::function<void(ComwareBackend &backend)> &use);

// getData of the backend behind the channel, under the channel's lock.
inline std::optional<std::string> getComwareData(std::string_view subtreeFilter, std::string &problem)
{
    std::optional<std::string> data;
    withComwareBackend([&](ComwareBackend &backend) { data = backend.getData(subtreeFilter, problem); });
    return data;
}

// A backend's set-up refused: Reason into the caller's ErrText (cut to fit,
// always terminated; nothing when it is null or empty), Code returned.
inline QX_ERR_T refuseSetUp(QX_ERR_T code, std::string_view reason, char *errText, size_t errTextSize)
{
    if (errText != nullptr && errTextSize > 0) {
        size_t length = std::min(reason.size(), errTextSize - 1);
        std::memcpy(errText, reason.data(), length);
        errText[length] = '\0';
    }
    return code;
}

} // namespace qx::agent
#endif

#endif
