// The agent's log lines: every line of the agent core's log sink comes here;
// lines at or above the chosen level go to standard error in the agent's
// format, and every LogListener sees every line while it lives (the demo
// quotes them, the dialer count reads them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::cli {

struct LogLine {
    uint32_t level;   // 1 info .. 4 error
    std::string text; // as the sink received it, ending in "\n"
};

// Routes the agent core's sink here and lets every level reach it; lines
// below Threshold (1..4, 5 = none) are not printed.
void installLogSink(uint32_t threshold);
// Changes which lines are printed from now on.
void setPrintThreshold(uint32_t threshold);

// Sees every line while it lives.
class LogListener {
  public:
    LogListener();
    virtual ~LogListener();
    LogListener(const LogListener &) = delete;
    LogListener &operator=(const LogListener &) = delete;

    virtual void onLine(const LogLine &line) = 0;
};

// Keeps the lines it sees.
class LogCapture : public LogListener {
  public:
    void onLine(const LogLine &line) override
    {
        lines_.push_back(line);
    }
    // The lines received since the capture began or was last taken.
    std::vector<LogLine> take();

  private:
    std::vector<LogLine> lines_;
};

// The level names of the lines, "info" .. "error", for --log-level.
struct LogLevelName {
    const char *name;
    uint32_t threshold;
};
const std::vector<LogLevelName> &logLevelNames();

// The message of a line: the text after the "] " that ends its prefix.
std::string logMessage(const std::string &line);

} // namespace qx::cli
