#include "ServedSession.h"

#include <cstdio>
#include <string>

#include "qxComwareSim/Router.h"

namespace qx::sim {

ServedSession::ServedSession(Router &router, uint32_t session, StdioLink &link) : router_(router), session_(session)
{
    std::string error;
    open_ = router_.openSession(session_, error);
    if (!open_) {
        (void)std::fprintf(stderr, "qxcomware-sim: %s\n", error.c_str());
        return;
    }
    link.watch([this] { return killed(); }, kKillWatchPeriod);
}

ServedSession::~ServedSession()
{
    if (open_) {
        router_.closeSession(session_);
    }
}

bool ServedSession::killed()
{
    if (!killed_ && router_.sessionEnded(session_)) {
        killed_ = true;
        (void)std::fprintf(stderr, "qxcomware-sim: session %u ended by kill-session\n", session_);
    }
    return killed_;
}

} // namespace qx::sim
