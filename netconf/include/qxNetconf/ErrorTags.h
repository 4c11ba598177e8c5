// The error-tags of NETCONF (RFC 6241 appendix A) and the negative result
// each one becomes at the agent core's channel, whichever device answered:
// the simulated router in process, or a router over SSH.
//
//   error-tag                result  errno
//   malformed-message         -71    EPROTO
//   unknown-namespace          -2    ENOENT
//   unknown-element            -2    ENOENT
//   unknown-attribute          -2    ENOENT
//   missing-element           -22    EINVAL
//   missing-attribute         -22    EINVAL
//   bad-element               -22    EINVAL
//   bad-attribute             -22    EINVAL
//   invalid-value             -22    EINVAL
//   too-big                    -7    E2BIG
//   data-exists               -17    EEXIST
//   data-missing              -61    ENODATA
//   operation-not-supported    -1    EPERM
//   operation-failed           -5    EIO
//   in-use                    -16    EBUSY
//   access-denied             -13    EACCES
//   lock-denied               -11    EAGAIN
//   resource-denied           -12    ENOMEM
//   rollback-failed            -5    EIO
//   partial-operation          -5    EIO
//   any other tag              -5    EIO
//
// Of the tags from in-use on, the simulated router sends in-use and
// lock-denied (the lock of its served sessions); only a real router sends
// the others.
//
// The numbers are the same on the router's MIPS Linux and on x86 Linux, so a
// result reads the same on every build.
#pragma once

#include <string_view>

namespace qx::netconf {

enum class ErrorTag {
    MalformedMessage,
    UnknownNamespace,
    UnknownElement,
    UnknownAttribute,
    MissingElement,
    MissingAttribute,
    BadElement,
    BadAttribute,
    InvalidValue,
    TooBig,
    DataExists,
    DataMissing,
    OperationNotSupported,
    OperationFailed,
    InUse,
    AccessDenied,
    LockDenied,
    ResourceDenied,
    RollbackFailed,
    PartialOperation,
};

// The tag as NETCONF writes it ("data-exists").
const char *errorTagName(ErrorTag tag);
// The negative result the tag maps to (see the table above).
int errorTagCode(ErrorTag tag);
// The result of an rpc-error by the tag text a peer sent; -5 for a tag not in the table.
int errorTagResult(std::string_view tagName);

} // namespace qx::netconf
