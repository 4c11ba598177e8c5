/*
 * Builds requests for the simulated router, sends them, and turns results and files into forms a
 * test can compare. A module request gets its text from the catalogue and its interface index from
 * the router at the moment of sending. Results become gtest assertion results that describe a
 * mismatch, and the file helpers work on paths that tests mostly take from a ScratchDir.
 */
#include "simTestSupport.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "qxPosix/AtomicReplace.h"
#include "qxPosix/RegularFile.h"

namespace qx::sim::test {
namespace {

// State files and fixtures of these tests are small.
constexpr size_t kMaxFileSize = 64 << 20;

} // namespace

std::string editRpc(const std::string &body, const std::string &topOp)
{
    std::string top = "<top xmlns='" QX_COMWARE_CONFIG_NS_DEFAULT "'";
    // The operation attribute needs the web prefix: top declares its own default namespace, and an
    // unprefixed attribute would not belong to the NETCONF one.
    if (!topOp.empty()) {
        top += " web:operation='" + topOp + "'";
    }
    return "<rpc message-id='101' xmlns='urn:ietf:params:xml:ns:netconf:base:1.0' "
           "xmlns:web='urn:ietf:params:xml:ns:netconf:base:1.0'> <edit-config> <target> <running/> </target> "
           "<config> " +
           top + "> " + body + " </top> </config> </edit-config> </rpc>";
}

std::string fill(const ModuleRequest &request, unsigned index)
{
    return qx::lte::test::expectedRequest(request.name, index);
}

Result sendModuleRequest(Router &router, const ModuleRequest &request)
{
    // Looked up for each request because the index can come into being during a series:
    // cellularInit creates the channel interface whose index ddrInit then needs.
    uint32_t index = router.lookupIfIndex(request.index == IndexOf::Channel ? channelName : cellularName);
    return router.editConfig(fill(request, index), request.editOp);
}

void runInitialization(Router &router)
{
    for (const ModuleRequest &request : initializationOrder) {
        Result result = sendModuleRequest(router, request);
        // A failed assertion leaves only this function, so the calling test carries on after it.
        ASSERT_TRUE(result.ok()) << request.name << ": " << qx::sim::describe(result);
    }
}

std::string rowsText(const Router &router, const std::string &table)
{
    std::string text;
    for (const auto &row : router.rows(table)) {
        if (!text.empty()) {
            text += "; ";
        }
        std::string fields;
        for (const auto &[leaf, value] : row) {
            // The separator goes before every field but the first, giving "Enable=1 IfIndex=4"
            // without a trailing space.
            fields += fields.empty() ? "" : " ";
            fields += leaf;
            fields += "=";
            fields += value;
        }
        text += fields;
    }
    return text;
}

::testing::AssertionResult failsWith(const Result &result, ErrorTag tag)
{
    if (!result.error || result.error->tag != tag) {
        return ::testing::AssertionFailure()
               << "expected " << qx::sim::errorTagName(tag) << ", got " << qx::sim::describe(result);
    }
    // The tag and the numeric code are separate fields of a result, so a right tag with a wrong
    // code fails too.
    if (result.code != qx::sim::errorTagCode(tag)) {
        return ::testing::AssertionFailure() << "code " << result.code << " for " << qx::sim::errorTagName(tag);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult succeeds(const Result &result)
{
    if (!result.ok()) {
        return ::testing::AssertionFailure() << qx::sim::describe(result);
    }
    return ::testing::AssertionSuccess();
}

ScratchDir::ScratchDir()
{
    // mkdtemp writes the unique name into the buffer it is given, so the pattern has to be a
    // writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "qxsimtest.XXXXXX").string();
    path_ = mkdtemp(pattern.data());
}

ScratchDir::~ScratchDir()
{
    std::filesystem::remove_all(path_);
}

std::string readFile(const std::string &path)
{
    std::string text;
    // A file that cannot be read gives the same empty text as an empty file; tests that must tell
    // them apart need another check.
    return qx::posix::readRegularFile(path, kMaxFileSize, text).ok() ? text : std::string();
}

void writeFile(const std::string &path, const std::string &text)
{
    qx::posix::Status status = qx::posix::replaceFile(path, text, 0644);
    if (!status.ok()) {
        // Does not stop the test, so later checks may fail as a consequence of this one.
        ADD_FAILURE() << status.message;
    }
}

} // namespace qx::sim::test
