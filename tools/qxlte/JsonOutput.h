// What a command prints with --json: one JSON object per line on standard
// output (the README's schema per command). Texts from outside (names, APNs,
// command lines, a router's answers) go in made printable, as the terminal
// shows them, so the output is valid UTF-8 and holds no control character.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Json.h"
#include "RequestView.h"
#include "SentRequests.h"
#include "Terminal.h"
#include "qxCliOptions/OptionTable.h"
#include "qxCtrlLte.h"

namespace qx::cli {

// The --json row of the command table.
extern const OptionSpec kJsonOption;

class JsonArray;

// An object built member by member; each setter returns the object.
class JsonObject {
  public:
    JsonObject();
    // Text from outside, made printable.
    JsonObject &text(const char *key, const std::string &value, size_t maxBytes = kShownBytes);
    // qxlte's or the module's own text (a request, a result name), as it is.
    JsonObject &plain(const char *key, const std::string &value);
    JsonObject &number(const char *key, int64_t value);
    JsonObject &flag(const char *key, bool value);
    JsonObject &null(const char *key);
    JsonObject &object(const char *key, JsonObject value);
    JsonObject &array(const char *key, JsonArray value);
    // Takes the object (a stored layer-3 object made printable, say).
    JsonObject &adopt(const char *key, JsonPtr value);

    json_object *get() const
    {
        return object_.get();
    }
    JsonPtr release()
    {
        return std::move(object_);
    }

  private:
    JsonPtr object_;
};

class JsonArray {
  public:
    JsonArray();
    JsonArray &add(JsonObject value);
    JsonArray &addText(const std::string &value);
    JsonArray &addPlain(const std::string &value);
    JsonPtr release()
    {
        return std::move(array_);
    }

  private:
    JsonPtr array_;
};

// The object on one line of standard output, flushed: a watcher sees each
// line as it is printed.
void printJsonLine(const JsonObject &object);

// A copy of a JSON value from a file with every key and string made
// printable (a stored object may hold bytes that are not UTF-8).
JsonPtr printableCopy(json_object *value);

// {"type": "single-PDN", "enable": true, "apn": "cmnet"}; enable and apn for
// a single-PDN configuration only.
JsonObject confJson(const QXCTRL_LTE_CONF &conf);

// A result as {"code": -5, "name": "EIO (-5)"}.
JsonObject resultJson(int32_t result);

// {"sent", "accepted", "refused", "unanswered", "lookups", "lookupsFailed"},
// all numbers.
JsonObject tallyJson(const StepTally &tally);

// Each request: {"sequence", "name" (null: not confirmed), "editOperation"
// (null: not known), "ok", "result", "refusal" (null when ok)}.
JsonArray requestsJson(const std::vector<SentRequest> &requests);

struct SetUpState;
// {"status", "missing", "problem", "summary", "repair"} of a set-up check.
JsonObject setUpJson(const SetUpState &setUp);

} // namespace qx::cli
