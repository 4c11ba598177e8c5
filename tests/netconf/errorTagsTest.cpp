// The error-tag table: the result of every tag NETCONF defines, as the agent
// core's channel documents it, whether the tag comes from the simulated
// router in process or from a router over SSH.
#include <gtest/gtest.h>

#include <string>

#include "qxNetconf/ErrorTags.h"

namespace {

using namespace qx::netconf;

struct TagCase { // NOLINT(clang-analyzer-optin.performance.Padding): a table row, fields in reading order
    ErrorTag tag;
    const char *name;
    int result;
};

void PrintTo(const TagCase &testCase, std::ostream *out)
{
    *out << testCase.name;
}

// Results written as the errno names of quorvexNetconfSsh.h, numbers of x86 and MIPS alike.
const TagCase kTags[] = {
    {ErrorTag::MalformedMessage, "malformed-message", -71},           // EPROTO
    {ErrorTag::UnknownNamespace, "unknown-namespace", -2},            // ENOENT
    {ErrorTag::UnknownElement, "unknown-element", -2},                // ENOENT
    {ErrorTag::UnknownAttribute, "unknown-attribute", -2},            // ENOENT
    {ErrorTag::MissingElement, "missing-element", -22},               // EINVAL
    {ErrorTag::MissingAttribute, "missing-attribute", -22},           // EINVAL
    {ErrorTag::BadElement, "bad-element", -22},                       // EINVAL
    {ErrorTag::BadAttribute, "bad-attribute", -22},                   // EINVAL
    {ErrorTag::InvalidValue, "invalid-value", -22},                   // EINVAL
    {ErrorTag::TooBig, "too-big", -7},                                // E2BIG
    {ErrorTag::DataExists, "data-exists", -17},                       // EEXIST
    {ErrorTag::DataMissing, "data-missing", -61},                     // ENODATA
    {ErrorTag::OperationNotSupported, "operation-not-supported", -1}, // EPERM
    {ErrorTag::OperationFailed, "operation-failed", -5},              // EIO
    {ErrorTag::InUse, "in-use", -16},                                 // EBUSY
    {ErrorTag::AccessDenied, "access-denied", -13},                   // EACCES
    {ErrorTag::LockDenied, "lock-denied", -11},                       // EAGAIN
    {ErrorTag::ResourceDenied, "resource-denied", -12},               // ENOMEM
    {ErrorTag::RollbackFailed, "rollback-failed", -5},                // EIO
    {ErrorTag::PartialOperation, "partial-operation", -5},            // EIO
};

class ErrorTagTable : public testing::TestWithParam<TagCase> {};

TEST_P(ErrorTagTable, TagIsWrittenByItsNameAndReadBackToItsResult)
{
    const TagCase &tag = GetParam();
    EXPECT_STREQ(errorTagName(tag.tag), tag.name);
    EXPECT_EQ(errorTagCode(tag.tag), tag.result);
    EXPECT_EQ(errorTagResult(tag.name), tag.result);
}

INSTANTIATE_TEST_SUITE_P(ErrorTags, ErrorTagTable, testing::ValuesIn(kTags),
                         [](const testing::TestParamInfo<TagCase> &Info) {
                             std::string name;
                             for (const char *c = Info.param.name; *c != '\0'; c++) {
                                 name += *c == '-' ? '_' : *c;
                             }
                             return name;
                         });

TEST(ErrorTags, TagOutsideTheTableIsAnIoError)
{
    for (const char *tag : {"not-a-tag", "", "Data-Exists", "data-exists ", "data"}) {
        EXPECT_EQ(errorTagResult(tag), -5) << "'" << tag << "'";
    }
}

} // namespace
