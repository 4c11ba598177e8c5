#include "qxNetconfSshErrors.h"

#include <cerrno>

#include "qxComwareSim/NetconfErrors.h"

namespace qx::agent {
namespace {

// The tags the simulated router answers with keep its results, so that a
// request refused over SSH reads the same as one refused in process.
constexpr sim::ErrorTag sharedTags[] = {
    sim::ErrorTag::MalformedMessage,
    sim::ErrorTag::UnknownNamespace,
    sim::ErrorTag::UnknownElement,
    sim::ErrorTag::UnknownAttribute,
    sim::ErrorTag::MissingElement,
    sim::ErrorTag::MissingAttribute,
    sim::ErrorTag::BadElement,
    sim::ErrorTag::BadAttribute,
    sim::ErrorTag::InvalidValue,
    sim::ErrorTag::TooBig,
    sim::ErrorTag::DataExists,
    sim::ErrorTag::DataMissing,
    sim::ErrorTag::OperationNotSupported,
    sim::ErrorTag::OperationFailed,
};

struct TagResult {
    std::string_view tag;
    QX_ERR_T result;
};

// The other tags of RFC 6241, which only a real router sends.
constexpr TagResult routerOnlyTags[] = {
    {"in-use", -EBUSY},           {"access-denied", -EACCES}, {"lock-denied", -EAGAIN},
    {"resource-denied", -ENOMEM}, {"rollback-failed", -EIO},  {"partial-operation", -EIO},
};

constexpr QX_ERR_T unknownTagResult = -EIO;

} // namespace

QX_ERR_T rpcErrorResult(std::string_view errorTag)
{
    for (sim::ErrorTag tag : sharedTags) {
        if (errorTag == sim::errorTagName(tag)) {
            return sim::errorTagCode(tag);
        }
    }
    for (const TagResult &entry : routerOnlyTags) {
        if (errorTag == entry.tag) {
            return entry.result;
        }
    }
    return unknownTagResult;
}

} // namespace qx::agent
