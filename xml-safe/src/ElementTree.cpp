/*
 * Reads a message into one flat vector of nodes linked by index, then answers lookups and text
 * queries from it. Two producers fill the vector, a strict cursor over the raw text and a walk
 * over a libxml2 document, and both go through append() and close(), with open_ as the stack of
 * elements still being filled. A text the strict reader refuses leaves the tree empty, so a caller
 * can go on to readDocument(). Names and text are views into the caller's text or the libxml2
 * document, which must stay alive while the tree is used.
 */
#include "qxXml/ElementTree.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qx::xml {
namespace {

constexpr std::string_view xmlPrefix = "xml";
constexpr std::string_view xmlnsPrefix = "xmlns";

// Shared by the check (predefinedReference) and the replacement (appendDecoded), so what the
// reader accepts can also be decoded. No entry is a prefix of another, so their order does not
// matter.
constexpr std::array<std::pair<std::string_view, char>, 5> predefinedEntities = {
    {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}}};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Printable ASCII, tab, LF or CR, in byte arithmetic and without an early
// exit, so that the compiler checks many bytes at once.
bool allPlainBytes(std::string_view text)
{
    uint8_t bad = 0;
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        // The subtraction wraps, so one comparison tests both ends: 0x1f becomes 0xff and fails,
        // 0x7e becomes 0x5e and passes, 0x7f becomes 0x5f and fails, as does every byte from 0x80
        // up. The other terms let tab, LF and CR back in.
        bad |= static_cast<uint8_t>(static_cast<uint8_t>(byte - 0x20) > 0x5e) & static_cast<uint8_t>(byte != '\t') &
               static_cast<uint8_t>(byte != '\n') & static_cast<uint8_t>(byte != '\r');
    }
    return bad == 0;
}

// What a byte may be, looked up once per byte.
enum CharClass : uint8_t {
    // One bit per class, since a byte can be in several: a letter is also nameStart and nameChar,
    // while a digit is nameChar but not nameStart.
    letter = 1,
    digit = 2,
    nameStart = 4,    // of an XML name as the plain reader takes it
    nameChar = 8,     // after its first
    pathChar = 16,    // of a namespace URI after its scheme
    valueSpecial = 32 // in an attribute value: '<', a reference, or what normalization changes
};

constexpr std::array<uint8_t, 256> charClasses = [] {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 256; c++) {
        bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool isDigit = c >= '0' && c <= '9';
        uint8_t bits = 0;
        bits |= isLetter ? letter : 0;
        bits |= isDigit ? digit : 0;
        bits |= isLetter || c == '_' ? nameStart : 0;
        bits |= isLetter || c == '_' || isDigit || c == '-' || c == '.' ? nameChar : 0;
        bits |= isLetter || isDigit || c == ':' || c == '/' || c == '.' || c == '_' || c == '-' ? pathChar : 0;
        bits |= c == '<' || c == '&' || c == '\t' || c == '\n' || c == '\r' ? valueSpecial : 0;
        classes[static_cast<size_t>(c)] = bits;
    }
    return classes;
}();

bool is(char c, CharClass charClass)
{
    // char may be signed; without the cast a byte from 0x80 up would become a huge index outside
    // the table.
    return (charClasses[static_cast<uint8_t>(c)] & charClass) != 0;
}

bool isLetter(char c)
{
    return is(c, letter);
}

bool isDigit(char c)
{
    return is(c, digit);
}

bool isNameStart(char c)
{
    return is(c, nameStart);
}

bool isNameChar(char c)
{
    return is(c, nameChar);
}

// The length of the predefined reference at Text's start; 0 for anything else.
size_t predefinedReference(std::string_view text)
{
    for (const auto &[entity, c] : predefinedEntities) {
        (void)c;
        // compare() stops at the end of the text, so a cut-off reference such as "&am" is simply
        // unequal and nothing is read past the end.
        if (text.compare(0, entity.size(), entity) == 0) {
            return entity.size();
        }
    }
    return 0;
}

