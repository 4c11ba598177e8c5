// The session table as JSON, the file beside the state file that every
// process serving the router shares:
//
//   {"format": "qx-comware-sim-sessions", "version": 1, "runningLock": ID,
//    "sessions": [{"id": ID, "token": "<hex>"}, ...]}
//
// runningLock is 0 when running is not locked, else a listed session's id.
// The state file's own format stays as it is: sessions come and go far more
// often than the router's configuration changes, and only served routers
// have them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "SessionTable.h"

namespace qx::sim {

// More sessions than one router is ever served at once; a longer table is
// refused rather than read.
inline constexpr size_t kMaxSessions = 1024;
inline constexpr size_t kMaxTokenLength = 64;

std::string sessionsToJson(const SessionTable &table);
// False with the reason when Text is not such a document; Table is then unchanged.
bool sessionsFromJson(std::string_view text, SessionTable &table, std::string &error);

} // namespace qx::sim
