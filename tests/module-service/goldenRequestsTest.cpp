// The eight requests as the module sends them, against golden texts written
// independently of the module, and the golden texts against an XML parser.
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <memory>

#include "fakeSequence.h"
#include "qxXml/SafeXml.h"

namespace qx::lte::test {
namespace {

// libxml2 strings are unsigned char; the ASCII names used here are valid UTF-8 as they stand.
const xmlChar *x(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// The element children of parent, in order.
std::vector<xmlNode *> elements(xmlNode *parent)
{
    std::vector<xmlNode *> children;
    for (xmlNode *child = parent->children; child != nullptr; child = child->next) {
        // Text and comment nodes are skipped, so the child counts checked below are counts of
        // elements.
        if (child->type == XML_ELEMENT_NODE) {
            children.push_back(child);
        }
    }
    return children;
}

// Compares the namespace URI and not the prefix. A null node or one without a namespace does not
// match.
bool is(const xmlNode *node, const char *name, const char *ns)
{
    return node != nullptr && xmlStrEqual(node->name, x(name)) && node->ns != nullptr &&
           xmlStrEqual(node->ns->href, x(ns));
}

// Without ns, only an attribute in no namespace is found. "<absent>" keeps a missing attribute
// apart from an empty one. libxml2 returns a copy, which has to be freed here.
std::string prop(xmlNode *node, const char *name, const char *ns = nullptr)
{
    xmlChar *value = ns == nullptr ? xmlGetNoNsProp(node, x(name)) : xmlGetNsProp(node, x(name), x(ns));
    std::string text = value == nullptr ? "<absent>" : reinterpret_cast<const char *>(value);
    xmlFree(value);
    return text;
}

// The text of every IfIndex element below node.
void collectIfIndexes(xmlNode *node, std::vector<std::string> *out)
{
    // Walks depth first, so the values come out in document order, whatever the table or nesting
    // level.
    for (xmlNode *child : elements(node)) {
        if (xmlStrEqual(child->name, x("IfIndex"))) {
            xmlChar *text = xmlNodeGetContent(child);
            out->push_back(reinterpret_cast<const char *>(text));
            xmlFree(text);
        }
        collectIfIndexes(child, out);
    }
}

class GoldenRequest : public testing::TestWithParam<RequestInfo> {};

// The raw text is checked first, since a parser would accept line breaks and double quotes without
// complaint. The tree is then followed from rpc down to top, with fatal assertions wherever the
// next step indexes into the children.
TEST_P(GoldenRequest, IsOneWellFormedEditConfigLine)
{
    const RequestInfo &request = GetParam();
    const std::string text = goldenText(request.name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "one line, no trailing newline";
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("<rpc ", 0), 0U) << "nothing before the rpc start tag";
    // With 900 characters and the end tag at 894 the difference is 6, the length of the tag. One
    // trailing character would make it 7.
    EXPECT_EQ(text.size() - text.rfind("</rpc>"), std::string("</rpc>").size()) << "nothing after the rpc end tag";
    EXPECT_EQ(text.find('"'), std::string::npos) << "attributes in single quotes";

    std::string parseError;
    // doc owns the whole tree, so the node pointers taken below are valid only as long as it
    // lives.
    qx::xml::XmlDocPtr doc = qx::xml::parseXml(text, parseError);
    ASSERT_NE(doc, nullptr) << "not well-formed: " << parseError;

    xmlNode *rpc = xmlDocGetRootElement(doc.get());
    ASSERT_TRUE(is(rpc, "rpc", kNetconfBaseNs));
    EXPECT_EQ(prop(rpc, "message-id"), "101");

    const auto rpcChildren = elements(rpc);
    ASSERT_EQ(rpcChildren.size(), 1U);
    xmlNode *editConfig = rpcChildren[0];
    ASSERT_TRUE(is(editConfig, "edit-config", kNetconfBaseNs));
    const auto editChildren = elements(editConfig);
    // Exactly target and config, in that order. A default-operation element would fail here; the
    // edit operation travels beside the text, as the sequence test checks.
    ASSERT_EQ(editChildren.size(), 2U);
    ASSERT_TRUE(is(editChildren[0], "target", kNetconfBaseNs));
    const auto target = elements(editChildren[0]);
    ASSERT_EQ(target.size(), 1U);
    EXPECT_TRUE(is(target[0], "running", kNetconfBaseNs));
    ASSERT_TRUE(is(editChildren[1], "config", kNetconfBaseNs));

    const auto config = elements(editChildren[1]);
    ASSERT_EQ(config.size(), 1U);
    xmlNode *top = config[0];
    ASSERT_TRUE(is(top, "top", kDefaultComwareNs));
    // For a top element without this attribute, topOperation has to be the text "<absent>" that
    // prop returns.
    EXPECT_EQ(prop(top, "operation", kNetconfBaseNs), request.topOperation);
    EXPECT_FALSE(elements(top).empty());

    const std::string index =
        std::to_string(request.index == IndexKind::Channel ? kGoldenChannelIndex : kGoldenCellularIndex);
    std::vector<std::string> ifIndexes;
    collectIfIndexes(top, &ifIndexes);
    // Checks number and value together: a channel request with two placeholders must yield {"5",
    // "5"}, so a missing, extra or wrong index fails.
    EXPECT_EQ(ifIndexes, std::vector<std::string>(static_cast<size_t>(request.placeholders), index));
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRequest, testing::ValuesIn(requests()),
                         [](const testing::TestParamInfo<RequestInfo> &Info) { return std::string(Info.param.name); });

class GoldenSequence : public testing::Test {
  protected:
    void SetUp() override
    {
        // Starts each test with a clean fake core, so that the list of sent requests holds this
        // test's alone.
        fake::reset();
    }
};

// A first initialization by event on a router with the cellular interface
// only sends all eight requests, each exactly once.
TEST_F(GoldenSequence, ModuleSendsEveryRequestAsItsGoldenText)
{
    // With the switch off the callback would end after the channel-down request, and channel up
    // and channel edit would not be sent.
    setServiceSwitch(TRUE);
    RouterScript router;
    // The missing channel interface is what makes the callback run the initialization.
    router.hasChannel = false;
    installRouter(router);

    QXCtrl_LTEH3CMonitorCallBack(-1, 0, nullptr);

    const auto &sent = fake::core().sent;
    const std::vector<const char *> order = concat({initSeries(), {kChannelDown, kChannelUp, kChannelEdit}});
    // Fatal, because the loop reads sent at every index of order.
    ASSERT_EQ(sent.size(), order.size());
    for (size_t i = 0; i < order.size(); i++) {
        SCOPED_TRACE(order[i]);
        EXPECT_EQ(sent[i].xml, goldenText(order[i]));
        EXPECT_EQ(sent[i].editOperation, requestInfo(order[i]).editOperation);
        EXPECT_EQ(sent[i].operation, QX_NETCONF_EDIT_CONFIG);
        EXPECT_EQ(sent[i].flags, 0U);
    }
}

} // namespace
} // namespace qx::lte::test
