// The channel's record of its calls (quorvexComwareChannel.h): a ring of the
// newest calls, each kept as the C record a tool reads.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "quorvexComwareChannel.h"

namespace qx::agent {

class ComwareCallRecord {
  public:
    // A fresh entry for the next call, its sequence set and the rest zeroed;
    // it replaces the oldest when the ring is full.
    QX_COMWARE_CALL_RECORD &next(QX_COMWARE_CALL_KIND_E kind, std::string_view text);
    uint32_t copy(QX_COMWARE_CALL_RECORD *records, uint32_t max, uint64_t *dropped) const;
    void reset();

  private:
    std::array<QX_COMWARE_CALL_RECORD, QX_COMWARE_RECORD_CALLS> ring_{};
    uint64_t calls_ = 0; // since the reset; the newest is calls_ - 1 modulo the ring
};

// Copies Text into a record's field of Size bytes, cut to fit, terminated.
void copyRecordField(char *field, size_t size, std::string_view text);

} // namespace qx::agent
