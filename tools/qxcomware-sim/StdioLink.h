// The server's two ends: the client's bytes on one descriptor, ours on the
// other (standard input and output under an SSH server).
#pragma once

#include <cstddef>
#include <string_view>

namespace qx::sim {

class StdioLink {
  public:
    StdioLink(int in, int out) : in_(in), out_(out) {}

    // Bytes read (0 at the end of input, -1 on an error).
    long readSome(char *buffer, size_t size);
    // All of Bytes; false when the other end is gone.
    bool writeAll(std::string_view bytes);
    // Reads and drops everything until the end of input: a stalled server
    // still goes away when its client does.
    void drainUntilClosed();

  private:
    int in_;
    int out_;
};

} // namespace qx::sim
