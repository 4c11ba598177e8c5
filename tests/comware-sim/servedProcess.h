// qxcomware-sim run as a NETCONF server on pipes, a whole session fed to it
// at once: for the tests of served routers.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace qx::sim::test {

inline constexpr char kEndOfMessage[] = "]]>]]>";
inline constexpr char kClientHello[] = "<hello xmlns='urn:ietf:params:xml:ns:netconf:base:1.0'><capabilities>"
                                       "<capability>urn:ietf:params:netconf:base:1.0</capability></capabilities>"
                                       "</hello>";

struct ServedProcess {
    pid_t pid = -1;
    int out = -1;
};

// qxcomware-sim --base10-only with Args, Session (small enough for the pipe)
// written to its input and the input closed.
ServedProcess startServed(const std::vector<std::string> &args, const std::string &session);

// Everything it wrote, once it has ended; Status is waitpid's (-1 when it
// could not be waited for).
std::string finishServed(ServedProcess &process, int &status);

} // namespace qx::sim::test
