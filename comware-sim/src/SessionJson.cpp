/*
 * Writes a SessionTable as JSON text and reads it back strictly. sessionsFromJson parses the text,
 * checks format and version, then loads the sessions and last the lock holder, which must be among
 * them. A failure leaves its reason in error, and nothing reaches the caller's table until the
 * whole document has passed. json-c objects are counted references: a JsonPtr owns the root, and
 * what is read from below it is borrowed.
 */
#include "SessionJson.h"

#include <json-c/json.h>

#include <limits>
#include <memory>

namespace qx::sim {
namespace {

constexpr const char *kFormatName = "qx-comware-sim-sessions";
constexpr int kFormatVersion = 1;
// A valid table nests three deep: the root object, the sessions array and a session.
constexpr int kMaxDepth = 8;
constexpr int kTopMembers = 4;
constexpr int kEntryMembers = 2;

struct JsonPut {
    void operator()(json_object *object) const
    {
        json_object_put(object);
    }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// Null stands both for a missing member and for a JSON null, which json-c represents as a null
// pointer. The object returned belongs to its parent and must not be put.
json_object *member(json_object *object, const char *name)
{
    json_object *value = nullptr;
    return json_object_object_get_ex(object, name, &value) ? value : nullptr;
}

// A session id: a pid, never 0.
bool readId(json_object *value, uint32_t &id)
{
    // 0 passes, because runningLock may hold it; entryFromJson refuses kNoSession as an id itself.
    if (value == nullptr || !json_object_is_type(value, json_type_int)) {
        return false;
    }
    int64_t number = json_object_get_int64(value);
    // Checked before the cast, which would turn 4294967296 into 0.
    if (number < 0 || number > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    id = static_cast<uint32_t>(number);
    return true;
}

// Takes lowercase hex digits, 1 to kMaxTokenLength of them; "AB" is refused.
bool isToken(std::string_view text)
{
    if (text.empty() || text.size() > kMaxTokenLength) {
        return false;
    }
    for (char c : text) {
        if ((c < '0' || c > '9') && (c < 'a' || c > 'f')) {
            return false;
        }
    }
    return true;
}

bool entryFromJson(json_object *object, SessionEntry &entry, std::string &error)
{
    json_object *token = object == nullptr ? nullptr : member(object, "token");
    // Two members in total, with both id and token required, leaves no room for an unknown one.
    // The type of token is tested before its text is read.
    if (!json_object_is_type(object, json_type_object) || json_object_object_length(object) != kEntryMembers ||
        !readId(member(object, "id"), entry.id) || entry.id == kNoSession || token == nullptr ||
        !json_object_is_type(token, json_type_string) || !isToken(json_object_get_string(token))) {
        error = "a session must be {\"id\": pid, \"token\": hex}";
        return false;
    }
    entry.token = json_object_get_string(token);
    return true;
}

bool entriesFromJson(json_object *list, SessionTable &table, std::string &error)
{
    if (list == nullptr || !json_object_is_type(list, json_type_array)) {
        error = "sessions must be an array";
        return false;
    }
    if (json_object_array_length(list) > kMaxSessions) {
        error = "more than " + std::to_string(kMaxSessions) + " sessions";
        return false;
    }
    for (size_t i = 0; i < json_object_array_length(list); i++) {
        SessionEntry entry;
        if (!entryFromJson(json_object_array_get_idx(list, i), entry, error)) {
            return false;
        }
        // An id may occur once, since runningLock names a session by its id alone.
        if (table.find(entry.id) != nullptr) {
            error = "session " + std::to_string(entry.id) + " is listed twice";
            return false;
        }
        table.add(std::move(entry));
    }
    return true;
}

} // namespace

std::string sessionsToJson(const SessionTable &table)
{
    // Adding a value to an object or array hands over its reference, so releasing root frees the
    // whole tree.
    JsonPtr root(json_object_new_object());
    json_object_object_add(root.get(), "format", json_object_new_string(kFormatName));
    json_object_object_add(root.get(), "version", json_object_new_int(kFormatVersion));
    // Written as 64 bits, since an id above 2147483647 would not fit json_object_new_int.
    json_object_object_add(root.get(), "runningLock", json_object_new_int64(table.runningHolder));
    json_object *list = json_object_new_array();
    for (const SessionEntry &entry : table.sessions) {
        json_object *object = json_object_new_object();
        json_object_object_add(object, "id", json_object_new_int64(entry.id));
        json_object_object_add(object, "token", json_object_new_string(entry.token.c_str()));
        json_object_array_add(list, object);
    }
    json_object_object_add(root.get(), "sessions", list);
    // The text belongs to root, so it is copied before root is released.
    return std::string(json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_SPACED)) +
           "\n";
}

bool sessionsFromJson(std::string_view text, SessionTable &table, std::string &error)
{
    std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tokener(json_tokener_new_ex(kMaxDepth),
                                                                        json_tokener_free);
    json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT);
    JsonPtr root(json_tokener_parse_ex(tokener.get(), text.data(), static_cast<int>(text.size())));
    // A document cut short gives no root. After the object only whitespace may follow: the newline
    // sessionsToJson writes is accepted, "{} x" is not.
    if (!root || json_tokener_get_error(tokener.get()) != json_tokener_success ||
        text.find_first_not_of(" \t\r\n", json_tokener_get_parse_end(tokener.get())) != std::string_view::npos ||
        !json_object_is_type(root.get(), json_type_object)) {
        error = "not a JSON object";
        return false;
    }
    json_object *format = member(root.get(), "format");
    json_object *version = member(root.get(), "version");
    if (format == nullptr || !json_object_is_type(format, json_type_string) ||
        std::string_view(json_object_get_string(format)) != kFormatName) {
        error = std::string("not a session table (format must be \"") + kFormatName + "\")";
        return false;
    }
    if (version == nullptr || !json_object_is_type(version, json_type_int) ||
        json_object_get_int64(version) != kFormatVersion) {
        error = "unsupported version (expected " + std::to_string(kFormatVersion) + ")";
        return false;
    }
    // The four known members are each demanded by name, here or further down, so a count of four
    // means there is no other.
    if (json_object_object_length(root.get()) != kTopMembers) {
        error = "unknown member at the top level";
        return false;
    }
    SessionTable loaded;
    if (!entriesFromJson(member(root.get(), "sessions"), loaded, error)) {
        return false;
    }
    // Needs the sessions loaded first: with session 7 alone in the list, a runningLock of 12 is
    // refused.
    if (!readId(member(root.get(), "runningLock"), loaded.runningHolder) ||
        (loaded.runningHolder != kNoSession && loaded.find(loaded.runningHolder) == nullptr)) {
        error = "runningLock must be 0 or a listed session's id";
        return false;
    }
    table = std::move(loaded);
    return true;
}

} // namespace qx::sim
