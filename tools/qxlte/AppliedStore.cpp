/*
 * Keeps one JSON record per device and interface, and judges a stored configuration against such a
 * record. An attempt is bracketed by two writes: beginAttempt puts down Interrupted, then
 * endAttempt replaces it with the outcome, so a process that dies in between leaves the
 * interrupted record behind. Both take the record the caller loaded beforehand, because the
 * configuration accepted earlier is carried over from it. The class caches no record: load reads
 * the file anew and each write replaces it whole. No lock is taken here; runApply holds the state
 * directory's lock across the whole sequence.
 */
#include "AppliedStore.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "AtomicFile.h"
#include "Errors.h"
#include "Json.h"
#include "LteConfView.h"

namespace qx::cli {
namespace {

constexpr char kAppliedDir[] = "applied";

struct StateWord {
    AttemptState state;
    const char *word;
};

// These words are the on-disk form and serve both directions, attemptStateWord when writing and
// load when reading. After a word is changed, records that hold the old one load as Failed.
constexpr StateWord kStateWords[] = {
    {AttemptState::Applied, "applied"},
    {AttemptState::Waiting, "waiting"},
    {AttemptState::Failed, "failed"},
    {AttemptState::Interrupted, "interrupted"},
};

// Creates a single level, so the parent has to exist; a path that is already there counts as
// success.
void makeDirectory(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        throw Failure(path + ": cannot be created: " + std::strerror(errno));
    }
}

std::string stringMember(json_object *object, const char *key)
{
    // An absent member and one of another type both read as "", so load does not refuse a record
    // for them.
    json_object *value = nullptr;
    if (!json_object_object_get_ex(object, key, &value) || !json_object_is_type(value, json_type_string)) {
        return "";
    }
    return json_object_get_string(value);
}

} // namespace

const char *attemptStateWord(AttemptState state)
{
    for (const StateWord &entry : kStateWords) {
        if (entry.state == state) {
            return entry.word;
        }
    }
    return "failed";
}

AppliedStatus appliedStatus(const std::string &ifName, const QXCTRL_LTE_CONF &stored, const AppliedRecord &record)
{
    // Asked before the record is looked at: a configuration the module does not apply to this
    // interface is "stored only" whatever the last attempt did.
    QXCTRL_LTE_CONF asked = stored;
    if (_QXCtrl_LteConfCheck(ifName.c_str(), &asked) == FALSE) {
        return {"stored only",
                "stored only (the module applies single-PDN configurations to " QXCTRL_LTE_CHANNEL_IF_NAME " only)"};
    }
    if (!record.exists) {
        return {"not applied", "stored, not yet applied (last attempt: none recorded for this device)"};
    }
    switch (record.state) {
    case AttemptState::Applied:
        if (record.applied) {
            // The state alone does not settle it, since the stored configuration is shared by all
            // devices. If "sim" accepted A and an apply to another device then stored B, sim's
            // record still says applied, but A differs from B and the answer is "not applied".
            QXCTRL_LTE_CONF had = *record.applied;
            if (QXCtrl_LteConfIsSame(&had, &asked) == TRUE) {
                return {"applied", "applied"};
            }
        }
        return {"not applied", "stored, not yet applied (last attempt: " + record.lastAttempt + ")"};
    case AttemptState::Waiting:
        return {"waiting", "stored, waiting for the interfaces (the monitor callback applies it)"};
    default: return {"not applied", "stored, not yet applied (last attempt: " + record.lastAttempt + ")"};
    }
}

AppliedStore::AppliedStore(const StateDir &stateDir, std::string deviceText)
    : stateDir_(stateDir), deviceText_(std::move(deviceText))
{
}

std::string AppliedStore::fileOf(const std::string &ifName) const
{
    // Relies on each encoded name being a single path component; forgetEverywhere builds the same
    // shape with the device directories it finds.
    return stateDir_.path() + "/" + kAppliedDir + "/" + encodeInterfaceName(deviceText_) + "/" +
           encodeInterfaceName(ifName) + ".json";
}

