// The session table's home and the rules of its sessions: they register,
// take and give back the lock of running, and end one another. Beside a
// state file the table is shared, under the state file's lock, by every
// process on that file; without one it is this router's own.
//
// A session proves it is alive by holding an flock on a liveness file of
// its own ("<state>.session-<id>-<token>.lock") for as long as it runs: the
// kernel lets that go when the process ends, however it ends, and a later
// process given the same pid holds another file. An entry whose file is not
// locked is a session that has ended; it is dropped, with its lock, at the
// next look at the table.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "SessionTable.h"
#include "qxComwareSim/NetconfErrors.h"
#include "qxPosix/FileLock.h"

namespace qx::sim {

class SessionStore {
  public:
    SessionStore() = default;
    ~SessionStore();
    SessionStore(const SessionStore &) = delete;
    SessionStore &operator=(const SessionStore &) = delete;

    // Where the table lives from now on: beside StatePath, in memory when it
    // is empty. Sessions are opened after this is settled.
    void useStateFile(const std::string &statePath);

    // These take the state file's lock themselves.
    Result open(uint32_t id);
    // Unregisters, letting its lock go; nothing for a session not open here.
    void close(uint32_t id);
    Result lockRunning(uint32_t id);
    Result unlockRunning(uint32_t id);
    Result kill(uint32_t caller, uint32_t target);

    // Whether Session may change running now. Called with the state file
    // locked, as an edit holds it from its reload to its write.
    Result checkWritable(uint32_t id);

    // True once a session opened here has ended: closed, or killed by
    // another session. Cheap enough to ask between two reads of input.
    bool ended(uint32_t id) const;

  private:
    struct OwnSession {
        std::string token;
        qx::posix::FileLock liveness; // held while the session runs (state file only)
    };

    std::string tablePath() const;
    std::string livenessPath(const SessionEntry &entry) const;
    bool alive(const SessionEntry &entry) const;
    // The table with ended sessions dropped; Pruned says whether any was.
    bool read(SessionTable &table, bool &pruned, std::string &error);
    bool write(const SessionTable &table, std::string &error);
    template <typename Change> Result change(Change &&change);

    std::string statePath_;
    SessionTable memory_;
    std::map<uint32_t, OwnSession> own_;
};

} // namespace qx::sim
