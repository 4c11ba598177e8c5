// qxlte names a request by its shape alone: each of the module's eight
// requests (its golden text) by its name whatever its indexes and values, and
// a request of any other shape by none.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "RequestShapes.h"

namespace qx::cli {
namespace {

// Each name is used twice: as the golden file's name without ".xml", and as the result that
// moduleRequestName must give for its text.
const char *const kModuleRequests[] = {
    "QX_NETCONF_CELLULAR_DEL_XML", "QX_NETCONF_CELLULAR_INIT_XML", "QX_NETCONF_DDR_INIT_XML",
    "QX_NETCONF_CHANNEL_INIT_XML", "QX_NETCONF_SECURITY_INIT_XML", "QX_NETCONF_CHANNEL_DOWN_XML",
    "QX_NETCONF_CHANNEL_UP_XML",   "QX_NETCONF_CHANNEL_EDIT_XML",
};

// Uses EXPECT because the fatal ASSERT macros work only in functions returning void. A file that
// cannot be read gives an empty string and a recorded failure, and the caller goes on with it.
std::string goldenText(const std::string &name)
{
    std::ifstream in(std::string(QX_TEST_GOLDEN_DIR) + "/" + name + ".xml");
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// Every leaf's value replaced: numbers by others, words by others.
std::string otherValues(const std::string &xml)
{
    // Matches a leaf only when digits are its entire content: <AdminStatus>1</AdminStatus> becomes
    // <AdminStatus>4711</AdminStatus>, while digits inside an attribute or a longer text stay.
    std::string renumbered = std::regex_replace(xml, std::regex(">[0-9]+<"), ">4711<");
    return std::regex_replace(renumbered, std::regex(">(true|false)<"), ">other<");
}

TEST(RequestShapes, NameEachModuleRequestWhateverItsValues)
{
    for (const char *name : kModuleRequests) {
        SCOPED_TRACE(name);
        std::string golden = goldenText(name);
        EXPECT_EQ(moduleRequestName(golden), name);
        std::string changed = otherValues(golden);
        // Makes sure that something was replaced; otherwise the next check would only repeat the
        // first one.
        ASSERT_NE(changed, golden);
        EXPECT_EQ(moduleRequestName(changed), name) << changed;
    }
}

struct OtherShape {
    const char *name;
    const char *from;    // a golden request
    const char *replace; // every occurrence
    const char *with;
};

// The rows change structure or an edit operation, not a mere leaf value. "Interfaces>" has no
// leading bracket so that it matches both the opening and the closing tag, which keeps the XML
// well formed.
const OtherShape kOtherShapes[] = {
    {"AnotherTopOperation", "QX_NETCONF_CHANNEL_UP_XML", "web:operation='merge'", "web:operation='replace'"},
    {"ALeafMore", "QX_NETCONF_CHANNEL_UP_XML", "<AdminStatus>1</AdminStatus>",
     "<AdminStatus>1</AdminStatus> <Description>x</Description>"},
    {"ALeafLess", "QX_NETCONF_CHANNEL_DOWN_XML", "<AllocEnable>false</AllocEnable>", ""},
    {"AnotherTable", "QX_NETCONF_CHANNEL_UP_XML", "Interfaces>", "Ports>"},
    {"AnEditOperationMore", "QX_NETCONF_CHANNEL_UP_XML", "<Interfaces>", "<Interfaces web:operation='remove'>"},
};

TEST(RequestShapes, NameNoRequestOfAnotherShape)
{
    for (const OtherShape &row : kOtherShapes) {
        SCOPED_TRACE(row.name);
        std::string xml = goldenText(row.from);
        const std::string replace = row.replace;
        ASSERT_NE(xml.find(replace), std::string::npos) << xml;
        // The search goes on from at + 1, not from at: in the row ALeafMore the new text begins
        // with the old one, and searching from at would find it again without end.
        for (size_t at = xml.find(replace); at != std::string::npos; at = xml.find(replace, at + 1)) {
            xml.replace(at, replace.size(), row.with);
        }
        EXPECT_EQ(moduleRequestName(xml), "") << xml;
    }
    // Well-formed XML of a foreign shape and text that is not XML at all both give the empty name.
    EXPECT_EQ(moduleRequestName("<rpc message-id='1'><get/></rpc>"), "");
    EXPECT_EQ(moduleRequestName("not xml"), "");
}

} // namespace
} // namespace qx::cli
