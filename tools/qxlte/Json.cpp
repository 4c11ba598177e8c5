/*
 * Serialises an object as indented text with slashes unescaped, copying json-c's buffer because
 * the object owns it.
 */
#include "Json.h"

namespace qx::cli {

std::string prettyJson(json_object *object)
{
    return std::string(json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_SPACED |
                                                                  JSON_C_TO_STRING_NOSLASHESCAPE)) +
           "\n";
}

} // namespace qx::cli
