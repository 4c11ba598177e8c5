// The XML walks: the strict ones refuse what a checked request must not hold,
// the lenient ones read the same documents for showing them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxNetconf/Xml.h"

namespace {

using namespace qx::netconf;

// The nodes belong to the document, so root is valid only as long as doc is kept; hold the whole
// struct while using it.
struct Parsed {
    XmlDocPtr doc;
    const xmlNode *root = nullptr;
};

// A failed parse is recorded without stopping the test, since GoogleTest's fatal assertions cannot
// be used in a function that returns a value. The root is then null.
Parsed parse(const std::string &text)
{
    std::string error;
    Parsed parsed{parseXml(text, error)};
    EXPECT_TRUE(parsed.doc) << text << ": " << error;
    parsed.root = parsed.doc ? xmlDocGetRootElement(parsed.doc.get()) : nullptr;
    return parsed;
}

// Joins the local names with commas, so that one string comparison checks the number, the order
// and the names of the nodes.
std::string names(const std::vector<const xmlNode *> &nodes)
{
    std::string text;
    for (const xmlNode *node : nodes) {
        text += (text.empty() ? "" : ",") + std::string(localName(node));
    }
    return text;
}

struct ChildrenCase {
    const char *xml;
    bool strictOk;
    const char *strictNames; // when strictOk
    const char *lenientNames;
};

TEST(XmlWalk, StrictChildrenRefuseTextThatLenientOnesSkip)
{
    // Whitespace, comments and processing instructions between elements are accepted by both
    // walks. Other text makes the strict walk fail, and an escaped ampersand counts as text too.
    const ChildrenCase cases[] = {
        {"<a>\n  <b/> <!-- c --> <?pi x?>\t<c/>\r\n</a>", true, "b,c", "b,c"},
        {"<a/>", true, "", ""},
        {"<a>x<b/></a>", false, "", "b"},
        {"<a><b/>&amp;</a>", false, "", "b"},
    };
    for (const ChildrenCase &c : cases) {
        Parsed parsed = parse(c.xml);
        // The list starts with a node in it so that a walk that appends without clearing shows up:
        // the first case would give "a,b,c" and not "b,c".
        std::vector<const xmlNode *> children{parsed.root};
        EXPECT_EQ(elementChildren(parsed.root, children), c.strictOk) << c.xml;
        if (c.strictOk) {
            EXPECT_EQ(names(children), c.strictNames) << c.xml;
        }
        EXPECT_EQ(names(elementChildrenOf(parsed.root)), c.lenientNames) << c.xml;
    }
}

struct TextCase {
    const char *xml;
    bool leafOk;
    const char *leaf; // when leafOk
    const char *content;
    const char *trimmed;
};

TEST(XmlWalk, LeafTextRefusesAnElementAndContentReadsThrough)
{
    // Text on both sides of a comment is joined: " 1", the comment and "2 " read as " 12 ", and as
    // "12" once trimmed. A child element makes leafText fail, while textContent reads through it
    // and gives "123".
    const TextCase cases[] = {
        {"<a> 1<!-- x -->2 </a>", true, " 12 ", " 12 ", "12"},
        {"<a>&lt;&#65;</a>", true, "<A", "<A", "<A"},
        {"<a/>", true, "", "", ""},
        {"<a>1<b>2</b>3</a>", false, "", "123", "123"},
    };
    for (const TextCase &c : cases) {
        Parsed parsed = parse(c.xml);
        // The old value must be replaced even when the element is empty, where the result has to
        // be an empty string.
        std::string text = "stale";
        EXPECT_EQ(leafText(parsed.root, text), c.leafOk) << c.xml;
        if (c.leafOk) {
            EXPECT_EQ(text, c.leaf) << c.xml;
        }
        EXPECT_EQ(textContent(parsed.root), c.content) << c.xml;
        EXPECT_EQ(trimmedText(parsed.root), c.trimmed) << c.xml;
    }
    EXPECT_EQ(textContent(nullptr), "");
}

TEST(XmlWalk, FindElementGoesDepthFirstInAnyNamespace)
{
    // The first top lies deeper but earlier in the document, the second directly under the root.
    // The attribute n tells them apart: depth first gives 1, level by level would give 2.
    Parsed parsed = parse("<r xmlns:p='urn:p'><x>text<p:top n='1'/></x><top n='2'/></r>");
    const xmlNode *top = findElement(parsed.root, "top");
    ASSERT_NE(top, nullptr);
    std::string n;
    EXPECT_TRUE(attributeValue(top, "n", n));
    EXPECT_EQ(n, "1");
    EXPECT_EQ(findElement(parsed.root, "absent"), nullptr);
    EXPECT_EQ(findElement(nullptr, "top"), nullptr);
}

TEST(XmlWalk, AttributesByNameWithAndWithoutNamespace)
{
    // The operation attribute is in a namespace and id is not. findAttribute goes by local name
    // alone and finds operation, while attributeValue with a name takes only attributes without a
    // namespace.
    Parsed parsed = parse("<top xmlns:w='urn:w' id='7' w:operation='a&amp;b'/>");
    const xmlAttr *operation = findAttribute(parsed.root, "operation");
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(attributeValue(operation), "a&b");
    EXPECT_EQ(findAttribute(parsed.root, "absent"), nullptr);

    std::string value;
    EXPECT_FALSE(attributeValue(parsed.root, "operation", value)) << "a namespaced attribute is not a plain one";
    EXPECT_TRUE(attributeValue(parsed.root, "id", value));
    EXPECT_EQ(value, "7");
}

TEST(XmlWalk, EscapedTextReadsBackByteForByte)
{
    // An XML parser turns a literal carriage return, alone or before a line feed, into a line
    // feed. The text reads back unchanged only if xmlEscape writes it as a character reference.
    const std::string text = "a\rb\r\nc <&>'\"";
    Parsed parsed = parse("<r a='" + xmlEscape(text) + "'>" + xmlEscape(text) + "</r>");
    ASSERT_NE(parsed.root, nullptr);
    std::string content;
    ASSERT_TRUE(leafText(parsed.root, content));
    EXPECT_EQ(content, text);
    std::string attribute;
    ASSERT_TRUE(attributeValue(parsed.root, "a", attribute));
    EXPECT_EQ(attribute, "a\rb\r c <&>'\""); // attribute values turn a line feed into a space
}

} // namespace