// A namespace URI libxml2 takes without a remark: an absolute URI of plain
// characters, with a well-formed authority when it has one.
bool isPlainNamespaceUri(std::string_view uri)
{
    // In "urn:ietf:params:xml:ns:netconf:base:1.0" the scheme ends at index 3 and, with no "//"
    // after it, only the character check at the end applies to the rest.
    size_t colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isLetter(uri[0])) {
        return false;
    }
    for (char c : uri.substr(0, colon)) {
        if (!isLetter(c) && !isDigit(c) && c != '+' && c != '.' && c != '-') {
            return false;
        }
    }
    std::string_view rest = uri.substr(colon + 1);
    if (rest.compare(0, 2, "//") == 0) {
        rest.remove_prefix(2);
        size_t hostEnd = std::min(rest.find_first_of(":/"), rest.size());
        if (hostEnd == 0 || !std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(hostEnd),
                                         [](char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '-'; })) {
            return false;
        }
        rest.remove_prefix(hostEnd);
        if (!rest.empty() && rest[0] == ':') {
            size_t portEnd = std::min(rest.find('/'), rest.size());
            if (portEnd == 1 ||
                !std::all_of(rest.begin() + 1, rest.begin() + static_cast<std::ptrdiff_t>(portEnd), isDigit)) {
                return false;
            }
            rest.remove_prefix(portEnd);
        }
    }
    // The namespace names reserved for the xml and xmlns prefixes are under this host, and binding
    // them has rules of its own, so any URI that mentions it is left to libxml2.
    return uri.find("www.w3.org") == std::string_view::npos && std::all_of(rest.begin(), rest.end(), [](char c) {
               return isLetter(c) || isDigit(c) || c == ':' || c == '/' || c == '.' || c == '_' || c == '-';
           });
}

// Text as XML reads it: CR LF and lone CR become LF, references replaced.
void appendDecoded(std::string_view raw, std::string &out)
{
    // "a&lt;b" followed by CR LF becomes "a<b" and one LF. Replaced characters are not read again,
    // so "&amp;lt;" gives "&lt;" and not "<".
    for (size_t at = 0; at < raw.size();) {
        char c = raw[at];
        if (c == '\r') {
            out += '\n';
            at += at + 1 < raw.size() && raw[at + 1] == '\n' ? 2 : 1;
        } else if (c == '&') {
            // The position moves here only when an entity matches, so Raw must hold no '&' that
            // does not start a predefined reference; otherwise the loop would not end. The reader
            // checks this before it sets encoded.
            std::string_view rest = raw.substr(at);
            for (const auto &[entity, replacement] : predefinedEntities) {
                if (rest.compare(0, entity.size(), entity) == 0) {
                    out += replacement;
                    at += entity.size();
                    break;
                }
            }
        } else {
            out += c;
            at++;
        }
    }
}

// An attribute value as XML normalizes it: line ends read, then each tab
// and line feed a space.
std::string decodedAttribute(std::string_view raw, bool encoded)
{
    // Without the flag the value has no reference, tab or line end, so the raw bytes are already
    // the normalized value.
    if (!encoded) {
        return std::string(raw);
    }
    std::string value;
    appendDecoded(raw, value);
    // Done after decoding, so that a CR LF, by now a single LF, becomes one space and not two.
    for (char &c : value) {
        if (c == '\t' || c == '\n') {
            c = ' ';
        }
    }
    return value;
}

} // namespace

// Reads one message into its tree, or says it is not plain.
class PlainReader {
  public:
    PlainReader(std::string_view text, ElementTree &tree) : text_(text), tree_(tree) {}

    bool read()
    {
        // Checked before anything else: the name and value scanners below rely on the text being
        // ASCII without other control characters.
        if (!allPlainBytes(text_)) {
            return false;
        }
        // The space after "<?xml" tells the declaration from a processing instruction whose name
        // merely starts that way; the latter falls through and is refused by the '?' test below. A
        // declaration after leading whitespace is refused there too.
        if (startsWith("<?xml") && text_.size() > 5 && isSpace(text_[5]) && !declaration()) {
            return false;
        }
        skipSpace();
        if (!next('<') || next('!', 1) || next('?', 1) || !startTag()) {
            return false;
        }
        // A self-closing root has already left open_ empty and skips the loop. Otherwise content()
        // takes one run of text and one tag per pass until the root's end tag empties the stack.
        while (!tree_.open_.empty()) {
            if (!content()) {
                return false;
            }
        }
        // Only whitespace may follow the root; a second root element or stray text makes the
        // message not plain.
        skipSpace();
        return at_ == text_.size();
    }

  private:
    // compare() throws for a start beyond the end, so at_ must never pass text_.size(); the code
    // that advances it checks the bytes first.
    bool startsWith(std::string_view prefix) const
    {
        return text_.compare(at_, prefix.size(), prefix) == 0;
    }

