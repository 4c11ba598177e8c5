/*
 * Turns a router model into JSON text and back, with the table specifications deciding which
 * tables, leaves and value types are allowed. Writing walks the tables in path order and converts
 * each stored leaf by its kind. Reading parses the text, checks the top-level members, builds the
 * rows and then asks consistencyError about the whole. It fills a separate Model that is moved out
 * last, so a failure at any step leaves the caller's model alone.
 */
#include "StateJson.h"

#include <json-c/json.h>

#include <limits>
#include <memory>

namespace qx::sim {
namespace {

constexpr const char *kFormatName = "qx-comware-sim-state";
constexpr int kFormatVersion = 1;
// A valid document nests only root, tables, array, row and value, so 16 leaves room while still
// bounding what the parser accepts.
constexpr int kMaxDepth = 16;

// Drops one reference. For the root this frees the whole tree, since json-c containers own what is
// added to them.
struct JsonPut {
    void operator()(json_object *object) const
    {
        json_object_put(object);
    }
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

json_object *leafToJson(const LeafSpec &def, const std::string &value)
{
    switch (def.kind) {
    case ValueKind::Number: return json_object_new_int64(static_cast<int64_t>(storedNumber(value)));
    case ValueKind::Boolean: return json_object_new_boolean(value == "true");
    case ValueKind::Text: return json_object_new_string(value.c_str());
    }
    return nullptr;
}

// Accepts only the JSON type that leafToJson writes for the kind: for a Number, 5 becomes the text
// "5", while a quoted "5" is refused. A JSON null fails every type check.
bool leafFromJson(const LeafSpec &def, json_object *value, std::string &text)
{
    switch (def.kind) {
    case ValueKind::Number:
        if (!json_object_is_type(value, json_type_int)) {
            return false;
        }
        text = std::to_string(json_object_get_int64(value));
        return true;
    case ValueKind::Boolean:
        if (!json_object_is_type(value, json_type_boolean)) {
            return false;
        }
        text = json_object_get_boolean(value) ? "true" : "false";
        return true;
    case ValueKind::Text:
        if (!json_object_is_type(value, json_type_string)) {
            return false;
        }
        text = json_object_get_string(value);
        return true;
    }
    return false;
}

bool rowFromJson(const TableSpec &def, json_object *object, Row &row, std::string &error)
{
    if (!json_object_is_type(object, json_type_object)) {
        error = def.path() + ": a row must be an object";
        return false;
    }
    json_object_object_foreach(object, name, value)
    {
        const LeafSpec *leaf = def.leaf(name);
        std::string text;
        // Refused rather than skipped, since a skipped leaf would vanish from the file at the next
        // write.
        if (leaf == nullptr) {
            error = def.path() + ": unknown leaf " + name;
            return false;
        }
        if (!leafFromJson(*leaf, value, text)) {
            error = def.path() + ": " + name + " has the wrong type";
            return false;
        }
        row[name] = text;
    }
    return true;
}

bool tablesFromJson(json_object *tables, Model &model, std::string &error)
{
    // A table the document does not name is no error; it stays as the fresh Model has it.
    json_object_object_foreach(tables, path, rows)
    {
        const TableSpec *def = findTableByPath(path);
        if (def == nullptr) {
            error = std::string("unknown table ") + path;
            return false;
        }
        if (!json_object_is_type(rows, json_type_array)) {
            error = std::string(path) + " must be an array of rows";
            return false;
        }
        Table &table = model.table(def->id);
        for (size_t i = 0; i < json_object_array_length(rows); i++) {
            Row row;
            if (!rowFromJson(*def, json_object_array_get_idx(rows, i), row, error)) {
                return false;
            }
            RowKey key = keyOf(*def, row);
            // emplace does not overwrite, so a second row with the same key is noticed instead of
            // quietly replacing the first.
            if (!table.emplace(key, row).second) {
                error = std::string(path) + ": two rows with the same key";
                return false;
            }
        }
    }
    return true;
}

// The pointer is borrowed from the object. A member holding JSON null gives null just like a
// missing one, so the callers' null checks cover both.
json_object *member(json_object *object, const char *name)
{
    json_object *value = nullptr;
    return json_object_object_get_ex(object, name, &value) ? value : nullptr;
}

} // namespace

std::string modelToJson(const Model &model)
{
    JsonPtr root(json_object_new_object());
    json_object_object_add(root.get(), "format", json_object_new_string(kFormatName));
    json_object_object_add(root.get(), "version", json_object_new_int(kFormatVersion));
    json_object_object_add(root.get(), "nextIfIndex", json_object_new_int64(model.nextIfIndex));
    std::map<std::string, const TableSpec *> byPath;
    for (const TableSpec &def : allTables()) {
        byPath[def.path()] = &def;
    }
    // The raw pointers below need no release of their own: each add call hands the reference to
    // the parent, and root frees them all.
    json_object *tables = json_object_new_object();
    for (const auto &[path, def] : byPath) {
        json_object *rows = json_object_new_array();
        for (const auto &[key, row] : model.table(def->id)) {
            json_object *object = json_object_new_object();
            for (const LeafSpec &leaf : def->leaves) {
                auto value = row.find(std::string(leaf.name));
                // A leaf the row lacks is left out, not written as empty, so unset and empty text
                // stay different after a reload.
                if (value != row.end()) {
                    json_object_object_add(object, std::string(leaf.name).c_str(), leafToJson(leaf, value->second));
                }
            }
            json_object_array_add(rows, object);
        }
        json_object_object_add(tables, path.c_str(), rows);
    }
    json_object_object_add(root.get(), "tables", tables);
    // The returned characters belong to root, so they are copied into a string before root is
    // released.
    std::string text = json_object_to_json_string_ext(root.get(), JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_SPACED |
                                                                      JSON_C_TO_STRING_NOSLASHESCAPE);
    return text + "\n";
}

bool modelFromJson(std::string_view text, Model &model, std::string &error)
{
    std::unique_ptr<json_tokener, decltype(&json_tokener_free)> tokener(json_tokener_new_ex(kMaxDepth),
                                                                        json_tokener_free);
    json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT);
    JsonPtr root(json_tokener_parse_ex(tokener.get(), text.data(), static_cast<int>(text.size())));
    json_tokener_error parseError = json_tokener_get_error(tokener.get());
    // json_tokener_continue means the text stopped inside a value: a lone { yields no object and
    // is reported as an unexpected end.
    if (!root || parseError != json_tokener_success) {
        error = std::string("not valid JSON: ") +
                (parseError == json_tokener_continue ? "unexpected end" : json_tokener_error_desc(parseError));
        return false;
    }
    // modelToJson ends its text with a newline, so white space after the document has to pass.
    size_t parsed = json_tokener_get_parse_end(tokener.get());
    for (size_t i = parsed; i < text.size(); i++) {
        if (text[i] != ' ' && text[i] != '\n' && text[i] != '\t' && text[i] != '\r') {
            error = "not valid JSON: text after the document";
            return false;
        }
    }
    if (!json_object_is_type(root.get(), json_type_object)) {
        error = "not a state document";
        return false;
    }
    json_object *format = member(root.get(), "format");
    json_object *version = member(root.get(), "version");
    json_object *next = member(root.get(), "nextIfIndex");
    json_object *tables = member(root.get(), "tables");
    if (format == nullptr || !json_object_is_type(format, json_type_string) ||
        std::string_view(json_object_get_string(format)) != kFormatName) {
        error = std::string("not a state document (format must be \"") + kFormatName + "\")";
        return false;
    }
    if (version == nullptr || !json_object_is_type(version, json_type_int) ||
        json_object_get_int64(version) != kFormatVersion) {
        error = "unsupported version (expected " + std::to_string(kFormatVersion) + ")";
        return false;
    }
    // The count works together with the checks on each member: four members, all four of them
    // found, leave no room for another. With an extra one in place of nextIfIndex the count
    // passes, and the next check refuses.
    if (json_object_object_length(root.get()) != 4) {
        error = "unknown member at the top level";
        return false;
    }
    // The range is tested on the 64-bit value, before the cast below would turn 4294967296 into 0.
    if (next == nullptr || !json_object_is_type(next, json_type_int) || json_object_get_int64(next) < 1 ||
        json_object_get_int64(next) > std::numeric_limits<uint32_t>::max()) {
        error = "nextIfIndex must be a number from 1 to 4294967295";
        return false;
    }
    if (tables == nullptr || !json_object_is_type(tables, json_type_object)) {
        error = "tables must be an object";
        return false;
    }
    Model loaded;
    loaded.nextIfIndex = static_cast<uint32_t>(json_object_get_int64(next));
    if (!tablesFromJson(tables, loaded, error)) {
        return false;
    }
    // Takes the model as a whole, so it has to wait until every table is loaded.
    std::string inconsistency = consistencyError(loaded);
    if (!inconsistency.empty()) {
        error = "inconsistent state: " + inconsistency;
        return false;
    }
    model = std::move(loaded);
    return true;
}

} // namespace qx::sim
