/*
 * Turns reply text into an RpcReply, finds a request's message-id, and reduces a reply to one
 * result code. A reply goes through the push parser, which drives a ReplyEvents handler that fills
 * the caller's RpcReply; a ReplyReader carries both from one read to the next. A request is
 * scanned by hand instead, and only up to the end of its root's opening tag, so nothing after that
 * tag is checked.
 */
#include "qxNetconf/ReplyReading.h"

#include <cerrno>
#include <utility>

#include "ReplyEvents.h"
#include "qxNetconf/ErrorTags.h"
#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

// The root element's opening tag, read without building a document: the
// request is sent as it is, and only its message-id is wanted.
struct OpeningTag {
    // Both views point into the scanned text and last no longer than it; messageId is a decoded
    // copy and may outlive it.
    std::string_view localName;
    std::string_view ns; // of the element's own prefix, declared on the tag
    std::optional<std::string> messageId;
};

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t skipSpace(std::string_view text, size_t at)
{
    while (at < text.size() && isXmlSpace(text[at])) {
        ++at;
    }
    return at;
}

// Past the XML declaration, comments and processing instructions before the root.
size_t rootStart(std::string_view text)
{
    size_t at = skipSpace(text, 0);
    for (;;) {
        // An empty close means neither opener stands here, so the root should begin at this point.
        // That may be the end of the text, which the caller must test before reading a character.
        std::string_view close = text.compare(at, 4, "<!--") == 0 ? "-->" : text.compare(at, 2, "<?") == 0 ? "?>" : "";
        if (close.empty()) {
            return at;
        }
        size_t end = text.find(close, at + 2);
        if (end == std::string_view::npos) {
            return std::string_view::npos;
        }
        at = skipSpace(text, end + close.size());
    }
}

// An attribute value with the predefined entities replaced; false for any
// other reference.
bool decodeValue(std::string_view raw, std::string &value)
{
    static constexpr std::pair<std::string_view, char> entities[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    value.clear();
    for (size_t at = 0; at < raw.size();) {
        if (raw[at] != '&') {
            value += raw[at++];
            continue;
        }
        bool known = false;
        for (const auto &[entity, c] : entities) {
            // Stepping past the whole entity keeps its result from being decoded again: &amp;lt;
            // gives & and then the plain characters lt;, so the value is &lt;.
            if (raw.compare(at, entity.size(), entity) == 0) {
                value += c;
                at += entity.size();
                known = true;
                break;
            }
        }
        if (!known) {
            return false;
        }
    }
    return true;
}

bool readOpeningTag(std::string_view text, OpeningTag &tag)
{
    size_t at = rootStart(text);
    if (at == std::string_view::npos || at >= text.size() || text[at] != '<') {
        return false;
    }
    size_t nameEnd = text.find_first_of(" \t\r\n/>", ++at);
    if (nameEnd == std::string_view::npos || nameEnd == at) {
        return false;
    }
    std::string_view name = text.substr(at, nameEnd - at);
    size_t colon = name.find(':');
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    tag.localName = colon == std::string_view::npos ? name : name.substr(colon + 1);
    bool nsDeclared = false;
    for (at = nameEnd;;) {
        at = skipSpace(text, at);
        if (at >= text.size()) {
            return false; // the tag never ends
        }
        if (text[at] == '>' || text.compare(at, 2, "/>") == 0) {
            // A root has no outer element to inherit a declaration from, so a tag that does not
            // declare its own prefix's namespace fails.
            return nsDeclared;
        }
        size_t equals = text.find('=', at);
        if (equals == std::string_view::npos) {
            return false;
        }
        std::string_view attribute = text.substr(at, equals - at);
        while (!attribute.empty() && isXmlSpace(attribute.back())) {
            attribute.remove_suffix(1);
        }
        size_t quote = skipSpace(text, equals + 1);
        if (quote >= text.size() || (text[quote] != '\'' && text[quote] != '"')) {
            return false;
        }
        size_t valueEnd = text.find(text[quote], quote + 1);
        if (valueEnd == std::string_view::npos) {
            return false;
        }
        std::string_view raw = text.substr(quote + 1, valueEnd - quote - 1);
        if (raw.find('<') != std::string_view::npos) {
            return false;
        }
        // For nc:rpc the prefix is nc, so the wanted name is xmlns:nc, 2 + 6 = 8 characters; an
        // unprefixed rpc needs plain xmlns. Declarations of other prefixes are passed over.
        bool declaresOwn = prefix.empty() ? attribute == "xmlns"
                                          : attribute.size() == prefix.size() + 6 &&
                                                attribute.compare(0, 6, "xmlns:") == 0 && attribute.substr(6) == prefix;
        if (declaresOwn) {
            if (nsDeclared) {
                return false;
            }
            tag.ns = raw;
            nsDeclared = true;
        } else if (attribute == "message-id") {
            std::string value;
            if (tag.messageId || !decodeValue(raw, value)) {
                return false;
            }
            tag.messageId = std::move(value);
        }
        at = valueEnd + 1;
        // Attributes need a blank between them, so a='1'b='2' fails here. A slash passes, and the
        // top of the loop takes it as the tag's end when '>' follows.
        if (at < text.size() && !isXmlSpace(text[at]) && text[at] != '>' && text[at] != '/') {
            return false;
        }
    }
}

} // namespace

