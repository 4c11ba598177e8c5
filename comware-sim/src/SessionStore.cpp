/*
 * Keeps the table of open sessions and of the one holding the lock on running: in a file shared
 * between processes when a state path is set, in memory otherwise. Registering, closing, locking
 * and killing go through change, which takes the state file's lock, reads the table, drops ended
 * sessions, runs the caller's edit and writes back what differs. own_ holds the sessions opened
 * through this object, while the table lists those of every process. checkWritable stays outside
 * change because its caller already holds that lock.
 */
#include "SessionStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "Refusal.h"
#include "SessionJson.h"
#include "StateFile.h"
#include "qxPosix/Fd.h"

namespace qx::sim {
namespace {

constexpr mode_t kLivenessFileMode = 0644;
constexpr char kTableSuffix[] = ".sessions";
constexpr char kLivenessPrefix[] = ".session-";
constexpr char kLivenessSuffix[] = ".lock";
constexpr char kSessionIdInfo[] = "session-id";

constexpr char kCannotKeepTable[] = "cannot keep the session table: ";
constexpr char kCannotRegister[] = "cannot register the session: ";
constexpr char kAlreadyOpen[] = " is already open";
constexpr char kNotOpen[] = " is not open";
constexpr char kHasEnded[] = " has ended";
constexpr char kLockedBy[] = "running is locked by session ";
constexpr char kLockedBySelf[] = "running is already locked by this session";
constexpr char kNotLocked[] = "running is not locked";
constexpr char kKillSelf[] = "a session cannot kill itself";
constexpr char kKillPath[] = "/rpc/kill-session/session-id";

std::string sessionText(uint32_t id, const char *what)
{
    return "session " + std::to_string(id) + what;
}

Result refuseSession(ErrorTag tag, std::string message, std::string path = "")
{
    return refuse(tag, kProtocolLayer, std::move(path), std::move(message));
}

Result failed(const char *step, const std::string &error)
{
    return refuse(ErrorTag::OperationFailed, kApplicationLayer, "", step + error);
}

// 16 hex digits no other session of this or another process draws again.
std::string newToken()
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    // Two 32-bit draws fill the 64 bits, which are cut into digits from the low end: a value
    // ending in hex 3f gives a token starting with f3.
    uint64_t value = (uint64_t{source()} << 32) | source();
    std::string token(16, '0');
    for (char &digit : token) {
        digit = kDigits[value & 0xf];
        value >>= 4;
    }
    return token;
}

// Whether some process holds the flock of the file at Path. Only a file
// that is gone, or whose lock can be had, shows a session that ended: any
// other failure keeps the session (and its lock) rather than free it wrongly.
bool lockedByAnyone(const std::string &path)
{
    // Opened without O_CREAT, since a missing file is what shows an ended session. A symbolic link
    // fails with ELOOP under O_NOFOLLOW and so counts as still held.
    qx::posix::Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid()) {
        return errno != ENOENT;
    }
    int status;
    do {
        // A shared lock conflicts only with an exclusive one, so two processes probing at once do
        // not take each other for the session. An interrupted call is repeated, or it would read
        // as held.
        status = ::flock(fd.get(), LOCK_SH | LOCK_NB);
    } while (status != 0 && errno == EINTR);
    return status != 0;
}

} // namespace

SessionStore::~SessionStore()
{
    // close erases the entry it is given, so the loop takes the first one afresh instead of
    // keeping an iterator.
    while (!own_.empty()) {
        close(own_.begin()->first);
    }
}

void SessionStore::useStateFile(const std::string &statePath)
{
    statePath_ = statePath;
}

std::string SessionStore::tablePath() const
{
    return statePath_ + kTableSuffix;
}

std::string SessionStore::livenessPath(const SessionEntry &entry) const
{
    return statePath_ + kLivenessPrefix + std::to_string(entry.id) + "-" + entry.token + kLivenessSuffix;
}

bool SessionStore::alive(const SessionEntry &entry) const
{
    // Entries in memory have no liveness file to look at, so they count as alive and are never
    // pruned.
    return statePath_.empty() || lockedByAnyone(livenessPath(entry));
}

