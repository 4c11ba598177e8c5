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

size_t replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    size_t count = 0;
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
        count++;
    }
    return count;
}

std::string ifIndexElement(uint32_t index)
{
    // The module prints the unsigned index with "%d".
    return "<IfIndex>" + std::to_string(static_cast<int32_t>(index)) + "</IfIndex>";
}

} // namespace

const std::vector<RequestInfo> &requests()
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

void PrintTo(const RequestInfo &value, std::ostream *out)
{
    *out << value.name;
}

const RequestInfo &requestInfo(const std::string &name)
{
    for (const RequestInfo &request : requests()) {
        if (name == request.name) {
            return request;
        }
    }
    throw std::invalid_argument("no such request: " + name);
}

std::string goldenText(const std::string &name)
{
    const std::string path = std::string(QX_TEST_GOLDEN_DIR) + "/" + name + ".xml";
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ADD_FAILURE() << "cannot read golden file " << path;
        return "";
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string expectedRequest(const std::string &name, uint32_t index, const std::string &comwareNs)
{
    const RequestInfo &request = requestInfo(name);
    const uint32_t goldenIndex = request.index == IndexKind::Channel ? kGoldenChannelIndex : kGoldenCellularIndex;
    std::string text = goldenText(name);
    // Replace the namespace before the index: a long namespace could hold index text.
    EXPECT_EQ(replaceAll(text, std::string("xmlns='") + kDefaultComwareNs + "'", "xmlns='" + comwareNs + "'"), 1U)
        << name;
    EXPECT_EQ(replaceAll(text, ifIndexElement(goldenIndex), ifIndexElement(index)),
              static_cast<size_t>(request.placeholders))
        << name;
    return text;
}

} // namespace qx::lte::test
