// The flex log: a bounded trail of the most recent messages of every thread,
// oldest dropped first, so that an error's dump shows what led to it.
//
// QX_FlexLogSetFormatData declines (returns nonzero) a message that is empty
// or longer than kMaxMessageBytes once escaped, and a missing format.
#include "qxAgentFlexLog.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>

#include "qxAgentBoundedText.h"
#include "qxAgentErrnoGuard.h"
#include "qxAgentSafeFormat.h"
#include "quorvexLogTemplate.h"

namespace {

constexpr size_t kMaxMessages = 16;
constexpr size_t kMaxMessageBytes = 1024; // the newline that ends it included
constexpr size_t kMaxTrailBytes = 4096;

constexpr int kRecorded = 0;
constexpr int kDeclinedEmpty = 1;
constexpr int kDeclinedTooLong = 2;

// The messages in a ring of fixed slots: recording one copies it once and
// allocates nothing.
class FlexTrail {
  public:
    void add(const char *message, size_t length)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (count_ > 0 && (count_ >= kMaxMessages || bytes_ + length > kMaxTrailBytes)) {
            bytes_ -= slots_[first_].length;
            first_ = (first_ + 1) % kMaxMessages;
            --count_;
        }
        Slot &slot = slots_[(first_ + count_) % kMaxMessages];
        memcpy(slot.text, message, length);
        slot.length = length;
        ++count_;
        bytes_ += length;
    }

    void copyTo(std::string &text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text.clear();
        text.reserve(bytes_);
        for (size_t i = 0; i < count_; ++i) {
            const Slot &slot = slots_[(first_ + i) % kMaxMessages];
            text.append(slot.text, slot.length);
        }
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        first_ = 0;
        count_ = 0;
        bytes_ = 0;
    }

  private:
    struct Slot {
        size_t length;
        char text[kMaxMessageBytes]; // ends in "\n"
    };

    mutable std::mutex mutex_;
    Slot slots_[kMaxMessages] = {};
    size_t first_ = 0;
    size_t count_ = 0;
    size_t bytes_ = 0;
};

FlexTrail g_trail;
thread_local std::string t_snapshot;

} // namespace

namespace qx::agent {

const char *flexLogThreadSnapshot()
{
    return t_snapshot.c_str();
}

} // namespace qx::agent

extern "C" QX_EXPORT int QX_FlexLogSetFormatData(const char *Format, ...)
{
    qx::agent::ErrnoGuard keepErrno;
    if (Format == nullptr) {
        return kDeclinedEmpty;
    }
    // Escaped now, so that the trail can later be dumped as it is, one
    // message per line.
    char message[kMaxMessageBytes + 1];
    qx::agent::BoundedText text(message, kMaxMessageBytes - 1);
    va_list args;
    va_start(args, Format);
    qx::agent::safeVFormat(text, Format, args, nullptr);
    va_end(args);
    if (text.truncated()) {
        return kDeclinedTooLong;
    }
    size_t length = text.size();
    if (length == 0) {
        return kDeclinedEmpty;
    }
    if (message[length - 1] != '\n') {
        message[length++] = '\n';
    }
    g_trail.add(message, length);
    return kRecorded;
}

extern "C" QX_EXPORT const char *QX_FlexLogGetFormatBuff(void)
{
    qx::agent::ErrnoGuard keepErrno;
    // A copy of the calling thread's own: other threads may add or reset
    // while this one prints it.
    g_trail.copyTo(t_snapshot);
    return t_snapshot.c_str();
}

extern "C" QX_EXPORT void QX_FlexLogDataReset(void)
{
    qx::agent::ErrnoGuard keepErrno;
    g_trail.clear();
}
