/* JSON access functions of the platform. They are file-local: each source
 * module that includes this header has its own copy. */
#ifndef QUORVEX_SAFE_JSON_H
#define QUORVEX_SAFE_JSON_H

#include <json-c/json_object.h>
#include <stddef.h>
#include <stdint.h>

#include "quorvexErrno.h"
#include "quorvexIo.h"
#include "quorvexPlatformDefs.h"

/* *ValBool = the member's truth value (json-c's conversion rules; a JSON null
 * reads as FALSE); -EINVAL, *ValBool untouched, when the member is absent. */
static inline QX_ERR_T QX_JsonSafeGetBool(struct json_object *JObj, const char *Key, BOOL *ValBool)
{
    QX_ERR_T ret = 0;
    struct json_object *valueObjPtr = NULL;

    if (json_object_object_get_ex(JObj, Key, &valueObjPtr)) {
        *ValBool = json_object_get_boolean(valueObjPtr) ? TRUE : FALSE;
    } else {
        ret = -QX_EINVAL;
    }
    return ret;
}

/* Copies the member's text (a non-string member gives its JSON text):
 * -EINVAL when it is absent or null, -EOVERFLOW when it does not fit. */
static inline QX_ERR_T QX_JsonSafeGetStr(struct json_object *JObj, const char *Key, char *OutStr, size_t OutStrSize)
{
    QX_ERR_T ret = 0;
    struct json_object *jsonStrPtr = NULL;
    const char *srcStr = NULL;
    size_t len = 0;

    (void)json_object_object_get_ex(JObj, Key, &jsonStrPtr);
    srcStr = json_object_get_string(jsonStrPtr);
    if (srcStr == NULL) {
        ret = -QX_EINVAL;
    } else {
        len = QX_SafeStrCopy(OutStr, OutStrSize, srcStr);
        if (len >= OutStrSize) {
            ret = -QX_EOVERFLOW;
        }
    }
    return ret;
}

/* Hands a new member to DstObject, which takes over the reference. A member
 * the object could not take is released again and reported, not lost. */
static inline QX_ERR_T QX_JsonObjectAddObject(const char *Key, struct json_object *Val, struct json_object *DstObject)
{
    if (Val == NULL) {
        return -QX_ENOMEM;
    }
    if (json_object_object_add(DstObject, Key, Val) != 0) {
        json_object_put(Val);
        return -QX_ENOMEM;
    }
    return 0;
}

static inline QX_ERR_T QX_JsonObjectAddBoolObject(const char *Key, uint32_t Value, struct json_object *DstObject)
{
    return QX_JsonObjectAddObject(Key, json_object_new_boolean((int32_t)Value), DstObject);
}

static inline QX_ERR_T QX_JsonObjectAddStrObject(const char *Key, const char *String, struct json_object *DstObject)
{
    return QX_JsonObjectAddObject(Key, json_object_new_string(String), DstObject);
}

#endif
