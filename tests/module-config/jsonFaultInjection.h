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
    bool armed = false;
    int failCreateAt = 0; // the Nth value created while armed is not created (NULL)
    int failAddAt = 0;    // the Nth member added while armed is refused (-1)
    int creates = 0;
    int adds = 0;
    std::vector<json_object *> refused;  // values whose adding was refused
    std::vector<json_object *> released; // values released while armed
};

JsonFaults &activeFaults();

// Arms the faults for one scope.
class ScopedJsonFaults {
  public:
    ScopedJsonFaults(int failCreateAt, int failAddAt);
    ~ScopedJsonFaults();
    ScopedJsonFaults(const ScopedJsonFaults &) = delete;
    ScopedJsonFaults &operator=(const ScopedJsonFaults &) = delete;
};

} // namespace qx::lte::test