    // Returns whether it moved, for the places where XML requires whitespace and not just allows
    // it.
    bool skipSpace()
    {
        size_t from = at_;
        while (at_ < text_.size() && isSpace(text_[at_])) {
            at_++;
        }
        return at_ > from;
    }

    // The next byte is C (past the end is no byte).
    bool next(char c, size_t ahead = 0) const
    {
        return at_ + ahead < text_.size() && text_[at_ + ahead] == c;
    }

    // On a mismatch at_ stays where it was, so the caller can try another alternative at the same
    // place.
    bool literal(char c)
    {
        if (!next(c)) {
            return false;
        }
        at_++;
        return true;
    }

    bool literal(std::string_view word)
    {
        if (!startsWith(word)) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // A name, or prefix:local with both parts names.
    bool qualifiedName(std::string_view &qname)
    {
        size_t from = at_;
        while (at_ < text_.size() && (isNameChar(text_[at_]) || text_[at_] == ':')) {
            at_++;
        }
        qname = text_.substr(from, at_ - from);
        if (qname.empty() || qname.size() > ElementTree::maxPlainNameBytes || !isNameStart(qname[0])) {
            return false;
        }
        // The first character is already known to be a name start, so a leading colon is out.
        // "a:b" passes; "a:", "a:1" and "a:b:c" do not.
        size_t colon = qname.find(':');
        return colon == std::string_view::npos || (colon + 1 < qname.size() && isNameStart(qname[colon + 1]) &&
                                                   qname.find(':', colon + 1) == std::string_view::npos);
    }

    // A quoted attribute value: no '<', references only the predefined ones.
    bool quotedValue(std::string_view &value, bool &encoded)
    {
        if (at_ >= text_.size() || (text_[at_] != '\'' && text_[at_] != '"')) {
            return false;
        }
        char quote = text_[at_++];
        // Only the same quote character closes the value, so the other kind may stand inside it.
        size_t close = text_.find(quote, at_);
        if (close == std::string_view::npos) {
            return false;
        }
        value = text_.substr(at_, close - at_);
        at_ = close + 1;
        encoded = false;
        for (size_t i = 0; i < value.size(); i++) {
            char c = value[i];
            if (!is(c, valueSpecial)) {
                continue;
            }
            if (c == '<') {
                return false;
            }
            if (c == '&') {
                size_t length = predefinedReference(value.substr(i));
                if (length == 0) {
                    return false;
                }
                // The loop's own increment adds the last step: for "&lt;" the length is 4, so i
                // moves by 3 here and by 1 there.
                i += length - 1;
                encoded = true;
            } else if (c == '\t' || c == '\n' || c == '\r') {
                encoded = true;
            }
        }
        return true;
    }

    bool equalsSign()
    {
        skipSpace();
        if (!literal('=')) {
            return false;
        }
        skipSpace();
        return true;
    }

    // <?xml version="1.0" [encoding="UTF-8"] [standalone="yes|no"]?>
    bool declaration()
    {
        // Just past "<?xml"; read() has checked that a space follows.
        at_ = 5;
        std::string_view value;
        bool encoded = false;
        if (!skipSpace() || !literal("version") || !equalsSign() || !quotedValue(value, encoded) || value != "1.0") {
            return false;
        }
        // Each optional part needs whitespace before it. When the encoding is absent, spaced stays
        // true and standalone may use the same whitespace; in version="1.0"encoding=... it is
        // false, and the final "?>" then fails to match.
        bool spaced = skipSpace();
        if (spaced && literal("encoding")) {
            if (!equalsSign() || !quotedValue(value, encoded) || (value != "UTF-8" && value != "utf-8")) {
                return false;
            }
            spaced = skipSpace();
        }
        if (spaced && literal("standalone")) {
            if (!equalsSign() || !quotedValue(value, encoded) || (value != "yes" && value != "no")) {
                return false;
            }
            skipSpace();
        }
        return literal("?>");
    }

    // Checked once: a router names the same few namespaces in every reply.
    bool plainNamespace(std::string_view uri)
    {
        // The list owns copies of the URIs, as the views point into a message that may be gone by
        // the next one. Once it is full, further URIs are still accepted but checked anew each
        // time.
        auto &known = tree_.plainNamespaces_;
        if (std::find(known.begin(), known.end(), uri) != known.end()) {
            return true;
        }
        if (!isPlainNamespaceUri(uri)) {
            return false;
        }
        if (known.size() < ElementTree::maxRememberedNamespaces) {
            known.emplace_back(uri);
        }
        return true;
    }

    bool resolve(std::string_view prefix, std::string_view &uri) const
    {
        const auto &declarations = tree_.declarations_;
        // Searched from the back so that the innermost declaration wins. An xmlns="" is found like
        // any other and gives the empty namespace, which ends an outer default; a prefix with no
        // declaration fails.
        for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
            if (it->prefix == prefix) {
                uri = it->uri;
                return true;
            }
        }
        uri = {};
        return prefix.empty(); // no default namespace: none
    }

