// Text as a router's answer to an rpc. Whatever it holds, the edit's result
// must be one of the codes quorvexNetconfSsh.h documents, and the reading
// must agree with itself: the kind with the errors found, the result with
// the first error that is not a warning. Where the plain reader reads the
// text in place, it must say exactly what libxml2's reading says, and
// libxml2 must have had nothing to remark on it.
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fuzzCheck.h"
#include "qxNetconf/ErrorTags.h"
#include "qxNetconf/ReplyReading.h"

namespace {

using qx::netconf::ReplyKind;
using qx::netconf::RpcReply;

// The results of an edit as quorvexNetconfSsh.h lists them.
const std::set<int> kDocumentedResults = {0,      -EPROTO, -ENOENT, -EINVAL, -E2BIG,  -EEXIST, -ENODATA,
                                          -EPERM, -EIO,    -EBUSY,  -EACCES, -EAGAIN, -ENOMEM};

constexpr std::string_view kLookupPath[] = {"top", "Ifmgr", "Interfaces"};

qx::netconf::RowQuery LookupQuery()
{
    qx::netconf::RowQuery query;
    query.ns = "http://www.h3c.com/netconf/data:1.0";
    query.path = kLookupPath;
    query.pathLength = std::size(kLookupPath);
    query.row = "Interface";
    query.key = "Name";
    query.keyValue = "Eth-channel1/0/0:0";
    query.leaf = "IfIndex";
    return query;
}

size_t g_diagnostics = 0;

void CountDiagnostic(const char *)
{
    g_diagnostics++;
}

constexpr qx::netconf::ErrorTag kLastTag = qx::netconf::ErrorTag::PartialOperation;

// Every tag's name maps back to its own code.
void CheckTagTable()
{
    for (int i = 0; i <= static_cast<int>(kLastTag); i++) {
        auto tag = static_cast<qx::netconf::ErrorTag>(i);
        QX_FUZZ_CHECK(qx::netconf::errorTagResult(qx::netconf::errorTagName(tag)) == qx::netconf::errorTagCode(tag));
        QX_FUZZ_CHECK(kDocumentedResults.count(qx::netconf::errorTagCode(tag)) == 1);
    }
}

void CheckReading(const RpcReply &Reply)
{
    const int result = qx::netconf::editResult(Reply);
    QX_FUZZ_CHECK(kDocumentedResults.count(result) == 1);
    QX_FUZZ_CHECK((Reply.kind == ReplyKind::Errors) == !Reply.errors.empty());
    QX_FUZZ_CHECK((Reply.kind == ReplyKind::Unreadable) == !Reply.problem.empty());
    QX_FUZZ_CHECK(Reply.kind != ReplyKind::Data || Reply.hasData);
    switch (Reply.kind) {
    case ReplyKind::Ok: QX_FUZZ_CHECK(result == 0); break;
    case ReplyKind::Errors: {
        int expected = 0;
        for (const qx::netconf::RpcError &error : Reply.errors) {
            QX_FUZZ_CHECK(!error.severity.empty());
            if (!error.isWarning()) {
                expected = qx::netconf::errorTagResult(error.tag);
                break;
            }
        }
        QX_FUZZ_CHECK(result == expected);
        break;
    }
    default: QX_FUZZ_CHECK(result == -EPROTO); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    CheckTagTable();
    qx::xml::setDiagnosticSink(CountDiagnostic);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);
    const qx::netconf::RowQuery query = LookupQuery();
    g_diagnostics = 0;
    const RpcReply reply = qx::netconf::readParsedRpcReply(text, &query);
    const size_t parseDiagnostics = g_diagnostics;
    CheckReading(reply);
    if (const std::optional<RpcReply> plain = qx::netconf::readPlainRpcReply(text, &query)) {
        QX_FUZZ_CHECK(*plain == reply);
        QX_FUZZ_CHECK(parseDiagnostics == 0);
    }
    // A request (an rpc with the message-id its reply must carry) is never read as a reply.
    if (qx::netconf::requestMessageId(text)) {
        QX_FUZZ_CHECK(reply.kind == ReplyKind::Unreadable);
    }
    return 0;
}
