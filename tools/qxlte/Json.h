// json-c objects owned by one reference.
#pragma once

#include <json-c/json.h>

#include <memory>
#include <string>

namespace qx::cli {

struct JsonRelease {
    void operator()(json_object *object) const
    {
        json_object_put(object);
    }
};
using JsonPtr = std::unique_ptr<json_object, JsonRelease>;

// The object as indented JSON text, ending in a newline.
std::string prettyJson(json_object *object);

} // namespace qx::cli
