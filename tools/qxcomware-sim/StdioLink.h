// The server's two ends: the client's bytes on one descriptor, ours on the
// other (standard input and output under an SSH server).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace qx::sim {

class StdioLink {
  public:
    StdioLink(int in, int out) : in_(in), out_(out) {}

    // Bytes read (0 at the end of input, -1 on an error).
    long readSome(char *buffer, size_t size);
    // Before each read, and every Every while the client sends nothing, asks
    // Ended; once it says yes the input reads as ended.
    void watch(std::function<bool()> ended, std::chrono::milliseconds every);
    // All of Bytes; false when the other end is gone.
    bool writeAll(std::string_view bytes);
    // Reads and drops everything until the end of input: a stalled server
    // still goes away when its client does.
    void drainUntilClosed();

  private:
    int in_;
    int out_;
    std::function<bool()> ended_;
    std::chrono::milliseconds every_{0};
};

} // namespace qx::sim
