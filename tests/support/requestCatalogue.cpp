/*
 * Builds the exact text a request should have from its golden file and a table of what the request
 * carries. ExpectedRequest finds the table entry by name, reads the golden text and swaps in the
 * wanted namespace and interface index. The number of replacements is checked on the way, so a
 * golden file and a table that disagree fail the running test.
 */
#include "requestCatalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef QX_TEST_GOLDEN_DIR
#error "QX_TEST_GOLDEN_DIR must name the folder of the golden requests"
#endif

namespace qx::lte::test {
namespace {

// The search resumes behind the inserted text, so a To that contains From is not replaced again.
// From must not be empty: it would match at every position and the loop would not end.
size_t ReplaceAll(std::string &Text, const std::string &From, const std::string &To)
{
    size_t count = 0;
    for (size_t pos = Text.find(From); pos != std::string::npos; pos = Text.find(From, pos + To.size())) {
        Text.replace(pos, From.size(), To);
        count++;
    }
    return count;
}

// The cast to signed mirrors that format: index 4294967295 comes out as -1.
std::string IfIndexElement(uint32_t Index)
{
    // The module prints the unsigned index with "%d".
    return "<IfIndex>" + std::to_string(static_cast<int32_t>(Index)) + "</IfIndex>";
}

} // namespace

const std::vector<RequestInfo> &Requests()
{
    static const std::vector<RequestInfo> requests = {
        {kCellularDel, QX_NETCONF_EDIT_REMOVE, "remove", IndexKind::Cellular, 1},
        {kCellularInit, QX_NETCONF_EDIT_CREATE, "create", IndexKind::Cellular, 1},
        {kDdrInit, QX_NETCONF_EDIT_CREATE, "create", IndexKind::Channel, 1},
        {kChannelInit, QX_NETCONF_EDIT_CREATE, "create", IndexKind::Channel, 3},
        // The channel takes CREATE as default although top says merge.
        {kSecurityInit, QX_NETCONF_EDIT_CREATE, "merge", IndexKind::Channel, 1},
        {kChannelDown, QX_NETCONF_EDIT_MERGE, "merge", IndexKind::Channel, 2},
        {kChannelUp, QX_NETCONF_EDIT_CREATE, "merge", IndexKind::Channel, 1},
        {kChannelEdit, QX_NETCONF_EDIT_MERGE, "merge", IndexKind::Channel, 4},
    };
    return requests;
}

void PrintTo(const RequestInfo &Value, std::ostream *Out)
{
    *Out << Value.Name;
}

const RequestInfo &Request(const std::string &Name)
{
    for (const RequestInfo &request : Requests()) {
        if (Name == request.Name) {
            return request;
        }
    }
    throw std::invalid_argument("no such request: " + Name);
}

std::string GoldenText(const std::string &Name)
{
    const std::string path = std::string(QX_TEST_GOLDEN_DIR) + "/" + Name + ".xml";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read golden file " << path;
        // The failure is recorded without ending the test, and the empty text then also fails the
        // replacement counts in ExpectedRequest.
        return "";
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ExpectedRequest(const std::string &Name, uint32_t Index, const std::string &ComwareNs)
{
    const RequestInfo &request = Request(Name);
    const uint32_t goldenIndex = request.Index == IndexKind::Channel ? kGoldenChannelIndex : kGoldenCellularIndex;
    std::string text = GoldenText(Name);
    // Replace the namespace before the index: a long namespace could hold index text.
    EXPECT_EQ(ReplaceAll(text, std::string("xmlns='") + kDefaultComwareNs + "'", "xmlns='" + ComwareNs + "'"), 1U)
        << Name;
    // For QX_NETCONF_CHANNEL_INIT_XML and index 9, three elements holding 5 must become 9; any
    // other count is a failure, yet the text is still returned.
    EXPECT_EQ(ReplaceAll(text, IfIndexElement(goldenIndex), IfIndexElement(Index)),
              static_cast<size_t>(request.Placeholders))
        << Name;
    return text;
}

} // namespace qx::lte::test
