// NETCONF errors of the simulated Comware router and the negative result each
// one becomes at the agent core's channel.
//
//   error-tag                result  errno
//   malformed-message         -71    EPROTO   not one well-formed rpc document
//   unknown-namespace          -2    ENOENT   element in a namespace the router does not serve
//   unknown-element            -2    ENOENT   element the router has no table or leaf for
//   unknown-attribute          -2    ENOENT   attribute other than message-id / operation
//   missing-element           -22    EINVAL   a required element (target, config, key leaf) is absent
//   missing-attribute         -22    EINVAL   rpc without message-id
//   bad-element               -22    EINVAL   element in the wrong place, given twice, or read-only
//   bad-attribute             -22    EINVAL   operation attribute with a value RFC 6241 does not know
//   invalid-value             -22    EINVAL   value out of range or malformed; IfIndex or IfName that
//                                             names no interface; unknown security zone
//   too-big                    -7    E2BIG    request larger than the router accepts
//   data-exists               -17    EEXIST   create of a row or leaf that exists
//   data-missing              -61    ENODATA  delete of a row or leaf that does not exist
//   operation-not-supported    -1    EPERM    rpc other than edit-config (or get, served to servers)
//   operation-failed           -5    EIO      a device rule refused the change, or an injected fault
//
// The numbers are the same on the router's MIPS Linux and on x86 Linux, so a
// result reads the same on every build. An injected fault answers
// operation-failed with the code the fault names.
#pragma once

#include <optional>
#include <string>

namespace qx::sim {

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
};

// The tag as NETCONF writes it ("data-exists").
const char *errorTagName(ErrorTag tag);
// The negative result the tag maps to (see the table above).
int errorTagCode(ErrorTag tag);

struct NetconfError {
    ErrorTag tag = ErrorTag::OperationFailed;
    std::string type;    // error-type: "rpc", "protocol" or "application"
    std::string path;    // error-path: the offending element, e.g. "/rpc/edit-config/config/top/DDR"
    std::string message; // error-message, one line of English
};

// Outcome of one request: code 0 when applied, else negative with the error.
struct Result {
    int code = 0;
    std::optional<NetconfError> error;

    bool ok() const
    {
        return code >= 0;
    }
};

// "data-exists at /rpc/...: message" for logs and test failures.
std::string describe(const Result &result);

} // namespace qx::sim
