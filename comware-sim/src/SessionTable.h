// The served sessions of one router and the holder of its running
// datastore's lock, as every process on the router shares them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::sim {

// The in-process router's session, and "running is not locked".
inline constexpr uint32_t kNoSession = 0;

struct SessionEntry {
    uint32_t id = kNoSession; // the NETCONF session-id: the serving process's pid
    // Names the session's liveness file: a pid may come back for another
    // process, the token never does.
    std::string token;

    bool operator==(const SessionEntry &other) const
    {
        return id == other.id && token == other.token;
    }
};

struct SessionTable {
    std::vector<SessionEntry> sessions; // ordered by id, no id twice
    uint32_t runningHolder = kNoSession;

    const SessionEntry *find(uint32_t id) const;
    void add(SessionEntry entry);
    // Drops the session, and the lock when it held it.
    void remove(uint32_t id);

    bool operator==(const SessionTable &other) const
    {
        return sessions == other.sessions && runningHolder == other.runningHolder;
    }
};

} // namespace qx::sim
