#include "jsonFaultInjection.h"

#include <dlfcn.h>

#include <algorithm>

namespace qx::lte::test {

JsonFaults &activeFaults()
{
    static JsonFaults faults;
    return faults;
}

ScopedJsonFaults::ScopedJsonFaults(int failCreateAt, int failAddAt)
{
    activeFaults() = JsonFaults{};
    activeFaults().failCreateAt = failCreateAt;
    activeFaults().failAddAt = failAddAt;
    activeFaults().armed = true;
}

ScopedJsonFaults::~ScopedJsonFaults()
{
    activeFaults().armed = false;
}

} // namespace qx::lte::test

namespace {

template <typename Fn> Fn realFunction(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool createFails()
{
    qx::lte::test::JsonFaults &faults = qx::lte::test::activeFaults();
    return faults.armed && ++faults.creates == faults.failCreateAt;
}

} // namespace

extern "C" {

struct json_object *json_object_new_boolean(json_bool b)
{
    static const auto real = realFunction<struct json_object *(*)(json_bool)>("json_object_new_boolean");
    return createFails() ? nullptr : real(b);
}

struct json_object *json_object_new_string(const char *s)
{
    static const auto real = realFunction<struct json_object *(*)(const char *)>("json_object_new_string");
    return createFails() ? nullptr : real(s);
}

int json_object_object_add(struct json_object *obj, const char *key, struct json_object *val)
{
    static const auto real =
        realFunction<int (*)(struct json_object *, const char *, struct json_object *)>("json_object_object_add");
    qx::lte::test::JsonFaults &faults = qx::lte::test::activeFaults();
    if (faults.armed && ++faults.adds == faults.failAddAt) {
        faults.refused.push_back(val);
        return -1;
    }
    return real(obj, key, val);
}

int json_object_put(struct json_object *obj)
{
    static const auto real = realFunction<int (*)(struct json_object *)>("json_object_put");
    qx::lte::test::JsonFaults &faults = qx::lte::test::activeFaults();
    if (faults.armed) {
        faults.released.push_back(obj);
    }
    return real(obj);
}

} // extern "C"