AppliedRecord AppliedStore::load(const std::string &ifName) const
{
    AppliedRecord record;
    std::string path = fileOf(ifName);
    std::string text;
    if (!readWholeFile(path, text)) {
        // A missing file is no error: the record goes back with exists false, which runApply takes
        // as a reason to compare with the stored configuration instead.
        return record;
    }
    JsonPtr object(json_tokener_parse(text.c_str()));
    if (!object || !json_object_is_type(object.get(), json_type_object)) {
        throw Failure(path + ": not a JSON object; the file is left as it is");
    }
    record.exists = true;
    std::string word = stringMember(object.get(), "state");
    // A missing or unknown word stays Failed, so runApply does not trust the record and applies
    // again.
    record.state = AttemptState::Failed;
    for (const StateWord &entry : kStateWords) {
        if (word == entry.word) {
            record.state = entry.state;
        }
    }
    record.lastAttempt = stringMember(object.get(), "lastAttempt");
    json_object *applied = nullptr;
    if (json_object_object_get_ex(object.get(), "applied", &applied) &&
        json_object_is_type(applied, json_type_object)) {
        StoredConf restored = restoreConf(applied);
        record.applied = restored.conf;
    }
    return record;
}

void AppliedStore::write(const std::string &ifName, AttemptState state, const std::string &lastAttempt,
                         const std::optional<QXCTRL_LTE_CONF> &applied) const
{
    // Parent first, since makeDirectory creates one level at a time.
    makeDirectory(stateDir_.path() + "/" + kAppliedDir);
    makeDirectory(stateDir_.path() + "/" + kAppliedDir + "/" + encodeInterfaceName(deviceText_));
    JsonPtr object(json_object_new_object());
    if (!object) {
        throw Failure("out of memory");
    }
    json_object_object_add(object.get(), "device", json_object_new_string(deviceText_.c_str()));
    json_object_object_add(object.get(), "interface", json_object_new_string(ifName.c_str()));
    json_object_object_add(object.get(), "state", json_object_new_string(attemptStateWord(state)));
    json_object_object_add(object.get(), "lastAttempt", json_object_new_string(lastAttempt.c_str()));
    json_object *conf = nullptr;
    if (applied) {
        conf = json_object_new_object();
        QXCTRL_LTE_CONF copy = *applied;
        if (conf == nullptr || QXCtrl_LteConfToJson(&copy, conf) < 0) {
            // Not yet attached to the outer object, so conf has to be released by hand before the
            // throw.
            json_object_put(conf);
            throw Failure(fileOf(ifName) + ": the applied configuration cannot be written");
        }
    }
    // The outer object owns conf from here. A null conf is written as JSON null, which load's
    // object check reads as no configuration.
    json_object_object_add(object.get(), "applied", conf);
    writeFileAtomically(fileOf(ifName), prettyJson(object.get()));
}

void AppliedStore::beginAttempt(const std::string &ifName, const AppliedRecord &before) const
{
    write(ifName, AttemptState::Interrupted, "began and did not finish (killed or interrupted)", before.applied);
}

void AppliedStore::endAttempt(const std::string &ifName, const AppliedRecord &before, AttemptState state,
                              const std::string &lastAttempt, const QXCTRL_LTE_CONF *applied) const
{
    // Without a new configuration the earlier one is kept, so a failed or waiting attempt does not
    // erase what the device had accepted.
    write(ifName, state, lastAttempt, applied != nullptr ? std::optional<QXCTRL_LTE_CONF>(*applied) : before.applied);
}

void AppliedStore::forgetEverywhere(const std::string &ifName) const
{
    std::string root = stateDir_.path() + "/" + kAppliedDir;
    DIR *directory = opendir(root.c_str());
    if (directory == nullptr) {
        return;
    }
    while (struct dirent *entry = readdir(directory)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::string path = root + "/" + entry->d_name + "/" + encodeInterfaceName(ifName) + ".json";
        // A device without a record for this interface gives ENOENT, which is fine; any other
        // error stops the loop, with the records removed so far staying removed.
        if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            closedir(directory);
            throw Failure(path + ": cannot be removed: " + std::strerror(errno));
        }
    }
    closedir(directory);
}

} // namespace qx::cli
