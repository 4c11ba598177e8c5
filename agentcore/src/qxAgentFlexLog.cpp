// The flex log: a bounded trail of the most recent messages of every thread,
// oldest dropped first, so that an error's dump shows what led to it.
//
// QX_FlexLogSetFormatData declines (returns nonzero) a message that is empty
// or longer than kMaxMessageBytes once escaped, and a missing format.
#include "qxAgentFlexLog.h"

#include <cstdarg>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "qxAgentErrnoGuard.h"
#include "qxAgentSafeFormat.h"
#include "quorvexLogTemplate.h"

namespace {

constexpr size_t kMaxMessages = 16;
constexpr size_t kMaxMessageBytes = 1024;
constexpr size_t kMaxTrailBytes = 4096;

constexpr int kRecorded = 0;
constexpr int kDeclinedEmpty = 1;
constexpr int kDeclinedTooLong = 2;

class FlexTrail {
  public:
    void Add(std::string Message)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!messages_.empty() && (messages_.size() >= kMaxMessages || bytes_ + Message.size() > kMaxTrailBytes)) {
            bytes_ -= messages_.front().size();
            messages_.pop_front();
        }
        bytes_ += Message.size();
        messages_.push_back(std::move(Message));
    }

    void CopyTo(std::string &Text) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Text.clear();
        Text.reserve(bytes_);
        for (const std::string &message : messages_) {
            Text += message;
        }
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
        bytes_ = 0;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::string> messages_; // each ends in "\n"
    size_t bytes_ = 0;
};

FlexTrail g_trail;
thread_local std::string t_snapshot;

} // namespace

namespace qxagent {

const char *FlexLogThreadSnapshot()
{
    return t_snapshot.c_str();
}

} // namespace qxagent

extern "C" QX_EXPORT int QX_FlexLogSetFormatData(const char *Format, ...)
{
    qxagent::ErrnoGuard keepErrno;
    if (Format == nullptr) {
        return kDeclinedEmpty;
    }
    va_list args;
    va_start(args, Format);
    // Escaped now, so that the trail can later be dumped as it is, one
    // message per line.
    qxagent::SafeFormatResult message = qxagent::SafeVFormat(Format, args, kMaxMessageBytes - 1, nullptr);
    va_end(args);
    if (message.Truncated) {
        return kDeclinedTooLong;
    }
    if (message.Text.empty()) {
        return kDeclinedEmpty;
    }
    if (message.Text.back() != '\n') {
        message.Text.push_back('\n');
    }
    g_trail.Add(std::move(message.Text));
    return kRecorded;
}

extern "C" QX_EXPORT const char *QX_FlexLogGetFormatBuff(void)
{
    qxagent::ErrnoGuard keepErrno;
    // A copy of the calling thread's own: other threads may add or reset
    // while this one prints it.
    g_trail.CopyTo(t_snapshot);
    return t_snapshot.c_str();
}

extern "C" QX_EXPORT void QX_FlexLogDataReset(void)
{
    qxagent::ErrnoGuard keepErrno;
    g_trail.Clear();
}
