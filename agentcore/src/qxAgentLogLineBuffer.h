// The buffer a log line is formatted into: the calling thread's own, taken
// once and kept, so that a printed line allocates nothing.
#pragma once

#include <cstddef>
#include <memory>

#include "qxAgentLogSink.h"

namespace qx::agent {

// A line holds this much; longer ones are cut and marked.
constexpr size_t kMaxLineBytes = 8192;
constexpr char kCutMarker[] = "...[cut]\n";

// The sink's headroom, then the line; the marker's terminator ends a cut line.
struct LogLineStorage {
    char bytes[kSinkHeadroomBytes + kMaxLineBytes + sizeof(kCutMarker)];

    char *text()
    {
        return bytes + kSinkHeadroomBytes;
    }
};

// The thread's buffer while this lease lives. A line printed from within a
// sink (which may log) finds the thread's buffer taken and gets a block of
// its own for that line.
class LogLineLease {
  public:
    LogLineLease();
    ~LogLineLease();
    LogLineLease(const LogLineLease &) = delete;
    LogLineLease &operator=(const LogLineLease &) = delete;

    // nullptr when no memory could be had.
    LogLineStorage *storage() const
    {
        return storage_;
    }

  private:
    LogLineStorage *storage_ = nullptr;
    std::unique_ptr<LogLineStorage> nested_;
    bool *taken_ = nullptr; // the thread's buffer is held
};

} // namespace qx::agent
