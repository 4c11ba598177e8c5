/*
 * Translates a NETCONF error tag between its enum value, its wire text and a negative errno-style
 * result. A single constant table carries the three forms. Lookups by enum value index that table
 * directly, so its rows must stay in the enum's order, which is checked at compile time; lookups
 * by text compare row by row and fall back to a general I/O error.
 */
#include "qxNetconf/ErrorTags.h"

#include <cstddef>

namespace qx::netconf {
namespace {

struct TagEntry {
    const char *name;
    ErrorTag tag;
    int code;
};

// The mapping documented in ErrorTags.h; errno numbers equal on MIPS and x86.
constexpr TagEntry kTagTable[] = {
    {"malformed-message", ErrorTag::MalformedMessage, -71},           // EPROTO
    {"unknown-namespace", ErrorTag::UnknownNamespace, -2},            // ENOENT
    {"unknown-element", ErrorTag::UnknownElement, -2},                // ENOENT
    {"unknown-attribute", ErrorTag::UnknownAttribute, -2},            // ENOENT
    {"missing-element", ErrorTag::MissingElement, -22},               // EINVAL
    {"missing-attribute", ErrorTag::MissingAttribute, -22},           // EINVAL
    {"bad-element", ErrorTag::BadElement, -22},                       // EINVAL
    {"bad-attribute", ErrorTag::BadAttribute, -22},                   // EINVAL
    {"invalid-value", ErrorTag::InvalidValue, -22},                   // EINVAL
    {"too-big", ErrorTag::TooBig, -7},                                // E2BIG
    {"data-exists", ErrorTag::DataExists, -17},                       // EEXIST
    {"data-missing", ErrorTag::DataMissing, -61},                     // ENODATA
    {"operation-not-supported", ErrorTag::OperationNotSupported, -1}, // EPERM
    {"operation-failed", ErrorTag::OperationFailed, -5},              // EIO
    {"in-use", ErrorTag::InUse, -16},                                 // EBUSY
    {"access-denied", ErrorTag::AccessDenied, -13},                   // EACCES
    {"lock-denied", ErrorTag::LockDenied, -11},                       // EAGAIN
    {"resource-denied", ErrorTag::ResourceDenied, -12},               // ENOMEM
    {"rollback-failed", ErrorTag::RollbackFailed, -5},                // EIO
    {"partial-operation", ErrorTag::PartialOperation, -5},            // EIO
};

constexpr int kUnknownTagResult = -5; // EIO

// True when each row sits at the position of its tag's enum value, for example DataExists, value
// 10, in row 10. Inserting a tag in the middle of the enum without a row at the same place fails
// the build.
constexpr bool tableInTagOrder()
{
    for (size_t i = 0; i < sizeof kTagTable / sizeof kTagTable[0]; i++) {
        if (static_cast<size_t>(kTagTable[i].tag) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableInTagOrder(), "tagTable lists the tags in the order of ErrorTag");

// Tag must be a declared enumerator, since its value becomes the index with no range check.
const TagEntry &entryOf(ErrorTag tag)
{
    return kTagTable[static_cast<size_t>(tag)];
}

} // namespace

const char *errorTagName(ErrorTag tag)
{
    return entryOf(tag).name;
}

int errorTagCode(ErrorTag tag)
{
    return entryOf(tag).code;
}

// The match is exact, case included: "data-exists" gives -17, while an empty text gives -5.
int errorTagResult(std::string_view tagName)
{
    for (const TagEntry &entry : kTagTable) {
        if (tagName == entry.name) {
            return entry.code;
        }
    }
    return kUnknownTagResult;
}

} // namespace qx::netconf
