#include "qxComwareCallRecord.h"

#include <algorithm>
#include <cstring>

namespace qx::agent {

void copyRecordField(char *field, size_t size, std::string_view text)
{
    size_t length = std::min(text.size(), size - 1);
    text.copy(field, length); // not memcpy: an empty view may have no data at all
    field[length] = '\0';
}

QX_COMWARE_CALL_RECORD &ComwareCallRecord::next(QX_COMWARE_CALL_KIND_E kind, std::string_view text)
{
    QX_COMWARE_CALL_RECORD &entry = ring_[calls_ % ring_.size()];
    // Only the fixed part and the first bytes of each text are cleared: a
    // request's whole 4 KiB field is written by the copy below.
    entry.Sequence = ++calls_;
    entry.Kind = kind;
    entry.Outcome = QX_COMWARE_CALL_ACCEPTED;
    entry.Cause = QX_COMWARE_CAUSE_NONE;
    entry.HoldOffCause = QX_COMWARE_CAUSE_NONE;
    entry.Result = 0;
    entry.IfIndex = 0;
    entry.Operation = QX_NETCONF_GET;
    entry.EditOperation = QX_NETCONF_EDIT_MERGE;
    entry.TextLength = static_cast<uint32_t>(std::min<size_t>(text.size(), UINT32_MAX));
    copyRecordField(entry.Text, sizeof entry.Text, text);
    entry.ErrorTag[0] = '\0';
    entry.ErrorMessage[0] = '\0';
    entry.ErrorPath[0] = '\0';
    return entry;
}

uint32_t ComwareCallRecord::copy(QX_COMWARE_CALL_RECORD *records, uint32_t max, uint64_t *dropped) const
{
    uint64_t kept = std::min<uint64_t>(calls_, ring_.size());
    if (dropped != nullptr) {
        *dropped = calls_ - kept;
    }
    if (records == nullptr) {
        return 0;
    }
    uint64_t copied = std::min<uint64_t>(kept, max);
    for (uint64_t i = 0; i < copied; ++i) {
        records[i] = ring_[(calls_ - copied + i) % ring_.size()];
    }
    return static_cast<uint32_t>(copied);
}

void ComwareCallRecord::reset()
{
    calls_ = 0;
}

} // namespace qx::agent
