/*
 * Turns the parse events of one message into an RpcReply, without building a document. begin()
 * sets the state up, the element and text events fill the reply, and finish() settles its kind.
 * Depth and state decide which handler sees an element: the root, a child of the reply, or
 * something inside an rpc-error or the data. Text is gathered by collectors, opened at an
 * element's start and closed at its end. The reply's error slots are reused between messages, so
 * slots from kept_ on may hold old content until finish() cuts them off.
 */
#include "ReplyEvents.h"

#include <iterator>

#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

constexpr std::string_view kMessageIdAttribute = "message-id";
constexpr std::string_view kNotWellFormed = "reply is not well-formed XML: ";
constexpr std::string_view kNotificationNamespace = "urn:ietf:params:xml:ns:netconf:notification:1.0";

// Depths below the root (1): its children, an rpc-error's fields, error-info's elements.
constexpr size_t kChildDepth = 2;
constexpr size_t kFieldDepth = 3;
constexpr size_t kInfoElementDepth = 4;

// The fields of an rpc-error, each from its first element of that name.
struct ErrorField {
    std::string_view name;
    std::string RpcError::*text;
};
constexpr ErrorField kErrorFields[] = {
    {"error-type", &RpcError::type}, {"error-tag", &RpcError::tag},         {"error-severity", &RpcError::severity},
    {"error-path", &RpcError::path}, {"error-message", &RpcError::message},
};
// Bit 5, just past bits 0 to 4 of the five fields above, so one mask tracks all six.
constexpr unsigned kInfoSeenBit = 1U << std::size(kErrorFields);

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes whitespace off both ends of Text's part from Start.
void trimFrom(std::string &text, size_t start)
{
    size_t begin = start;
    while (begin < text.size() && isSpace(text[begin])) {
        begin++;
    }
    size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) {
        end--;
    }
    // The tail goes first, because erasing the front would shift end.
    text.resize(end);
    text.erase(start, begin - start);
}

void giveBackIfLarge(std::string &text, size_t maxBytes)
{
    if (text.capacity() > maxBytes) {
        std::string().swap(text);
    }
}

} // namespace

void ReplyEvents::begin(const RowQuery *query, RpcReply &reply)
{
    // The reply's own fields are not cleared here but once the root is known, so that their memory
    // can be reused. Reply and query are held by pointer and must last until finish().
    reply_ = &reply;
    query_ = query;
    depth_ = 0;
    root_ = Root::None;
    kept_ = 0;
    failureKept_ = false;
    ok_ = false;
    error_ = nullptr;
    inInfo_ = false;
    inData_ = false;
    inRow_ = false;
    collecting_ = 0;
}

void ReplyEvents::releaseExcess()
{
    for (std::string *text : {&rootName_, &infoText_, &keyText_, &leafText_}) {
        giveBackIfLarge(*text, kMaxKeptScratchBytes);
    }
}

void ReplyEvents::collect(std::string &target, bool append)
{
    if (!append) {
        target.clear();
    }
    // The start offset limits the later trimming to this element's own part when appending. At
    // most two are open together: error-info with an element in it, or one leaf that is both key
    // and answer.
    if (collecting_ < kMaxCollectors) {
        collectors_[collecting_++] = {&target, target.size(), depth_};
    }
}

void ReplyEvents::characters(std::string_view text)
{
    for (size_t i = 0; i < collecting_; i++) {
        collectors_[i].target->append(text);
    }
}

void ReplyEvents::startElement(std::string_view name, std::string_view ns, const xml::Attributes &attributes)
{
    depth_++;
    if (depth_ == 1) {
        startRoot(name, ns, attributes);
    } else if (root_ != Root::Reply) {
        return;
    } else if (depth_ == kChildDepth) {
        startInReply(name, ns);
    } else if (error_ != nullptr) {
        startInError(name, ns);
    } else if (inData_) {
        startInData(name, ns);
    }
}

void ReplyEvents::startRoot(std::string_view name, std::string_view ns, const xml::Attributes &attributes)
{
    if (name == "notification" && ns == kNotificationNamespace) {
        root_ = Root::Notification;
        return;
    }
    if (name != "rpc-reply" || ns != kBaseNamespace) {
        root_ = Root::Other;
        rootName_.assign(name);
        return;
    }
    root_ = Root::Reply;
    RpcReply &reply = *reply_;
    // An existing string is kept to receive the new value; find() then decides whether it stays.
    if (!reply.messageId) {
        reply.messageId.emplace();
    }
    if (!attributes.find(kMessageIdAttribute, *reply.messageId)) {
        reply.messageId.reset();
    }
    reply.errorCount = 0;
    reply.hasData = false;
    reply.row = RowAnswer();
    reply.problem.clear();
}

void ReplyEvents::startInReply(std::string_view name, std::string_view ns)
{
    if (ns != kBaseNamespace) {
        return;
    }
    RpcReply &reply = *reply_;
    if (name == "rpc-error") {
        reply.errorCount++;
        // With 16 warnings kept and no failure yet, further errors share the 17th slot in turn: a
        // warning there is overwritten by the next, and the first real error stays.
        if (kept_ >= kMaxKeptRpcErrors && failureKept_) {
            return; // past the kept ones, only a first failure is still wanted
        }
        if (kept_ == reply.errors.size()) {
            reply.errors.emplace_back();
        }
        error_ = &reply.errors[kept_];
        for (const ErrorField &field : kErrorFields) {
            (error_->*field.text).clear();
        }
        error_->info.clear();
        fieldsSeen_ = 0;
    } else if (name == "ok") {
        ok_ = true;
    } else if (name == "data") {
        // The last data element counts.
        reply.hasData = true;
        reply.row = RowAnswer();
        inData_ = true;
        // Without a query this starts as true, which keeps the data handlers from touching the
        // null query_.
        queryDone_ = query_ == nullptr;
        pathMatched_ = 0;
    }
}

