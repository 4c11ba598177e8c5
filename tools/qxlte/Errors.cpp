#include "Errors.h"

#include <cerrno>

#include "quorvexErrno.h"

namespace qx::cli {
namespace {

struct NamedCode {
    int32_t code; // the positive errno
    const char *name;
};

// The router's errno numbers (MIPS Linux), not the host's: the module reports
// EOVERFLOW as 79 on every build, where x86 Linux has 75. The others are the
// codes the channel passes on, the NETCONF error-tags' among them (the same
// on both).
constexpr NamedCode kCodes[] = {
    {1, "EPERM"},
    {2, "ENOENT"},
    {QX_ESRCH, "ESRCH"},
    {5, "EIO"},
    {7, "E2BIG"},
    {11, "EAGAIN"},
    {QX_ENOMEM, "ENOMEM"},
    {13, "EACCES"},
    {16, "EBUSY"},
    {17, "EEXIST"},
    {QX_EINVAL, "EINVAL"},
    {61, "ENODATA"},
    {71, "EPROTO"},
    {QX_EOVERFLOW, "EOVERFLOW"},
    // The NETCONF session's own failures, numbered as the host numbers them.
    {ETIMEDOUT, "ETIMEDOUT"},
    {ECONNRESET, "ECONNRESET"},
    {ECONNREFUSED, "ECONNREFUSED"},
    {EHOSTUNREACH, "EHOSTUNREACH"},
    {EKEYREJECTED, "EKEYREJECTED"},
    {ERANGE, "ERANGE"},
    {EPROTO, "EPROTO"}, // 71 above is the router's; a MIPS host numbers it otherwise
};

} // namespace

std::string resultName(int32_t result)
{
    if (result >= 0) {
        return std::to_string(result);
    }
    for (const NamedCode &entry : kCodes) {
        if (-entry.code == result) {
            return std::string(entry.name) + " (" + std::to_string(result) + ")";
        }
    }
    return std::to_string(result);
}

} // namespace qx::cli
