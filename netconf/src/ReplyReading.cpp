/*
 * Turns the text of a NETCONF message into an RpcReply, and reads the message-id of an outgoing
 * request. A reply becomes an ElementTree, filled in place for plain XML or from a libxml2
 * document otherwise, and readTree draws the result from either, so both ways share one set of
 * rules. Tree and reply can be reused from message to message, so each reading must overwrite or
 * clear whatever the last one left. Requests take a separate path that scans only the opening tag.
 */
#include "qxNetconf/ReplyReading.h"

#include <cerrno>
#include <utility>

#include "qxNetconf/ErrorTags.h"
#include "qxNetconf/Xml.h"

namespace qx::netconf {
namespace {

using xml::ElementNode;
using xml::ElementTree;

constexpr std::string_view messageIdAttribute = "message-id";
constexpr std::string_view notificationNamespace = "urn:ietf:params:xml:ns:netconf:notification:1.0";

// The trimmed text of Parent's first child Name into Text (empty without one).
void childText(const ElementTree &tree, uint32_t parent, std::string_view name, std::string &text)
{
    uint32_t leaf = tree.childElement(parent, name, baseNamespace);
    if (leaf == ElementNode::none) {
        text.clear();
    } else {
        tree.trimmedText(leaf, text);
    }
}

// For bad-element holding DDR and session-id holding 7 the text is "bad-element=DDR,
// session-id=7".
void errorInfo(const ElementTree &tree, uint32_t parent, std::string &text)
{
    text.clear();
    uint32_t info = tree.childElement(parent, "error-info", baseNamespace);
    if (info == ElementNode::none) {
        return;
    }
    for (uint32_t child = tree.node(info).firstChild; child != ElementNode::none; child = tree.node(child).next) {
        if (!tree.node(child).element) {
            continue;
        }
        text += text.empty() ? "" : ", ";
        text += tree.node(child).name;
        text += '=';
        tree.appendTrimmedText(child, text);
    }
    // Each element adds at least its '=', so an empty text here means there was no element, and
    // the text of error-info itself is taken.
    if (text.empty()) {
        tree.trimmedText(info, text);
    }
}

// Into Error, whose strings keep their memory from an earlier reply.
void readRpcError(const ElementTree &tree, uint32_t node, RpcError &error)
{
    childText(tree, node, "error-type", error.type);
    childText(tree, node, "error-tag", error.tag);
    childText(tree, node, "error-severity", error.severity);
    // isWarning looks at this field, so an error without a severity counts as a failure.
    if (error.severity.empty()) {
        error.severity = "error";
    }
    childText(tree, node, "error-path", error.path);
    childText(tree, node, "error-message", error.message);
    errorInfo(tree, node, error.info);
}

bool isElement(const ElementTree &tree, uint32_t index, std::string_view name, std::string_view ns)
{
    const ElementNode &node = tree.node(index);
    return node.element && node.name == name && node.ns == ns;
}

// The first matching row settles the answer, even when it lacks the leaf: rowFound is then true
// and leaf empty. A path of length 0 makes the data element itself the table.
RowAnswer answerRowQuery(const ElementTree &tree, uint32_t data, const RowQuery &query)
{
    RowAnswer answer;
    uint32_t table = data;
    for (size_t step = 0; step < query.pathLength; step++) {
        table = tree.childElement(table, query.path[step], query.ns);
    }
    if (table == ElementNode::none) {
        return answer;
    }
    for (uint32_t row = tree.node(table).firstChild; row != ElementNode::none; row = tree.node(row).next) {
        if (!isElement(tree, row, query.row, query.ns)) {
            continue;
        }
        uint32_t key = tree.childElement(row, query.key, query.ns);
        // A row is passed over only when its key is there and differs; one without a key leaf
        // matches any KeyValue.
        if (key != ElementNode::none && !tree.trimmedTextIs(key, query.keyValue)) {
            continue;
        }
        answer.rowFound = true;
        uint32_t leaf = tree.childElement(row, query.leaf, query.ns);
        if (leaf != ElementNode::none) {
            // emplace makes the leaf present before its text is read, so an empty leaf gives an
            // empty string, which differs from a row without the leaf.
            tree.trimmedText(leaf, answer.leaf.emplace());
        }
        return answer;
    }
    return answer;
}

// The root element's opening tag, read without building a document: the
// request is sent as it is, and only its message-id is wanted.
struct OpeningTag {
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
        // An empty close means that neither opening matched, so the root starts here.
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
    // One pass from left to right, and replaced text is not looked at again: "&amp;lt;" gives
    // "&lt;", not '<'. A numeric reference such as "&#10;" matches no entry and fails.
    for (size_t at = 0; at < raw.size();) {
        if (raw[at] != '&') {
            value += raw[at++];
            continue;
        }
        bool known = false;
        for (const auto &[entity, c] : entities) {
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

// Walks the attributes from quote to quote, so a '>' inside a value does not end the tag. True
// only when the tag ends and declares the namespace of its own prefix; message-id may still be
// missing.
bool readOpeningTag(std::string_view text, OpeningTag &tag)
{
    size_t at = rootStart(text);
    if (at == std::string_view::npos || at >= text.size() || text[at] != '<') {
        return false;
    }
    size_t nameEnd = text.find_first_of(" \t\r\n/>", ++at);
    // Nothing between '<' and the delimiter means no name, as in a closing tag, where '/' follows
    // at once.
    if (nameEnd == std::string_view::npos || nameEnd == at) {
        return false;
    }
    std::string_view name = text.substr(at, nameEnd - at);
    size_t colon = name.find(':');
    // For nc:rpc the prefix is "nc" and the local name "rpc"; without a colon the prefix is empty
    // and the default xmlns is the one that counts.
    std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
    tag.localName = colon == std::string_view::npos ? name : name.substr(colon + 1);
    bool nsDeclared = false;
    for (at = nameEnd;;) {
        at = skipSpace(text, at);
        if (at >= text.size()) {
            return false; // the tag never ends
        }
        if (text[at] == '>' || text.compare(at, 2, "/>") == 0) {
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
        // XML allows no raw '<' in an attribute value, so the tag is not well-formed.
        if (raw.find('<') != std::string_view::npos) {
            return false;
        }
        // The 6 is the length of "xmlns:"; for the prefix nc only the eight characters "xmlns:nc"
        // match.
        bool declaresOwn = prefix.empty() ? attribute == "xmlns"
                                          : attribute.size() == prefix.size() + 6 &&
                                                attribute.compare(0, 6, "xmlns:") == 0 && attribute.substr(6) == prefix;
        if (declaresOwn) {
            // An attribute may stand only once in a tag. A second declaration is refused rather
            // than letting one of the two win, and so is a second message-id below.
            if (nsDeclared) {
                return false;
            }
            // Kept as written, without replacing entities: a namespace spelt with a reference does
            // not equal the base namespace later.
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
        // Attributes need space between them, so a='1'b='2' is refused. A text that ends here is
        // caught at the top of the loop.
        if (at < text.size() && !isXmlSpace(text[at]) && text[at] != '>' && text[at] != '/') {
            return false;
        }
    }
}

// Starts from a fresh reply, so nothing of an earlier message remains; its kind is Unreadable by
// default.
void unreadable(RpcReply &reply, std::string problem)
{
    reply = RpcReply();
    reply.problem = std::move(problem);
}

// What the tree of a well-formed message says, into Reply: its strings and
// kept errors reuse the memory of the reply read before.
void readTree(const ElementTree &tree, const RowQuery *query, RpcReply &reply)
{
    // Node 0 is read without a check, so the tree must not be empty.
    constexpr uint32_t root = 0;
    if (isElement(tree, root, "notification", notificationNamespace)) {
        reply = RpcReply();
        reply.kind = ReplyKind::Notification;
        return;
    }
    if (!isElement(tree, root, "rpc-reply", baseNamespace)) {
        unreadable(reply, "expected an rpc-reply, got <" + std::string(tree.node(root).name) + ">");
        return;
    }
    reply.messageId = tree.rootAttribute();
    // The fields are reset one by one instead of assigning a new RpcReply, which would give up the
    // memory of the errors. Old entries stay in errors until the resize below.
    reply.errorCount = 0;
    reply.hasData = false;
    reply.row = RowAnswer();
    reply.problem.clear();
    size_t kept = 0;
    bool ok = false;
    bool failureKept = false;
    uint32_t data = ElementNode::none;
    for (uint32_t child = tree.node(root).firstChild; child != ElementNode::none; child = tree.node(child).next) {
        if (isElement(tree, child, "rpc-error", baseNamespace)) {
            reply.errorCount++;
            // Past the limit, reading goes on only until one failure is kept, so errors never
            // holds more than 17 entries; errorCount still counts those skipped here.
            if (kept >= maxKeptRpcErrors && failureKept) {
                continue; // past the kept ones, only a first failure is still wanted
            }
            if (kept == reply.errors.size()) {
                reply.errors.emplace_back();
            }
            // The slot at kept is a candidate: a warning past the limit is read into it but not
            // counted, so the next error overwrites it. With 17 warnings, then three failures, the
            // 17th warning and the first failure both go to slot 16, kept ends at 17 and
            // errorCount at 20.
            RpcError &error = reply.errors[kept];
            readRpcError(tree, child, error);
            if (kept < maxKeptRpcErrors || !error.isWarning()) {
                kept++;
                failureKept = failureKept || !error.isWarning();
            }
        } else if (isElement(tree, child, "ok", baseNamespace)) {
            ok = true;
        } else if (isElement(tree, child, "data", baseNamespace)) {
            data = child;
        }
    }
    // Cuts off a candidate that was not counted, as well as entries left from an earlier, longer
    // reply.
    reply.errors.resize(kept);
    reply.hasData = data != ElementNode::none;
    // Asked only after the loop, so that the query sees the last data element, the one that
    // counts.
    if (reply.hasData && query != nullptr) {
        reply.row = answerRowQuery(tree, data, *query);
    }
    // Errors come first, so a reply with a warning and ok is of kind Errors, and editResult sorts
    // it out. The first rpc-error is always kept, so kept is 0 only when there was none.
    if (kept > 0) {
        reply.kind = ReplyKind::Errors;
    } else if (ok) {
        reply.kind = ReplyKind::Ok;
    } else if (reply.hasData) {
        reply.kind = ReplyKind::Data;
    } else {
        reply.kind = ReplyKind::Empty;
    }
}

// The document lives until this returns, so it is still there while readTree copies texts from the
// tree into Reply.
void readParsed(std::string_view text, const RowQuery *query, ElementTree &tree, RpcReply &reply)
{
    std::string error;
    XmlDocPtr doc = parseXml(text, error);
    if (!doc) {
        unreadable(reply, "reply is not well-formed XML: " + error);
        return;
    }
    tree.readDocument(xmlDocGetRootElement(doc.get()), messageIdAttribute);
    // readTree starts at node 0, so a document without a root element must stop here.
    if (tree.empty()) {
        unreadable(reply, "reply is not well-formed XML: no root element");
        return;
    }
    readTree(tree, query, reply);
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

// The problem text counts too: two unreadable replies with different reasons are not equal.
bool operator==(const RpcReply &left, const RpcReply &right)
{
    return left.kind == right.kind && left.messageId == right.messageId && left.errors == right.errors &&
           left.errorCount == right.errorCount && left.hasData == right.hasData && left.row == right.row &&
           left.problem == right.problem;
}

void ReplyReader::read(std::string_view text, const RowQuery *query, RpcReply &reply)
{
    // When the text is not plain, the same tree is filled again from the parsed document, so both
    // ways reuse its memory.
    if (tree_.readPlain(text, messageIdAttribute)) {
        readTree(tree_, query, reply);
    } else {
        readParsed(text, query, tree_, reply);
    }
    // Last, as readTree needs the tree; Reply holds its texts in strings of its own by now.
    tree_.releaseExcess();
}

// Adds up capacities, not sizes, as a cleared string still holds its memory. Above the limit the
// whole reply is replaced, its result included, so whatever is needed from it must be taken out
// first.
void releaseExcess(RpcReply &reply, size_t maxKeptBytes)
{
    size_t kept = reply.problem.capacity();
    for (const RpcError &error : reply.errors) {
        for (const std::string *field :
             {&error.type, &error.tag, &error.severity, &error.path, &error.message, &error.info}) {
            kept += field->capacity();
        }
    }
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

std::optional<RpcReply> readPlainRpcReply(std::string_view text, const RowQuery *query)
{
    ElementTree tree;
    // Only text outside the plain subset gives nullopt; a plain message with the wrong root
    // element gives a reply of kind Unreadable.
    if (!tree.readPlain(text, messageIdAttribute)) {
        return std::nullopt;
    }
    RpcReply reply;
    readTree(tree, query, reply);
    return reply;
}

RpcReply readParsedRpcReply(std::string_view text, const RowQuery *query)
{
    ElementTree tree;
    RpcReply reply;
    readParsed(text, query, tree, reply);
    return reply;
}

std::optional<std::string> requestMessageId(std::string_view request)
{
    OpeningTag tag;
    // readOpeningTag comes first, as the other tests look at what it filled in.
    if (!readOpeningTag(request, tag) || tag.localName != "rpc" || tag.ns != baseNamespace || !tag.messageId) {
        return std::nullopt;
    }
    return tag.messageId;
}

int editResult(const RpcReply &reply)
{
    switch (reply.kind) {
    case ReplyKind::Ok: return 0;
    case ReplyKind::Errors:
        // Warnings are passed over wherever they stand: a warning followed by data-exists gives
        // -17. With only warnings the loop runs out and the edit counts as done.
        for (const RpcError &error : reply.errors) {
            if (!error.isWarning()) {
                return errorTagResult(error.tag);
            }
        }
        return 0;
    // A notification or an unreadable message ends here too, so neither can pass for a successful
    // edit.
    default: return -EPROTO;
    }
}

} // namespace qx::netconf
