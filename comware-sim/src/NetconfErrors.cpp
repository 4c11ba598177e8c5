/*
 * Turns error tags into their protocol names and negative errno codes, and results into a line of
 * readable text. One constexpr table holds the name and code for a tag, and both lookups index it
 * by the tag's numeric value. A compile-time check of the row order is what makes that indexing
 * valid.
 */
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {
namespace {

struct TagEntry {
    ErrorTag tag;
    const char *name;
    int code;
};

// The mapping documented in NetconfErrors.h; errno numbers equal on MIPS and x86.
constexpr TagEntry tagTable[] = {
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
};

// Row i must hold the tag whose value is i, because entryOf indexes without searching. Swapping
// two rows stops the build instead of silently pairing a tag with another one's name and code.
constexpr bool tableInTagOrder()
{
    for (size_t i = 0; i < sizeof tagTable / sizeof tagTable[0]; i++) {
        if (static_cast<size_t>(tagTable[i].tag) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableInTagOrder(), "tagTable lists the tags in the order of ErrorTag");

const TagEntry &entryOf(ErrorTag tag)
{
    return tagTable[static_cast<size_t>(tag)];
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

std::string describe(const Result &result)
{
    // Without a NetconfError only the code is known, so a code of -5 reads "failed with -5".
    if (!result.error) {
        return result.ok() ? "ok" : "failed with " + std::to_string(result.code);
    }
    const NetconfError &error = *result.error;
    // The number printed is the one the result carries, not a fresh lookup by tag. A path is added
    // only when there is one, so an error about the whole request reads "tag (code): message".
    std::string text = std::string(errorTagName(error.tag)) + " (" + std::to_string(result.code) + ")";
    if (!error.path.empty()) {
        text += " at " + error.path;
    }
    return text + ": " + error.message;
}

} // namespace qx::sim
