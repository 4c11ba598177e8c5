// What every independent client's test does around the client: a freshly
// started served router (the SSH fixture), the content of one of the
// module's requests in a file for the client to send, the client run with a
// bound on its time and a home folder of its own, and the served router's
// state compared with an in-process router's after the same request.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "sshdServer.h"

namespace qx::sim::test {

// What a client run left: its exit status (-1 when it was killed or could not
// be started), whether it outran its bound, and its two output streams.
struct ClientRun {
    int exitStatus = -1;
    bool timedOut = false;
    std::string output;
    std::string errors;
};
std::ostream &operator<<(std::ostream &out, const ClientRun &run);

// The lines of Text, without their line ends.
std::vector<std::string> linesOf(const std::string &text);

class ServedEditTest : public ::testing::Test {
  protected:
    // The request the clients send: it creates the channel interface, which
    // a fresh router does not have, so a lost edit shows in the state.
    static constexpr const char *kRequest = "QX_NETCONF_CELLULAR_INIT_XML";
    static constexpr auto kClientBound = std::chrono::seconds(60);

    void SetUp() override;

    // The file holding the request's <config> content (its top element).
    std::string editContentFile() const;
    // A folder of the test's own, empty (the client's home or schema folder).
    std::string emptyFolder(const std::string &name) const;
    std::string userName() const;

    // Runs argv[0] with HOME at a folder of the run's own, stopping it at
    // kClientBound.
    ClientRun runClient(const std::vector<std::string> &argv) const;

    // The served router's state equals an in-process router's after the
    // request, and differs from a fresh one's.
    void expectServedStateIsTheInProcessEdit() const;

    std::unique_ptr<qx::agent::test::SshdServer> server_;
};

} // namespace qx::sim::test
