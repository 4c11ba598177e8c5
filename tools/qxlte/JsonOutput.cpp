#include "JsonOutput.h"

#include "SetUpCheck.h"
#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "LteConfView.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

json_object *newString(const std::string &value)
{
    // The length is passed explicitly so that a NUL inside the value does not cut it short.
    return json_object_new_string_len(value.data(), static_cast<int>(value.size()));
}

} // namespace

const OptionSpec kJsonOption = {"json", 0, nullptr,
                                "print JSON objects, one per line, instead of text (schema: qxlte-json.schema.json)"};

JsonObject::JsonObject() : object_(json_object_new_object()) {}

JsonObject &JsonObject::text(const char *key, const std::string &value, size_t maxBytes)
{
    // The parent takes over the new value's reference, so the value is not released here. Adding a
    // key that is already present replaces its member.
    json_object_object_add(object_.get(), key, newString(printable(value, maxBytes)));
    return *this;
}

JsonObject &JsonObject::plain(const char *key, const std::string &value)
{
    json_object_object_add(object_.get(), key, newString(value));
    return *this;
}

JsonObject &JsonObject::number(const char *key, int64_t value)
{
    json_object_object_add(object_.get(), key, json_object_new_int64(value));
    return *this;
}

JsonObject &JsonObject::flag(const char *key, bool value)
{
    json_object_object_add(object_.get(), key, json_object_new_boolean(value ? 1 : 0));
    return *this;
}

JsonObject &JsonObject::null(const char *key)
{
    // json-c represents JSON null as a null pointer; the key is still present in the output.
    json_object_object_add(object_.get(), key, nullptr);
    return *this;
}

JsonObject &JsonObject::object(const char *key, JsonObject value)
{
    // The first release empties the wrapper and the second gives up the raw pointer. The parent is
    // then the sole owner; if the wrapper kept its pointer, the child would be released twice.
    json_object_object_add(object_.get(), key, value.release().release());
    return *this;
}

JsonObject &JsonObject::array(const char *key, JsonArray value)
{
    json_object_object_add(object_.get(), key, value.release().release());
    return *this;
}

JsonObject &JsonObject::adopt(const char *key, JsonPtr value)
{
    json_object_object_add(object_.get(), key, value.release());
    return *this;
}

JsonArray::JsonArray() : array_(json_object_new_array()) {}

JsonArray &JsonArray::add(JsonObject value)
{
    json_object_array_add(array_.get(), value.release().release());
    return *this;
}

JsonArray &JsonArray::addText(const std::string &value)
{
    json_object_array_add(array_.get(), newString(printable(value)));
    return *this;
}

JsonArray &JsonArray::addPlain(const std::string &value)
{
    json_object_array_add(array_.get(), newString(value));
    return *this;
}

void printJsonLine(const JsonObject &object)
{
    // The text belongs to the object and lasts until the object is serialised again, changed or
    // freed. The plain format adds no line breaks, and newlines inside strings are escaped, so the
    // object stays on one line.
    const char *text =
        json_object_to_json_string_ext(object.get(), JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    (void)std::fputs(text, stdout);
    (void)std::fputc('\n', stdout);
    (void)std::fflush(stdout);
}

// Containers are rebuilt recursively and the source is left unchanged. A null pointer has the null
// type in json-c, so a null member or array element comes back as null and keeps its place.
JsonPtr printableCopy(json_object *value)
{
    switch (json_object_get_type(value)) {
    case json_type_object: {
        JsonPtr copy(json_object_new_object());
        json_object_object_foreach(value, key, member)
        {
            // If two keys become the same printable text, the later member replaces the earlier
            // one.
            json_object_object_add(copy.get(), printable(key).c_str(), printableCopy(member).release());
        }
        return copy;
    }
    case json_type_array: {
        JsonPtr copy(json_object_new_array());
        for (size_t i = 0; i < json_object_array_length(value); ++i) {
            json_object_array_add(copy.get(), printableCopy(json_object_array_get_idx(value, i)).release());
        }
        return copy;
    }
    case json_type_string:
        // The stored length is used because a JSON string may contain NUL bytes.
        return JsonPtr(newString(printable(
            std::string(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value))))));
    case json_type_null: return nullptr;
    // json_object_get adds a reference for the returned pointer to release, so the original and
    // the copy can be freed in either order. The shared value must not be modified through either.
    default: return JsonPtr(json_object_get(value)); // numbers and booleans, shared
    }
}