    // The attributes of a start tag, checked, its namespace declarations put in scope.
    bool takeAttributes(bool isRoot)
    {
        for (size_t i = 0; i < tree_.attributes_.size(); i++) {
            const auto &attribute = tree_.attributes_[i];
            // Comparing names as written is enough to find duplicates: apart from xml:lang and
            // namespace declarations, prefixed attributes are refused, so two different spellings
            // cannot mean the same attribute.
            for (size_t j = 0; j < i; j++) {
                if (tree_.attributes_[j].name == attribute.name) {
                    return false;
                }
            }
            size_t colon = attribute.name.find(':');
            std::string_view prefix =
                colon == std::string_view::npos ? std::string_view() : attribute.name.substr(0, colon);
            std::string_view local =
                colon == std::string_view::npos ? attribute.name : attribute.name.substr(colon + 1);
            if (attribute.name == xmlnsPrefix) {
                // Declarations keep the raw view, so a URI that would need decoding cannot be
                // stored. An empty value is allowed for the default namespace only; for a prefix,
                // plainNamespace() refuses it, having no scheme.
                if (attribute.encoded || (!attribute.value.empty() && !plainNamespace(attribute.value))) {
                    return false;
                }
                tree_.declarations_.push_back({{}, attribute.value});
            } else if (prefix == xmlnsPrefix) {
                if (local == xmlPrefix || local == xmlnsPrefix || attribute.encoded ||
                    !plainNamespace(attribute.value)) {
                    return false;
                }
                tree_.declarations_.push_back({local, attribute.value});
            } else if (prefix == xmlPrefix) {
                if (local != "lang") {
                    return false;
                }
            } else if (!prefix.empty()) {
                return false;
            } else if (isRoot && attribute.name == tree_.rootAttributeName_) {
                tree_.rootAttribute_ = decodedAttribute(attribute.value, attribute.encoded);
            }
        }
        return true;
    }

    // At '<' of a start tag.
    bool startTag()
    {
        at_++;
        std::string_view qname;
        // With maxPlainDepth elements already open, one more is refused, even a self-closing one.
        if (!qualifiedName(qname) || tree_.open_.size() >= ElementTree::maxPlainDepth) {
            return false;
        }
        tree_.attributes_.clear();
        bool selfClosing = false;
        for (;;) {
            bool spaced = skipSpace();
            if (literal('>')) {
                break;
            }
            if (next('/') && next('>', 1)) {
                at_ += 2;
                selfClosing = true;
                break;
            }
            ElementTree::Attribute attribute{};
            // Whitespace must come before each attribute, so a="1"b="2" is refused.
            if (!spaced || !qualifiedName(attribute.name) || !equalsSign() ||
                !quotedValue(attribute.value, attribute.encoded)) {
                return false;
            }
            tree_.attributes_.push_back(attribute);
        }
        // Taken before the element's own declarations are added; close() cuts the list back to
        // this size, which ends their scope.
        size_t declarationsBefore = tree_.declarations_.size();
        // The element has not been appended yet, so an empty tree means this is the root.
        if (!takeAttributes(tree_.nodes_.empty())) {
            return false;
        }
        size_t colon = qname.find(':');
        std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
        ElementNode element;
        element.element = true;
        element.name = colon == std::string_view::npos ? qname : qname.substr(colon + 1);
        // Resolved after takeAttributes(), because an element may use a prefix that it declares
        // itself, as <nc:rpc-reply xmlns:nc="..."> does.
        if (prefix == xmlPrefix || prefix == xmlnsPrefix || !resolve(prefix, element.ns)) {
            return false;
        }
        // Appended before it is pushed on open_: append() links a node to the top of the stack,
        // which must still be the parent.
        uint32_t index = tree_.append(element);
        tree_.open_.push_back({index, qname, declarationsBefore, ElementNode::none});
        if (selfClosing) {
            tree_.close();
        }
        return true;
    }

