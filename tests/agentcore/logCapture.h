// Captures the agent core's log lines for one test and puts the logging
// settings back afterwards.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct CapturedLine {
    std::string tag;
    uint32_t level = 0;
    std::string text;
};

class LogCapture {
  public:
    // Every line printed (threshold 0), and an empty flex log to start from.
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<CapturedLine> lines() const;
    std::vector<std::string> texts() const;

  private:
    static void receive(void *user, const char *tag, uint32_t level, const char *line);

    mutable std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};
