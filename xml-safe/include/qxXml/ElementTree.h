// A peer's XML message as a small tree of elements and text, for a reader
// that walks it once. Made in place by the plain reader for the XML routers
// send on the steady path (no document built, no allocation once the tree's
// vectors have grown), or from libxml2's document (SafeXml.h) for
// everything else, so that one walk reads both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qxXml/SafeXml.h"

namespace qx::xml {

struct ElementNode {
    static constexpr uint32_t none = UINT32_MAX;

    bool element = false;
    // Text still as the message has it: the five predefined references and
    // CR line ends not yet replaced.
    bool encoded = false;
    std::string_view name; // element: local name
    std::string_view ns;   // element: namespace, empty without one
    std::string_view text; // text node
    uint32_t firstChild = none;
    uint32_t next = none; // next sibling
    uint32_t end = 0;     // one past the last descendant: the tree is kept in document order
};

class ElementTree {
  public:
    // Past this depth, or for a name longer than this, the plain reader
    // leaves the message to libxml2 and its own limits.
    static constexpr size_t maxPlainDepth = 128;
    static constexpr size_t maxPlainNameBytes = 256;
    // Nodes whose memory the tree keeps for the next message: a reply has a
    // few dozen; one of thousands must not cost the agent memory for good.
    static constexpr size_t maxKeptNodes = 512;

    // The message read in place when it keeps to the plain subset of XML:
    // printable ASCII and tab, LF, CR only; an optional XML declaration of
    // version 1.0 in UTF-8; elements with unprefixed attributes, xml:lang and
    // namespace declarations of absolute URIs; text with the five predefined
    // references. False for anything else (comments, processing
    // instructions, CDATA, character references, a document type, other
    // encodings, anything libxml2 would refuse or remark on): libxml2 reads
    // that. Text viewed stays owned by the caller.
    // RootAttribute: the one attribute of the root element (no namespace)
    // whose value is kept.
    bool readPlain(std::string_view text, std::string_view rootAttribute);

    // The tree of a libxml2 document, which must outlive it.
    void readDocument(const xmlNode *root, std::string_view rootAttribute);

    // Gives back what a large message made the tree take beyond maxKeptNodes.
    void releaseExcess();
    // Nodes the tree has memory for, for tests.
    size_t nodeCapacity() const
    {
        return nodes_.capacity();
    }

    const ElementNode &node(uint32_t index) const
    {
        return nodes_[index];
    }
    bool empty() const
    {
        return nodes_.empty();
    }
    // The value of the root attribute asked for, normalized as XML has it.
    const std::optional<std::string> &rootAttribute() const
    {
        return rootAttribute_;
    }

    // The first element child of Parent named Name in Ns; none when absent.
    uint32_t childElement(uint32_t parent, std::string_view name, std::string_view ns) const;
    // All text below Node, references replaced, surrounding whitespace taken off.
    std::string trimmedText(uint32_t node) const;
    // The same into Text, or appended to it, keeping its memory.
    void trimmedText(uint32_t node, std::string &text) const;
    void appendTrimmedText(uint32_t node, std::string &text) const;
    // Whether Node's trimmed text reads Expected.
    bool trimmedTextIs(uint32_t node, std::string_view expected) const;

  private:
    struct Attribute {
        std::string_view name;
        std::string_view value;
        bool encoded;
    };
    struct Declaration {
        std::string_view prefix; // empty: the default namespace
        std::string_view uri;
    };
    struct OpenElement {
        uint32_t node;
        std::string_view qname;
        size_t declarations; // in scope before this element's own
        uint32_t lastChild;
    };

    void clear();
    uint32_t append(const ElementNode &node);
    void close();

    std::vector<ElementNode> nodes_;
    std::string_view rootAttributeName_;
    std::optional<std::string> rootAttribute_;
    // The plain reader's working space, kept from message to message.
    std::vector<Attribute> attributes_;
    std::vector<Declaration> declarations_;
    std::vector<OpenElement> open_;
    mutable std::string scratch_; // for comparisons
    // Namespace URIs already found plain, kept across messages (a few).
    static constexpr size_t maxRememberedNamespaces = 4;
    std::vector<std::string> plainNamespaces_;

    friend class PlainReader;
};

} // namespace qx::xml
