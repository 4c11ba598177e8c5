// The agent's QXCTRL_LTE_CONF record as the tests and benchmarks build it: a
// single-PDN configuration, everything else zero.
#pragma once

#include <cstdio>
#include <cstring>

extern "C" {
#include "qxCtrlLte.h"
}

namespace qx::test {

// Apn is cut to the record's field, always NUL-terminated.
inline QXCTRL_LTE_CONF singlePdnRecord(BOOL enable, const char *apn = "")
{
    QXCTRL_LTE_CONF conf;
    memset(&conf, 0, sizeof(conf)); // padding too: records are compared bytewise
    conf.LteType = QXCTRL_LTE_TYPE_SINGLE_PDN;
    conf.SinglePdnConf.Enable = enable;
    (void)snprintf(conf.SinglePdnConf.Apn, sizeof(conf.SinglePdnConf.Apn), "%s", apn);
    return conf;
}

} // namespace qx::test