    // At "</".
    bool endTag()
    {
        at_ += 2;
        std::string_view qname;
        if (!qualifiedName(qname)) {
            return false;
        }
        skipSpace();
        // Names are compared as written, prefix included, as XML requires of a matching end tag.
        // open_ is not empty here, since read() calls content() only while an element is open.
        if (!literal('>') || qname != tree_.open_.back().qname) {
            return false;
        }
        tree_.close();
        return true;
    }

    // Text up to the next tag, then that tag.
    bool content()
    {
        size_t from = at_;
        size_t tag = text_.find('<', at_);
        at_ = tag == std::string_view::npos ? text_.size() : tag;
        std::string_view run = text_.substr(from, at_ - from);
        // These two characters are the ones that make text differ from its raw bytes; a run
        // without them can be used as it stands.
        bool encoded = run.find_first_of("&\r") != std::string_view::npos;
        if (encoded && !referencesArePredefined(run)) {
            return false;
        }
        if (run.find("]]>") != std::string_view::npos) {
            return false; // "]]>" may not stand in text
        }
        // Adjacent tags leave an empty run and get no node, but whitespace between tags does
        // become a text node.
        if (!run.empty()) {
            ElementNode text;
            text.text = run;
            text.encoded = encoded;
            tree_.append(text);
        }
        // Either the message ended with elements still open, or a comment, CDATA section or
        // processing instruction begins.
        if (at_ >= text_.size() || next('!', 1) || next('?', 1)) {
            return false;
        }
        return next('/', 1) ? endTag() : startTag();
    }

    static bool referencesArePredefined(std::string_view run)
    {
        for (size_t at = run.find('&'); at != std::string_view::npos; at = run.find('&', at + 1)) {
            if (predefinedReference(run.substr(at)) == 0) {
                return false;
            }
        }
        return true;
    }

    std::string_view text_;
    ElementTree &tree_;
    size_t at_ = 0;
};

// The vectors keep their memory for the next message, and the remembered namespaces stay, as they
// do not depend on the message.
void ElementTree::clear()
{
    nodes_.clear();
    rootAttribute_.reset();
    attributes_.clear();
    declarations_.clear();
    open_.clear();
}

// clear() would keep the capacity, so an oversized vector is swapped with a new one. This drops
// its contents as well: finish with the nodes before calling it. open_ is held to the depth the
// plain reader can reach, as a libxml2 document may be deeper.
void ElementTree::releaseExcess()
{
    if (nodes_.capacity() > maxKeptNodes) {
        std::vector<ElementNode>().swap(nodes_);
    }
    if (attributes_.capacity() > maxKeptNodes) {
        std::vector<Attribute>().swap(attributes_);
    }
    if (declarations_.capacity() > maxKeptNodes) {
        std::vector<Declaration>().swap(declarations_);
    }
    if (open_.capacity() > maxPlainDepth) {
        std::vector<OpenElement>().swap(open_);
    }
}

// For <a><b/>x</a>, a is node 0, b is 1 and the text is 2: appending b sets a.firstChild to 1,
// appending the text sets b.next to 2, and closing a sets a.end to 3. Links are indexes, not
// pointers, because the vector may move as it grows.
uint32_t ElementTree::append(const ElementNode &node)
{
    auto index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(node);
    nodes_.back().end = index + 1;
    if (!open_.empty()) {
        OpenElement &parent = open_.back();
        if (parent.lastChild == ElementNode::none) {
            nodes_[parent.node].firstChild = index;
        } else {
            nodes_[parent.lastChild].next = index;
        }
        parent.lastChild = index;
    }
    return index;
}

void ElementTree::close()
{
    OpenElement &closing = open_.back();
    // All descendants have been appended by now and nothing else has, so the current size is one
    // past the last of them.
    nodes_[closing.node].end = static_cast<uint32_t>(nodes_.size());
    declarations_.resize(closing.declarations);
    // Popped last, since closing refers to this entry.
    open_.pop_back();
}

bool ElementTree::readPlain(std::string_view text, std::string_view rootAttribute)
{
    clear();
    rootAttributeName_ = rootAttribute;
    // Each node takes up at least one byte of the text, so below this size no index can reach the
    // value that stands for none.
    if (text.size() >= ElementNode::none) {
        return false;
    }
    bool plain = PlainReader(text, *this).read();
    if (!plain) {
        // Drops the nodes and root attribute read before the refusal, so that no half-read message
        // can be seen.
        clear();
    }
    return plain;
}

