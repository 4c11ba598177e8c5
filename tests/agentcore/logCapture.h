// Captures the agent core's log lines for one test and puts the logging
// settings back afterwards.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLine {
    std::string Tag;
    uint32_t Level = 0;
    std::string Text;
};

class LogCapture {
  public:
    // Every line printed (threshold 0), and an empty flex log to start from.
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<CapturedLine> Lines() const;
    std::vector<std::string> Texts() const;

  private:
    static void Receive(void *User, const char *Tag, uint32_t Level, const char *Line);

    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};