bool SessionStore::read(SessionTable &table, bool &pruned, std::string &error)
{
    pruned = false;
    if (statePath_.empty()) {
        table = memory_;
        return true;
    }
    std::string text;
    bool missing = false;
    table = SessionTable();
    if (!readStateFile(tablePath(), text, missing, error)) {
        // A table file that does not exist yet is an empty table and a success. Other failures
        // return false, so that change does not overwrite a table it could not read.
        return missing;
    }
    if (!sessionsFromJson(text, table, error)) {
        error = tablePath() + ": " + error;
        return false;
    }
    // Collected first, because remove erases from the vector being walked. With sessions 10, 20
    // and 30 and nobody holding 20's file, 20 goes, and the lock on running with it if 20 held it.
    std::vector<SessionEntry> ended;
    for (const SessionEntry &entry : table.sessions) {
        if (!alive(entry)) {
            ended.push_back(entry);
        }
    }
    for (const SessionEntry &entry : ended) {
        (void)::unlink(livenessPath(entry).c_str());
        table.remove(entry.id);
    }
    pruned = !ended.empty();
    return true;
}

bool SessionStore::write(const SessionTable &table, std::string &error)
{
    if (statePath_.empty()) {
        memory_ = table;
        return true;
    }
    return writeStateFile(tablePath(), sessionsToJson(table), error);
}

// Change edits the table; it is written when Change or the pruning changed it.
template <typename Change> Result SessionStore::change(Change &&change)
{
    qx::posix::FileLock lock;
    std::string error;
    // Held from the read to the write; otherwise two processes could read the same table and the
    // later write would undo the earlier one.
    if (!statePath_.empty() && !lockStateFile(statePath_, lock, error)) {
        return failed(kCannotKeepTable, error);
    }
    SessionTable table;
    bool pruned = false;
    if (!read(table, pruned, error)) {
        return failed(kCannotKeepTable, error);
    }
    // Copied after pruning, so the comparison shows only what the edit did and pruned must be
    // asked separately. A refused edit changes nothing, yet the pruning done on the way is still
    // written.
    const SessionTable before = table;
    Result result = change(table);
    if ((pruned || !(table == before)) && !write(table, error)) {
        return failed(kCannotKeepTable, error);
    }
    return result;
}

Result SessionStore::open(uint32_t id)
{
    if (own_.count(id) != 0) {
        return refuseSession(ErrorTag::OperationFailed, sessionText(id, kAlreadyOpen));
    }
    OwnSession own;
    own.token = newToken();
    const SessionEntry entry{id, own.token};
    if (!statePath_.empty()) {
        // Locked before the session is listed: the other way round, another process could read the
        // table in between, find the file unlocked and prune the new entry. No wait is needed, as
        // the fresh token makes the file name this session's own.
        qx::posix::Status status = qx::posix::FileLock::acquire(livenessPath(entry), kLivenessFileMode,
                                                                std::chrono::milliseconds(0), own.liveness);
        if (!status.ok()) {
            return failed(kCannotRegister, status.message);
        }
    }
    Result result = change([&](SessionTable &table) {
        // read has already pruned ended sessions, so an old entry left under a reused pid does not
        // get in the way here.
        if (table.find(id) != nullptr) {
            return refuseSession(ErrorTag::OperationFailed, sessionText(id, kAlreadyOpen));
        }
        if (table.sessions.size() >= kMaxSessions) {
            return failed(kCannotRegister, "the table holds " + std::to_string(kMaxSessions) + " sessions already");
        }
        table.add(entry);
        return Result{};
    });
    if (!result.ok()) {
        if (!statePath_.empty()) {
            (void)::unlink(livenessPath(entry).c_str());
        }
        return result;
    }
    // The lock moves into own_ along with the token; left in the local variable, it would be let
    // go on return and the session would look ended.
    own_.emplace(id, std::move(own));
    return {};
}

void SessionStore::close(uint32_t id)
{
    auto own = own_.find(id);
    if (own == own_.end()) {
        return;
    }
    const SessionEntry entry{id, own->second.token};
    // A table that cannot be written is no loss: the liveness file's lock,
    // let go below, says the session ended all the same.
    (void)change([&](SessionTable &table) {
        // The token is compared too: an entry with the same id but another token is a different
        // session and must stay.
        if (const SessionEntry *listed = table.find(id); listed != nullptr && *listed == entry) {
            table.remove(id);
        }
        return Result{};
    });
    if (!statePath_.empty()) {
        (void)::unlink(livenessPath(entry).c_str());
    }
    // Destroys the FileLock and so lets the liveness file go. This comes last, so that the read
    // inside change still finds the session alive.
    own_.erase(own);
}