JsonObject confJson(const QXCTRL_LTE_CONF &conf)
{
    JsonObject object;
    object.plain("type", confTypeName(conf.LteType));
    if (conf.LteType == QXCTRL_LTE_TYPE_SINGLE_PDN) {
        const QXCTRL_LTE_SINGLE_PDN_CONF &single = conf.SinglePdnConf;
        object.flag("enable", single.Enable != FALSE);
        // strnlen stops at the end of the array when the APN fills it without a terminator.
        object.text("apn", std::string(single.Apn, strnlen(single.Apn, sizeof single.Apn)));
    }
    return object;
}

JsonObject resultJson(int32_t result)
{
    JsonObject object;
    object.number("code", result).plain("name", resultName(result));
    return object;
}

JsonObject tallyJson(const StepTally &tally)
{
    JsonObject object;
    object.number("sent", static_cast<int64_t>(tally.sent))
        .number("accepted", static_cast<int64_t>(tally.accepted))
        .number("refused", static_cast<int64_t>(tally.refused))
        .number("unanswered", static_cast<int64_t>(tally.unanswered))
        .number("notSent", static_cast<int64_t>(tally.notSent))
        .number("lookups", static_cast<int64_t>(tally.lookups))
        .number("lookupsFailed", static_cast<int64_t>(tally.lookupsFailed));
    return object;
}

namespace {

// The JSON words of each outcome.
const char *outcomeWord(RequestOutcome outcome)
{
    switch (outcome) {
    case RequestOutcome::Accepted: return "accepted";
    case RequestOutcome::Refused: return "refused";
    case RequestOutcome::NotSent: return "not sent";
    case RequestOutcome::Unanswered: return "unanswered";
    }
    return "unanswered";
}

} // namespace

JsonArray requestsJson(const std::vector<SentRequest> &requests)
{
    JsonArray array;
    for (const SentRequest &request : requests) {
        JsonObject entry;
        entry.number("sequence", static_cast<int64_t>(request.sequence));
        if (request.name.empty()) {
            entry.null("name");
        } else {
            entry.text("name", request.name);
        }
        entry.text("editOperation", request.editOperation);
        entry.flag("ok", request.outcome == RequestOutcome::Accepted)
            .plain("outcome", outcomeWord(request.outcome))
            .object("result", resultJson(request.result));
        if (request.refusal.empty()) {
            entry.null("refusal");
        } else {
            entry.text("refusal", request.refusal);
        }
        if (request.cause.empty()) {
            entry.null("cause");
        } else {
            entry.text("cause", request.cause);
        }
        array.add(std::move(entry));
    }
    return array;
}

JsonObject setUpJson(const SetUpState &setUp)
{
    JsonObject json;
    JsonArray missing;
    for (const std::string &piece : setUp.missing) {
        missing.addPlain(piece);
    }
    json.plain("status", setUpStatusName(setUp.status)).array("missing", std::move(missing));
    if (setUp.status == SetUpStatus::Unreadable) {
        json.text("problem", setUp.problem, kShownLineBytes);
    } else {
        json.null("problem");
    }
    json.text("summary", setUpSummary(setUp), kShownLineBytes);
    std::string hint = setUpRepairHint(setUp);
    if (hint.empty()) {
        json.null("repair");
    } else {
        json.text("repair", hint, kShownLineBytes);
    }
    return json;
}

} // namespace qx::cli
