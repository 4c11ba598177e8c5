// The module's configuration record in words, and the configuration read
// back from an interface's stored layer-3 object.
#pragma once

#include <optional>
#include <string>

#include "Json.h"
#include "qxCtrlLte.h"

namespace qx::cli {

// "none", "single-PDN", "multi-PDN".
std::string confTypeName(QXCTRL_LTE_TYPE type);

// "single-PDN, Enable TRUE, Apn "cmnet"" (the APN made printable).
std::string describeConf(const QXCTRL_LTE_CONF &conf);

struct StoredConf {
    QX_ERR_T result = 0;                 // of QXCtrl_LteJsonToConf
    std::optional<QXCTRL_LTE_CONF> conf; // when the result is not negative
};

// QXCtrl_LteJsonToConf on the object; no object or an empty one restores
// nothing (and the module is not asked).
StoredConf restoreConf(json_object *layer3);

// The configuration in force for a comparison: the restored one, or a record
// of type NONE when nothing could be restored.
QXCTRL_LTE_CONF confInForce(const StoredConf &stored);

const char *boolName(BOOL value);

} // namespace qx::cli