void ReplyEvents::startInError(std::string_view name, std::string_view ns)
{
    if (depth_ == kInfoElementDepth && inInfo_) {
        // Each element of error-info as "name=text".
        std::string &info = error_->info;
        // A session-id of 4711 gives "session-id=4711". Elements nested deeper get no entry of
        // their own, but their text joins this one.
        info += info.empty() ? "" : ", ";
        info += name;
        info += '=';
        collect(info, true);
        return;
    }
    if (depth_ != kFieldDepth || ns != kBaseNamespace) {
        return;
    }
    for (unsigned i = 0; i < std::size(kErrorFields); i++) {
        if (name == kErrorFields[i].name && (fieldsSeen_ & (1U << i)) == 0) {
            fieldsSeen_ |= 1U << i;
            collect(error_->*kErrorFields[i].text);
            return;
        }
    }
    if (name == "error-info" && (fieldsSeen_ & kInfoSeenBit) == 0) {
        fieldsSeen_ |= kInfoSeenBit;
        inInfo_ = true;
        collect(infoText_);
    }
}

void ReplyEvents::startInData(std::string_view name, std::string_view ns)
{
    if (queryDone_ || ns != query_->ns) {
        return;
    }
    const size_t pathLength = query_->pathLength;
    // With a path of 2 steps, these are expected at depths 3 and 4, rows at 5 and leaves at 6.
    const size_t rowDepth = kFieldDepth + pathLength;
    if (pathMatched_ < pathLength) {
        // The first element of each step's name below the step before.
        if (depth_ == kFieldDepth + pathMatched_ && name == query_->path[pathMatched_]) {
            pathMatched_++;
        }
    } else if (!inRow_) {
        if (depth_ == rowDepth && name == query_->row) {
            inRow_ = true;
            keySeen_ = false;
            leafSeen_ = false;
        }
    } else if (depth_ == rowDepth + 1) {
        // Two separate tests, not an either-or, so a query may ask for the key leaf itself.
        if (name == query_->key && !keySeen_) {
            keySeen_ = true;
            collect(keyText_);
        }
        if (name == query_->leaf && !leafSeen_) {
            leafSeen_ = true;
            collect(leafText_);
        }
    }
}

void ReplyEvents::endElement()
{
    // Closed before the handlers below run, since these compare and store the trimmed text. It
    // loops because two collectors can end with one element.
    while (collecting_ > 0 && collectors_[collecting_ - 1].depth == depth_) {
        const Collector &done = collectors_[--collecting_];
        trimFrom(*done.target, done.start);
    }
    if (root_ == Root::Reply && depth_ >= kChildDepth) {
        if (error_ != nullptr) {
            endInError();
        } else if (inData_) {
            endInData();
        }
    }
    depth_--;
}

void ReplyEvents::endInError()
{
    if (depth_ == kFieldDepth && inInfo_) {
        inInfo_ = false;
        if (error_->info.empty()) {
            error_->info = infoText_; // no element in it: its text
        }
    } else if (depth_ == kChildDepth) {
        endError();
    }
}

void ReplyEvents::endError()
{
    RpcError &error = *error_;
    error_ = nullptr;
    if (error.severity.empty()) {
        error.severity = "error";
    }
    // Judged at the end, when the severity is known. A slot that is not counted is free for the
    // next error.
    if (kept_ < kMaxKeptRpcErrors || !error.isWarning()) {
        kept_++;
        failureKept_ = failureKept_ || !error.isWarning();
    }
}

void ReplyEvents::endInData()
{
    if (depth_ == kChildDepth) {
        inData_ = false;
        return;
    }
    if (queryDone_) {
        return;
    }
    const size_t rowDepth = kFieldDepth + query_->pathLength;
    if (inRow_ && depth_ == rowDepth) {
        inRow_ = false;
        // A row whose key differs is left and the next one is tried; a row without a key leaf is
        // taken as it is.
        if (!keySeen_ || keyText_ == query_->keyValue) {
            reply_->row.rowFound = true;
            if (leafSeen_) {
                reply_->row.leaf = leafText_;
            }
            queryDone_ = true;
        }
    } else if (pathMatched_ > 0 && depth_ == kChildDepth + pathMatched_) {
        queryDone_ = true; // the first element of a step ended: that step has no other
    }
}

void ReplyEvents::fail(std::string_view reason)
{
    RpcReply &reply = *reply_;
    // Drops what was read so far, back to the default kind Unreadable. Reason must not point into
    // the reply, which is reset before the text is copied.
    reply = RpcReply();
    reply.problem.assign(kNotWellFormed);
    reply.problem += reason;
}

void ReplyEvents::finish()
{
    RpcReply &reply = *reply_;
    if (root_ == Root::None) {
        fail("no root element");
        return;
    }
    if (root_ == Root::Notification) {
        // For this root nothing was cleared at the start, so content from an earlier message goes
        // here.
        reply = RpcReply();
        reply.kind = ReplyKind::Notification;
        return;
    }
    if (root_ == Root::Other) {
        reply = RpcReply();
        reply.problem = "expected an rpc-reply, got <" + rootName_ + ">";
        return;
    }
    // Cuts slots left from an earlier message and a last warning past the limit.
    reply.errors.resize(kept_);
    // Errors win over ok, so warnings sent along with ok still read as Errors.
    if (kept_ > 0) {
        reply.kind = ReplyKind::Errors;
    } else if (ok_) {
        reply.kind = ReplyKind::Ok;
    } else if (reply.hasData) {
        reply.kind = ReplyKind::Data;
    } else {
        reply.kind = ReplyKind::Empty;
    }
}

} // namespace qx::netconf
