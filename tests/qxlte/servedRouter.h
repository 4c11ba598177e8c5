// qxlte against the simulated router served over SSH: the command line that
// reaches it, and a served router set up in full.
#pragma once

#include <string>
#include <vector>

#include "qxlteProcess.h"
#include "sshdServer.h"

namespace qx::cli::test {

// --device netconf://USER@127.0.0.1:PORT with the fixture's identity and
// known hosts, then Args.
std::vector<std::string> deviceArgs(const qx::agent::test::SshdServer &server, const std::vector<std::string> &args);

// The served router's state file holds a router fully set up (the LTE
// interfaces and the service), made on the simulated router in Scratch.
void setUpServedRouter(const qx::agent::test::SshdServer &server, const Qxlte &scratch);

} // namespace qx::cli::test
