/*
 * Takes over four json-c calls, fails the scripted one and hands the others to the real library. A
 * ScopedJsonFaults fills the one shared record behind Faults(); while it is armed, the wrappers
 * count creations and additions there and note refused and released values.
 */
#include "jsonFaultInjection.h"

#include <dlfcn.h>

#include <algorithm>

namespace qx::lte::test {

JsonFaults &Faults()
{
    static JsonFaults faults;
    return faults;
}

ScopedJsonFaults::ScopedJsonFaults(int FailCreateAt, int FailAddAt)
{
    // Clears the counts and lists of the scope before. The destructor merely disarms, so they can
    // still be read after it.
    Faults() = JsonFaults{};
    Faults().FailCreateAt = FailCreateAt;
    Faults().FailAddAt = FailAddAt;
    Faults().Armed = true;
}

ScopedJsonFaults::~ScopedJsonFaults()
{
    Faults().Armed = false;
}

} // namespace qx::lte::test

namespace {

template <typename Fn> Fn Real(const char *Name)
{
    // RTLD_NEXT searches behind the program itself; a lookup that found the wrapper again would
    // recurse without end.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, Name));
}

bool CreateFails()
{
    qx::lte::test::JsonFaults &faults = qx::lte::test::Faults();
    // Booleans and strings share one count that starts at 1, so a FailCreateAt of 0 matches no
    // call.
    return faults.Armed && ++faults.Creates == faults.FailCreateAt;
}

} // namespace

extern "C" {

struct json_object *json_object_new_boolean(json_bool b)
{
    static const auto real = Real<struct json_object *(*)(json_bool)>("json_object_new_boolean");
    return CreateFails() ? nullptr : real(b);
}

struct json_object *json_object_new_string(const char *s)
{
    static const auto real = Real<struct json_object *(*)(const char *)>("json_object_new_string");
    return CreateFails() ? nullptr : real(s);
}

int json_object_object_add(struct json_object *obj, const char *key, struct json_object *val)
{
    static const auto real =
        Real<int (*)(struct json_object *, const char *, struct json_object *)>("json_object_object_add");
    qx::lte::test::JsonFaults &faults = qx::lte::test::Faults();
    if (faults.Armed && ++faults.Adds == faults.FailAddAt) {
        // The value is not released here: json-c takes ownership only when adding succeeds, so it
        // still belongs to the caller.
        faults.Refused.push_back(val);
        return -1;
    }
    return real(obj, key, val);
}

int json_object_put(struct json_object *obj)
{
    static const auto real = Real<int (*)(struct json_object *)>("json_object_put");
    qx::lte::test::JsonFaults &faults = qx::lte::test::Faults();
    if (faults.Armed) {
        // Noted before the real call, which may free the object; the pointer then serves for
        // comparison alone.
        faults.Released.push_back(obj);
    }
    return real(obj);
}

} // extern "C"
