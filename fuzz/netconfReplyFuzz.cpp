// Text as a router's answer to an rpc. Whatever it holds, the edit's result
// must be one of the codes quorvexNetconfSsh.h documents, and the reading
// must agree with itself: the kind with the errors found, the result with
// the first error that is not a warning; a reader kept from input to input
// must read each as a fresh one does. Taken as the answer to an interface
// lookup, it says "no such interface" only when it is a well-formed reply
// whose data lacks the row: never is a 0 taken for absence.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "fuzzCheck.h"
#include "qxNetconf/ErrorTags.h"
#include "qxNetconf/ReplyReading.h"
#include "qxNetconfSshLookup.h"

namespace {

using qx::netconf::ReplyKind;
using qx::netconf::RpcReply;

// The results of an edit as quorvexNetconfSsh.h lists them.
const std::set<int> kDocumentedResults = {0,      -EPROTO, -ENOENT, -EINVAL, -E2BIG,  -EEXIST, -ENODATA,
                                          -EPERM, -EIO,    -EBUSY,  -EACCES, -EAGAIN, -ENOMEM};

size_t g_diagnostics = 0;

void countDiagnostic(const char *)
{
    g_diagnostics++;
}

constexpr qx::netconf::ErrorTag kLastTag = qx::netconf::ErrorTag::PartialOperation;

// Every tag's name maps back to its own code.
void checkTagTable()
{
    for (int i = 0; i <= static_cast<int>(kLastTag); i++) {
        auto tag = static_cast<qx::netconf::ErrorTag>(i);
        QX_FUZZ_CHECK(qx::netconf::errorTagResult(qx::netconf::errorTagName(tag)) == qx::netconf::errorTagCode(tag));
        QX_FUZZ_CHECK(kDocumentedResults.count(qx::netconf::errorTagCode(tag)) == 1);
    }
}

void checkReading(const RpcReply &reply)
{
    const int result = qx::netconf::editResult(reply);
    QX_FUZZ_CHECK(kDocumentedResults.count(result) == 1);
    QX_FUZZ_CHECK((reply.kind == ReplyKind::Errors) == !reply.errors.empty());
    QX_FUZZ_CHECK((reply.kind == ReplyKind::Unreadable) == !reply.problem.empty());
    QX_FUZZ_CHECK(reply.kind != ReplyKind::Data || reply.hasData);
    switch (reply.kind) {
    case ReplyKind::Ok: QX_FUZZ_CHECK(result == 0); break;
    case ReplyKind::Errors: {
        int expected = 0;
        for (const qx::netconf::RpcError &error : reply.errors) {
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

// The lookup's answer: none only from a well-formed reply with data and no such row.
void checkLookup(const RpcReply &reply)
{
    const qx::netconfssh::LookupAnswer answer = qx::netconfssh::interfaceIndexFromReply(reply);
    if (answer.answered() && answer.ifIndex == 0) {
        QX_FUZZ_CHECK(reply.kind != ReplyKind::Unreadable && reply.kind != ReplyKind::Notification);
        QX_FUZZ_CHECK(reply.hasData && !reply.row.rowFound);
    }
    if (!answer.answered()) {
        QX_FUZZ_CHECK(answer.ifIndex == 0);
    }
    if (reply.kind == ReplyKind::Unreadable) {
        QX_FUZZ_CHECK(answer.cause == QX_COMWARE_CAUSE_UNREADABLE);
    }
    if (answer.answered() && answer.ifIndex != 0) {
        QX_FUZZ_CHECK(reply.row.rowFound && reply.row.leaf);
        QX_FUZZ_CHECK(std::strtoull(reply.row.leaf->c_str(), nullptr, 10) == answer.ifIndex);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    checkTagTable();
    qx::xml::setDiagnosticSink(countDiagnostic);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);
    const qx::netconf::RowQuery query =
        qx::netconfssh::interfaceLookupQuery(QX_COMWARE_DATA_NS_DEFAULT, "Eth-channel1/0/0:0");
    g_diagnostics = 0;
    const RpcReply reply = qx::netconf::readRpcReply(text, &query);
    QX_FUZZ_CHECK(g_diagnostics <= qx::xml::maxDiagnosticsPerParse + 1);
    checkReading(reply);
    checkLookup(reply);
    // The client's reader, kept across inputs as across a session's replies.
    static qx::netconf::ReplyReader reader;
    static RpcReply kept;
    reader.read(text, &query, kept);
    QX_FUZZ_CHECK(kept == reply);
    // A request (an rpc with the message-id its reply must carry) is never read as a reply.
    if (qx::netconf::requestMessageId(text)) {
        QX_FUZZ_CHECK(reply.kind == ReplyKind::Unreadable);
    }
    return 0;
}
