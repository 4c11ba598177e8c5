// qxcomware-sim: serves the simulated Comware router over NETCONF on standard
// input and output, e.g. as "Subsystem netconf /path/qxcomware-sim --state F"
// of an SSH server. Each session is one process; the state file carries the
// router from one session (and from qxlte) to the next.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "NetconfServer.h"
#include "ServedSession.h"
#include "ServerOptions.h"
#include "StdioLink.h"
#include "qxComwareSim/Router.h"

int main(int argc, char **argv)
{
    // A client that goes away shows as a failed write, not as a signal.
    (void)std::signal(SIGPIPE, SIG_IGN);

    qx::sim::ServerOptions options;
    std::string error;
    switch (qx::sim::parseServerOptions(argc, argv, options, error)) {
    case qx::sim::ParseOutcome::Help: (void)std::fputs(qx::sim::usageText().c_str(), stdout); return 0;
    case qx::sim::ParseOutcome::Error:
        (void)std::fprintf(stderr, "qxcomware-sim: %s\n%s", error.c_str(), qx::sim::usageText().c_str());
        return 2;
    case qx::sim::ParseOutcome::Run: break;
    }

    qx::sim::BootOptions boot;
    qx::sim::FaultPlan faults;
    qx::sim::parseBootText(options.bootText, boot, error);
    qx::sim::parseFaultText(options.faultText, faults, error);
    qx::sim::Router router(boot);
    router.setFaults(faults);
    if (!options.statePath.empty() && !router.useStateFile(options.statePath, error)) {
        (void)std::fprintf(stderr, "qxcomware-sim: %s\n", error.c_str());
        return 1;
    }
    qx::sim::StdioLink link(0, 1);
    qx::sim::ServedSession session(router, static_cast<uint32_t>(getpid()), link);
    return qx::sim::NetconfServer(router, options, link).run();
}
