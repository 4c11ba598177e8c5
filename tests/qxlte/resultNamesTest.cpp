// Every result the NETCONF channel documents, and every code of the NETCONF
// error-tag table, prints by its name: the lists are read from their own
// header and table, so a code added there and not here fails.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "Errors.h"
#include "qxNetconf/ErrorTags.h"

namespace qx::cli::test {
namespace {

std::string readText(const char *path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(file.good() || file.eof()) << path;
    return text.str();
}

// The host's numbers of the names the channel's header writes as "-ENAME"
// ("the numbers are the build target's"): a name the header gains must be
// added here, where its number is known.
const std::map<std::string, int> kHostNumbers = {
    {"EACCES", EACCES},
    {"EAGAIN", EAGAIN},
    {"ECONNREFUSED", ECONNREFUSED},
    {"ECONNRESET", ECONNRESET},
    {"EHOSTUNREACH", EHOSTUNREACH},
    {"EINVAL", EINVAL},
    {"EKEYREJECTED", EKEYREJECTED},
    {"ENOENT", ENOENT},
    {"EPROTO", EPROTO},
    {"ERANGE", ERANGE},
    {"ETIMEDOUT", ETIMEDOUT},
};

std::string named(const std::string &name, int result)
{
    return name + " (" + std::to_string(result) + ")";
}

TEST(ResultNames, EveryResultOfTheNetconfChannelHeader)
{
    const std::string header = readText(QXLTE_NETCONF_SSH_HEADER);
    size_t seen = 0;
    // "-71  EPROTO", "-22 (EINVAL)": the router's numbers with their names.
    const std::regex numbered("-([0-9]+) +\\(?(E[A-Z0-9]+)\\b");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), numbered); it != std::sregex_iterator(); ++it) {
        int result = -std::stoi((*it)[1]);
        EXPECT_EQ(resultName(result), named((*it)[2], result)) << (*it)[0];
        ++seen;
    }
    // "-ETIMEDOUT": the host's number.
    const std::regex symbolic("-(E[A-Z0-9]+)\\b");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), symbolic); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        auto number = kHostNumbers.find(name);
        if (number == kHostNumbers.end()) {
            ADD_FAILURE() << name << " is in the header but not in this test's table of host numbers";
            continue;
        }
        EXPECT_EQ(resultName(-number->second), named(name, -number->second));
        ++seen;
    }
    EXPECT_GE(seen, 20u) << "the header's lists were not found: " << QXLTE_NETCONF_SSH_HEADER;
}

TEST(ResultNames, EveryCodeOfTheErrorTagTable)
{
    // The names of the codes, as the table's header documents them:
    // "//   data-exists   -17  EEXIST".
    const std::string header = readText(QXLTE_ERROR_TAGS_HEADER);
    std::map<std::string, std::pair<int, std::string>> documented;
    const std::regex row("//   ([a-z-]+) +(-[0-9]+) +(E[A-Z0-9]+)");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), row); it != std::sregex_iterator(); ++it) {
        documented[(*it)[1]] = {std::stoi((*it)[2]), (*it)[3]};
    }

    const int last = static_cast<int>(qx::netconf::ErrorTag::PartialOperation);
    for (int index = 0; index <= last; ++index) {
        auto tag = static_cast<qx::netconf::ErrorTag>(index);
        const std::string tagName = qx::netconf::errorTagName(tag);
        const int code = qx::netconf::errorTagCode(tag);
        auto entry = documented.find(tagName);
        ASSERT_NE(entry, documented.end()) << tagName << " is not documented in " << QXLTE_ERROR_TAGS_HEADER;
        EXPECT_EQ(code, entry->second.first) << tagName;
        EXPECT_EQ(resultName(code), named(entry->second.second, code)) << tagName;
    }
    const int unknown = qx::netconf::errorTagResult("no-such-tag");
    EXPECT_NE(resultName(unknown), std::to_string(unknown));
}

TEST(ResultNames, SuccessAndUnknownCodesPrintAsNumbers)
{
    EXPECT_EQ(resultName(0), "0");
    EXPECT_EQ(resultName(3), "3");
    EXPECT_EQ(resultName(-4095), "-4095");
}

} // namespace
} // namespace qx::cli::test
