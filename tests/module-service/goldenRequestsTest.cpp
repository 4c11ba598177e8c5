// The eight requests as the module sends them, against golden texts written
// independently of the module, and the golden texts against an XML parser.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>

#include "fakeSequence.h"
#include "qxXml/SafeXml.h"

namespace qx::lte::test {
namespace {

// libxml2 takes strings of unsigned char. The cast copies nothing, so the result lives only as
// long as Text.
const xmlChar *X(const char *Text)
{
    return reinterpret_cast<const xmlChar *>(Text);
}

// The element children of Parent, in order.
std::vector<xmlNode *> Elements(xmlNode *Parent)
{
    std::vector<xmlNode *> children;
    for (xmlNode *child = Parent->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            children.push_back(child);
        }
    }
    return children;
}

// Compares the namespace URI, not the prefix, so a golden text may choose its prefixes freely. A
// null node or one without a namespace gives false.
bool Is(const xmlNode *Node, const char *Name, const char *Ns)
{
    return Node != nullptr && xmlStrEqual(Node->name, X(Name)) && Node->ns != nullptr &&
           xmlStrEqual(Node->ns->href, X(Ns));
}

// The "<absent>" marker keeps a missing attribute apart from an empty one. Without Ns only an
// unqualified attribute is found, so a prefixed one of the same name does not count.
std::string Prop(xmlNode *Node, const char *Name, const char *Ns = nullptr)
{
    xmlChar *value = Ns == nullptr ? xmlGetNoNsProp(Node, X(Name)) : xmlGetNsProp(Node, X(Name), X(Ns));
    std::string text = value == nullptr ? "<absent>" : reinterpret_cast<const char *>(value);
    // libxml2 returns a copy that the caller must free; text already holds its own.
    xmlFree(value);
    return text;
}

// The text of every IfIndex element below Node.
void CollectIfIndexes(xmlNode *Node, std::vector<std::string> *Out)
{
    // Goes depth first, so the values come out in document order, from any level below Node.
    for (xmlNode *child : Elements(Node)) {
        if (xmlStrEqual(child->name, X("IfIndex"))) {
            xmlChar *text = xmlNodeGetContent(child);
            Out->push_back(reinterpret_cast<const char *>(text));
            xmlFree(text);
        }
        CollectIfIndexes(child, Out);
    }
}

class GoldenRequest : public testing::TestWithParam<RequestInfo> {};

// Checks the raw text first, since a parser would accept line breaks, surrounding white space and
// either kind of quote without a trace. The parsed tree is then walked from rpc down to top, each
// level asserted before the next one is indexed.
TEST_P(GoldenRequest, IsOneWellFormedEditConfigLine)
{
    const RequestInfo &request = GetParam();
    const std::string text = GoldenText(request.Name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line, no trailing newline";
    // Searching backwards from position 0 can match only at the very start of the text.
    EXPECT_EQ(text.rfind("<rpc ", 0), 0U) << "nothing before the rpc start tag";
    // The distance from the last end tag to the end of the text must be the tag's own 6
    // characters; a trailing newline would make it 7.
    EXPECT_EQ(text.size() - text.rfind("</rpc>"), std::string("</rpc>").size()) << "nothing after the rpc end tag";
    EXPECT_EQ(text.find('"'), std::string::npos) << "attributes in single quotes";

    std::string parseError;
    qx::xml::XmlDocPtr doc = qx::xml::parseXml(text, parseError);
    ASSERT_NE(doc, nullptr) << "not well-formed: " << parseError;

    xmlNode *rpc = xmlDocGetRootElement(doc.get());
    ASSERT_TRUE(Is(rpc, "rpc", kNetconfBaseNs));
    EXPECT_EQ(Prop(rpc, "message-id"), "101");

    const auto rpcChildren = Elements(rpc);
    ASSERT_EQ(rpcChildren.size(), 1U);
    xmlNode *editConfig = rpcChildren[0];
    ASSERT_TRUE(Is(editConfig, "edit-config", kNetconfBaseNs));
    const auto editChildren = Elements(editConfig);
    ASSERT_EQ(editChildren.size(), 2U);
    ASSERT_TRUE(Is(editChildren[0], "target", kNetconfBaseNs));
    const auto target = Elements(editChildren[0]);
    ASSERT_EQ(target.size(), 1U);
    EXPECT_TRUE(Is(target[0], "running", kNetconfBaseNs));
    ASSERT_TRUE(Is(editChildren[1], "config", kNetconfBaseNs));

    const auto config = Elements(editChildren[1]);
    ASSERT_EQ(config.size(), 1U);
    xmlNode *top = config[0];
    ASSERT_TRUE(Is(top, "top", kDefaultComwareNs));
    // The operation attribute is looked up in the NETCONF base namespace; written without a prefix
    // it would read as "<absent>".
    EXPECT_EQ(Prop(top, "operation", kNetconfBaseNs), request.TopOperation);
    EXPECT_FALSE(Elements(top).empty());

    const std::string index =
        std::to_string(request.Index == IndexKind::Channel ? kGoldenChannelIndex : kGoldenCellularIndex);
    std::vector<std::string> ifIndexes;
    CollectIfIndexes(top, &ifIndexes);
    // Checks number and value at once: with 3 placeholders and index 5 the list must be "5", "5",
    // "5". A leftover placeholder, a wrong index or an extra IfIndex element fails.
    EXPECT_EQ(ifIndexes, std::vector<std::string>(static_cast<size_t>(request.Placeholders), index));
}

// The request name becomes part of the test name, so it must be unique and consist of characters
// GoogleTest allows there.
INSTANTIATE_TEST_SUITE_P(Golden, GoldenRequest, testing::ValuesIn(Requests()),
                         [](const testing::TestParamInfo<RequestInfo> &Info) { return std::string(Info.param.Name); });

class GoldenSequence : public testing::Test {
  protected:
    void SetUp() override
    {
        // Clears what the fake core recorded, so that Sent holds only the requests of the current
        // test.
        fake::Reset();
    }
};

// A first initialization by event on a router with the cellular interface
// only sends all eight requests, each exactly once.
TEST_F(GoldenSequence, ModuleSendsEveryRequestAsItsGoldenText)
{
    // With the switch off the callback would end after kChannelDown, and kChannelUp and
    // kChannelEdit would never be compared.
    SetServiceSwitch(TRUE);
    RouterScript router;
    // The missing channel interface is what makes the callback run the series; with both
    // interfaces present it sends nothing.
    router.HasChannel = false;
    InstallRouter(router);

    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);

    const auto &sent = fake::Core().Sent;
    const std::vector<const char *> order = Concat({InitSeries(), {kChannelDown, kChannelUp, kChannelEdit}});
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(sent.size(), order.size());
    for (size_t i = 0; i < order.size(); i++) {
        SCOPED_TRACE(order[i]);
        // The same order is expected as in the list, so a swapped pair fails here even if both
        // texts are right.
        EXPECT_EQ(sent[i].Xml, GoldenText(order[i]));
        EXPECT_EQ(sent[i].EditOperation, Request(order[i]).EditOperation);
        EXPECT_EQ(sent[i].Operation, QX_NETCONF_EDIT_CONFIG);
        EXPECT_EQ(sent[i].Flags, 0U);
    }
}

} // namespace
} // namespace qx::lte::test
