// What a router's message says, read without touching the session: an
// rpc-reply (ok, data or rpc-errors) or a notification. Pure, for tests and
// the fuzzer alike.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qxXml/PushParser.h"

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
inline constexpr size_t kMaxKeptRpcErrors = 16;

// One leaf of one row of a table in a get's data, as a lookup asks for it:
// below <data>, the first Path[0] element, in it the first Path[1], and so
// on, all in Ns; of its Row elements the first whose Key leaf reads KeyValue
// (or that has no Key leaf); that row's Leaf.
struct RowQuery {
    std::string_view ns;
    const std::string_view *path = nullptr;
    size_t pathLength = 0;
    std::string_view row;
    std::string_view key;
    std::string_view keyValue;
    std::string_view leaf;
};

struct RowAnswer {
    bool rowFound = false;
    std::optional<std::string> leaf; // the row's leaf text, trimmed, when the row has that leaf
};

struct RpcReply {
    ReplyKind kind = ReplyKind::Unreadable;
    std::optional<std::string> messageId;
    // The first kMaxKeptRpcErrors, and the first error (not warning) after them
    // when these are warnings only.
    std::vector<RpcError> errors;
    size_t errorCount = 0; // every rpc-error of the reply, kept or not
    bool hasData = false;  // a data element (the last one counts)
    RowAnswer row;         // what the query asked of that data element
    std::string problem;   // Unreadable: why
};

// Two readings that say the same (a kept reader's and a fresh one's must).
bool operator==(const RpcError &left, const RpcError &right);
bool operator==(const RowAnswer &left, const RowAnswer &right);
bool operator==(const RpcReply &left, const RpcReply &right);

// Reads one message; Query, when given, is answered from its data as the
// message is parsed (libxml2's SAX2 push parser, no document built).
RpcReply readRpcReply(std::string_view text, const RowQuery *query = nullptr);

class ReplyEvents;

// The same, keeping its parser and working memory from one message to the
// next (given back after a large one), and reading into a reply whose
// strings and errors keep theirs.
class ReplyReader {
  public:
    ReplyReader();
    ~ReplyReader();
    ReplyReader(const ReplyReader &) = delete;
    ReplyReader &operator=(const ReplyReader &) = delete;

    void read(std::string_view text, const RowQuery *query, RpcReply &reply);
    // Whether the parser is kept for the next message, for tests.
    bool keepsParser() const
    {
        return parser_.keepsParser();
    }

  private:
    xml::PushParser parser_;
    std::unique_ptr<ReplyEvents> events_;
};

// Gives Reply's memory back when its strings keep more than MaxKeptBytes: a
// reply kept from request to request must not hold a hostile router's
// megabyte for good.
void releaseExcess(RpcReply &reply, size_t maxKeptBytes);

// The message-id attribute of a request's rpc element, read from its opening
// tag alone (no document is built); nullopt when that tag is not an rpc in the
// base namespace declared on it, carries no message-id, or cannot be read
// (a reference other than the five predefined entities included).
std::optional<std::string> requestMessageId(std::string_view request);

// An edit's outcome: 0 for ok and for warnings only, the result of the first
// error's tag (ErrorTags.h), -EPROTO for a reply with neither (data or nothing).
int editResult(const RpcReply &reply);

} // namespace qx::netconf