void ElementTree::readDocument(const xmlNode *root, std::string_view rootAttribute)
{
    clear();
    if (root == nullptr) {
        return;
    }
    // Depth first, as the document reads; libxml2 has bounded the depth.
    const xmlNode *node = root;
    // A loop instead of recursion, so a deep document does not use up the call stack. Nodes other
    // than elements, text and CDATA are passed over without visiting their children.
    for (;;) {
        bool descend = false;
        if (node->type == XML_ELEMENT_NODE) {
            ElementNode element;
            element.element = true;
            element.name = localName(node);
            element.ns = namespaceOf(node);
            uint32_t index = append(element);
            // No qualified name or declaration count is needed: libxml2 has matched the tags and
            // resolved the namespaces.
            open_.push_back({index, {}, 0, ElementNode::none});
            descend = node->children != nullptr;
            if (!descend) {
                close();
            }
        } else if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content != nullptr) {
            ElementNode textNode;
            // encoded stays false, as libxml2 has already replaced references and line ends;
            // decoding again would turn a literal "&lt;" into '<'.
            textNode.text = reinterpret_cast<const char *>(node->content);
            append(textNode);
        }
        if (descend) {
            node = node->children;
            continue;
        }
        // Going up to a parent means its last child is done, and that parent is the top of open_.
        // Stopping at root keeps the walk from reaching root's siblings.
        while (node != root && node->next == nullptr) {
            node = node->parent;
            close();
        }
        if (node == root) {
            break;
        }
        node = node->next;
    }
    // libxml2 needs a terminated string, which a view need not be.
    const std::string name(rootAttribute);
    xmlChar *value = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar *>(name.c_str()));
    // The value is an allocated copy that belongs to the caller, so it is freed once copied.
    // Without the attribute, rootAttribute_ stays unset.
    if (value != nullptr) {
        rootAttribute_ = reinterpret_cast<const char *>(value);
        xmlFree(value);
    }
}

uint32_t ElementTree::childElement(uint32_t parent, std::string_view name, std::string_view ns) const
{
    // Accepting none lets lookups be chained, with one test for absence at the end.
    if (parent == ElementNode::none) {
        return ElementNode::none;
    }
    for (uint32_t child = nodes_[parent].firstChild; child != ElementNode::none; child = nodes_[child].next) {
        const ElementNode &candidate = nodes_[child];
        if (candidate.element && candidate.name == name && candidate.ns == ns) {
            return child;
        }
    }
    return ElementNode::none;
}

void ElementTree::appendTrimmedText(uint32_t node, std::string &text) const
{
    const size_t start = text.size();
    if (node != ElementNode::none) {
        // Descendants lie next to each other in document order, so one scan up to end collects all
        // text without following links. It also works for a text node, whose end is its own index
        // plus one.
        for (uint32_t at = node; at < nodes_[node].end; at++) {
            const ElementNode &piece = nodes_[at];
            if (piece.element) {
                continue;
            }
            if (piece.encoded) {
                appendDecoded(piece.text, text);
            } else {
                text += piece.text;
            }
        }
    }
    // Trimming works on the joined text, so whitespace between pieces stays, and begins at start,
    // so what the caller already had is untouched. With "ab" before and " x " added, start is 2,
    // begin 3 and end 4: resize leaves "ab x" and erase gives "abx".
    size_t begin = start;
    while (begin < text.size() && isSpace(text[begin])) {
        begin++;
    }
    size_t end = text.size();
    while (end > begin && isSpace(text[end - 1])) {
        end--;
    }
    text.resize(end);
    text.erase(start, begin - start);
}

void ElementTree::trimmedText(uint32_t node, std::string &text) const
{
    text.clear();
    appendTrimmedText(node, text);
}

std::string ElementTree::trimmedText(uint32_t node) const
{
    std::string text;
    appendTrimmedText(node, text);
    return text;
}

bool ElementTree::trimmedTextIs(uint32_t node, std::string_view expected) const
{
    // scratch_ is reused to spare an allocation per comparison. Although the method is const it
    // writes to that buffer, so two threads must not compare through the same tree at once.
    trimmedText(node, scratch_);
    return scratch_ == expected;
}

} // namespace qx::xml