Result SessionStore::lockRunning(uint32_t id)
{
    if (own_.count(id) == 0) {
        return refuseSession(ErrorTag::OperationFailed, sessionText(id, kNotOpen));
    }
    return change([&](SessionTable &table) {
        // own_ only shows that the session was opened here. One killed by another process is still
        // in own_ but no longer in the table, and is stopped at this point.
        if (table.find(id) == nullptr) {
            return refuseSession(ErrorTag::OperationFailed, sessionText(id, kHasEnded));
        }
        if (table.runningHolder != kNoSession) {
            Result denied = refuseSession(ErrorTag::LockDenied, table.runningHolder == id
                                                                    ? std::string(kLockedBySelf)
                                                                    : kLockedBy + std::to_string(table.runningHolder));
            denied.error->info.push_back({kSessionIdInfo, std::to_string(table.runningHolder)});
            return denied;
        }
        table.runningHolder = id;
        return Result{};
    });
}

Result SessionStore::unlockRunning(uint32_t id)
{
    if (own_.count(id) == 0) {
        return refuseSession(ErrorTag::OperationFailed, sessionText(id, kNotOpen));
    }
    return change([&](SessionTable &table) {
        // A killed session needs no check of its own: remove cleared its lock along with its
        // entry, so it finds running unlocked or held by another id.
        if (table.runningHolder == kNoSession) {
            return refuseSession(ErrorTag::OperationFailed, kNotLocked);
        }
        if (table.runningHolder != id) {
            return refuseSession(ErrorTag::OperationFailed, kLockedBy + std::to_string(table.runningHolder));
        }
        table.runningHolder = kNoSession;
        return Result{};
    });
}

Result SessionStore::kill(uint32_t caller, uint32_t target)
{
    if (own_.count(caller) == 0) {
        return refuseSession(ErrorTag::OperationFailed, sessionText(caller, kNotOpen));
    }
    if (caller == target) {
        return refuseSession(ErrorTag::InvalidValue, kKillSelf, kKillPath);
    }
    return change([&](SessionTable &table) {
        // Points into table.sessions, so the liveness path must be built from it before remove
        // erases the entry.
        const SessionEntry *entry = table.find(target);
        if (entry == nullptr) {
            return refuseSession(ErrorTag::InvalidValue, sessionText(target, kNotOpen), kKillPath);
        }
        // The target watches its liveness file: gone, it ends itself. It is
        // never sent a signal, whose pid could by now name another process.
        if (!statePath_.empty()) {
            (void)::unlink(livenessPath(*entry).c_str());
        }
        table.remove(target);
        return Result{};
    });
}

Result SessionStore::checkWritable(uint32_t id)
{
    // ended is also true for an id that was never opened here, so own_ is asked first; such an id
    // is judged by the lock's holder alone.
    if (own_.count(id) != 0 && ended(id)) {
        return refuseSession(ErrorTag::OperationFailed, sessionText(id, kHasEnded));
    }
    SessionTable table;
    std::string error;
    bool pruned = false;
    if (statePath_.empty()) {
        table = memory_;
    } else {
        std::string text;
        bool missing = false;
        if (!readStateFile(tablePath(), text, missing, error)) {
            return missing ? Result{} : failed(kCannotKeepTable, error);
        }
        if (!sessionsFromJson(text, table, error)) {
            return failed(kCannotKeepTable, tablePath() + ": " + error);
        }
    }
    // Only a lock held by another session needs its holder's liveness looked at.
    uint32_t holder = table.runningHolder;
    if (holder == kNoSession || holder == id) {
        return {};
    }
    // Only a live holder blocks the edit. For one that has ended, the table is read again with
    // pruning, which drops its entry and its lock, and the write is covered by the state lock the
    // caller holds.
    if (alive(*table.find(holder))) {
        return refuseSession(ErrorTag::InUse, kLockedBy + std::to_string(holder));
    }
    if (read(table, pruned, error) && pruned) {
        (void)write(table, error); // the next look prunes again when this fails
    }
    return {};
}

bool SessionStore::ended(uint32_t id) const
{
    auto own = own_.find(id);
    if (own == own_.end()) {
        return true;
    }
    const SessionEntry entry{id, own->second.token};
    if (statePath_.empty()) {
        const SessionEntry *listed = memory_.find(id);
        return listed == nullptr || !(*listed == entry);
    }
    struct stat info = {};
    // Probing the lock would tell nothing, as this object holds it itself; what a kill changes is
    // that the name is gone. Any failure but ENOENT counts as still running.
    return ::stat(livenessPath(entry).c_str(), &info) != 0 && errno == ENOENT;
}

} // namespace qx::sim