bool operator==(const RpcError &left, const RpcError &right)
{
    return left.type == right.type && left.tag == right.tag && left.severity == right.severity &&
           left.path == right.path && left.message == right.message && left.info == right.info;
}

bool operator==(const RowAnswer &left, const RowAnswer &right)
{
    return left.rowFound == right.rowFound && left.leaf == right.leaf;
}

bool operator==(const RpcReply &left, const RpcReply &right)
{
    return left.kind == right.kind && left.messageId == right.messageId && left.errors == right.errors &&
           left.errorCount == right.errorCount && left.hasData == right.hasData && left.row == right.row &&
           left.problem == right.problem;
}

ReplyReader::ReplyReader() : events_(std::make_unique<ReplyEvents>()) {}

ReplyReader::~ReplyReader() = default;

void ReplyReader::read(std::string_view text, const RowQuery *query, RpcReply &reply)
{
    // begin must come before parse, which calls the handler as it goes; then either finish or fail
    // settles the reply, and excess memory is released last.
    events_->begin(query, reply);
    std::string error;
    if (parser_.parse(text, *events_, error)) {
        events_->finish();
    } else {
        events_->fail(error);
    }
    events_->releaseExcess();
}

void releaseExcess(RpcReply &reply, size_t maxKeptBytes)
{
    // Capacities are summed, not lengths, because a cleared string can still hold its memory.
    size_t kept = reply.problem.capacity();
    for (const RpcError &error : reply.errors) {
        for (const std::string *field :
             {&error.type, &error.tag, &error.severity, &error.path, &error.message, &error.info}) {
            kept += field->capacity();
        }
    }
    // A sum equal to the limit is kept. Past it, say 1200 against 1000, the reply loses its
    // contents too, so call this only once the answer has been used.
    if (kept > maxKeptBytes) {
        reply = RpcReply();
    }
}

RpcReply readRpcReply(std::string_view text, const RowQuery *query)
{
    RpcReply reply;
    ReplyReader().read(text, query, reply);
    return reply;
}

std::optional<std::string> requestMessageId(std::string_view request)
{
    OpeningTag tag;
    // The scan runs first because it fills tag. An empty message-id='' still counts as an id and
    // returns an empty string, distinct from nullopt.
    if (!readOpeningTag(request, tag) || tag.localName != "rpc" || tag.ns != kBaseNamespace || !tag.messageId) {
        return std::nullopt;
    }
    return tag.messageId;
}

int editResult(const RpcReply &reply)
{
    switch (reply.kind) {
    case ReplyKind::Ok: return 0;
    case ReplyKind::Errors:
        // The first entry that is not a warning decides: a warning followed by two errors gives
        // the result of the second entry. Warnings alone count as success.
        for (const RpcError &error : reply.errors) {
            if (!error.isWarning()) {
                return errorTagResult(error.tag);
            }
        }
        return 0;
    default: return -EPROTO;
    }
}

} // namespace qx::netconf
