// What a router's message says, read without touching the session: an
// rpc-reply (ok, data or rpc-errors) or a notification. Pure, for tests and
// the fuzzer alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qxNetconf/Xml.h"

namespace qx::netconf {

// An rpc-error as the peer sent it; the tag stays text, as a router may send
// one outside ErrorTags.h.
struct RpcError {
    std::string type;
    std::string tag;
    std::string severity; // "error" or "warning"; an error without one counts as "error"
    std::string path;
    std::string message;
    // error-info as "name=text" per element, joined by ", " (its text alone
    // when it holds no element): what names the bad element or the holder.
    std::string info;

    bool isWarning() const
    {
        return severity == "warning";
    }
};

enum class ReplyKind {
    Ok,           // <ok/>
    Data,         // <data>, the answer to a get
    Errors,       // one or more rpc-error (warnings with <ok/> included)
    Empty,        // an rpc-reply with none of these
    Notification, // not a reply: an event the router sent of its own accord
    Unreadable,   // not well-formed, or neither rpc-reply nor notification
};

// rpc-errors kept from one reply: a router reports one or a few; a reply of
// thousands must not cost the agent memory for each. Past these, the first
// error that is not a warning is still kept, so that the result stays right.
inline constexpr size_t maxKeptRpcErrors = 16;

struct RpcReply {
    ReplyKind kind = ReplyKind::Unreadable;
    std::optional<std::string> messageId;
    // The first maxKeptRpcErrors, and the first error (not warning) after them
    // when these are warnings only.
    std::vector<RpcError> errors;
    size_t errorCount = 0; // every rpc-error of the reply, kept or not
    XmlDocPtr doc;
    const xmlNode *data = nullptr; // the data element inside doc, when the reply has one
    std::string problem;           // Unreadable: why
};

RpcReply readRpcReply(std::string_view text);

// The message-id attribute of a request's rpc element, read from its opening
// tag alone (no document is built); nullopt when that tag is not an rpc in the
// base namespace declared on it, carries no message-id, or cannot be read
// (a reference other than the five predefined entities included).
std::optional<std::string> requestMessageId(std::string_view request);

// An edit's outcome: 0 for ok and for warnings only, the result of the first
// error's tag (ErrorTags.h), -EPROTO for a reply with neither (data or nothing).
int editResult(const RpcReply &reply);

} // namespace qx::netconf
