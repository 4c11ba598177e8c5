/*
 * Looks up, inserts and removes sessions by binary search, which works only while the vector stays
 * sorted by id without duplicates; add keeps it so by inserting at the position the search gives.
 */
#include "SessionTable.h"

#include <algorithm>

namespace qx::sim {
namespace {

bool byId(const SessionEntry &entry, uint32_t id)
{
    return entry.id < id;
}

} // namespace

const SessionEntry *SessionTable::find(uint32_t id) const
{
    auto at = std::lower_bound(sessions.begin(), sessions.end(), id, byId);
    return at != sessions.end() && at->id == id ? &*at : nullptr;
}

void SessionTable::add(SessionEntry entry)
{
    auto at = std::lower_bound(sessions.begin(), sessions.end(), entry.id, byId);
    if (at != sessions.end() && at->id == entry.id) {
        *at = std::move(entry);
    } else {
        sessions.insert(at, std::move(entry));
    }
}

void SessionTable::remove(uint32_t id)
{
    auto at = std::lower_bound(sessions.begin(), sessions.end(), id, byId);
    if (at != sessions.end() && at->id == id) {
        sessions.erase(at);
    }
    // Done even when the id was not listed, so a lock never outlives its holder's removal.
    if (runningHolder == id) {
        runningHolder = kNoSession;
    }
}

} // namespace qx::sim
