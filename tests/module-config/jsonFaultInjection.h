// Fault injection into json-c for the module under test: the test program
// defines json_object_new_boolean, json_object_new_string,
// json_object_object_add and json_object_put itself, so the module's calls
// land here (the program's exported symbols come first) and are passed on to
// json-c unless a failure is scripted.
#pragma once

#include <json-c/json.h>

#include <vector>

namespace qx::lte::test {

struct JsonFaults {
    bool Armed = false;
    int FailCreateAt = 0; // the Nth value created while armed is not created (NULL)
    int FailAddAt = 0;    // the Nth member added while armed is refused (-1)
    int Creates = 0;
    int Adds = 0;
    std::vector<json_object *> Refused;  // values whose adding was refused
    std::vector<json_object *> Released; // values released while armed
};

JsonFaults &Faults();

// Arms the faults for one scope.
class ScopedJsonFaults {
  public:
    ScopedJsonFaults(int FailCreateAt, int FailAddAt);
    ~ScopedJsonFaults();
    ScopedJsonFaults(const ScopedJsonFaults &) = delete;
    ScopedJsonFaults &operator=(const ScopedJsonFaults &) = delete;
};

} // namespace qx::lte::test
