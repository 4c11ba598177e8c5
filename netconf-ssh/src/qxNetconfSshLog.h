// Log lines of the NETCONF-over-SSH backend: straight to the agent core's log
// sink under the backend's own module id. They stay out of the flex log, which
// is the trail of the module whose call is under way.
#pragma once

#include "quorvexLogTemplate.h"
#include "quorvexNetconfSsh.h"

#define QX_NETCONF_SSH_LOG(Level, Format, ...)                                                                         \
    do {                                                                                                               \
        if (0) {                                                                                                       \
            QX_LogCheckFormat(Format, ##__VA_ARGS__);                                                                  \
        }                                                                                                              \
        QX_NETCONF_SSH_LOG_PRINT(__func__, __LINE__, Level, QX_LOG_PREFIX Format, ##__VA_ARGS__);                      \
    } while (0)

#define QX_NETCONF_SSH_LOG_PRINT(FuncName, Line, Level, LineFormat, ...)                                               \
    do {                                                                                                               \
        enum { QX_LOG_MODULE_ID = QX_NETCONF_SSH_LOG_MODULE_ID };                                                      \
        QX_LOG_PRINT_LINE(FuncName, Line, Level, QX_LOG_LINE_DIRECT, LineFormat, ##__VA_ARGS__);                       \
    } while (0)

#define QX_NETCONF_SSH_ERROR(Format, ...) QX_NETCONF_SSH_LOG(QX_LOG_LEVEL_ERROR, Format, ##__VA_ARGS__)
#define QX_NETCONF_SSH_WARNING(Format, ...) QX_NETCONF_SSH_LOG(QX_LOG_LEVEL_WARNING, Format, ##__VA_ARGS__)
#define QX_NETCONF_SSH_NOTICE(Format, ...) QX_NETCONF_SSH_LOG(QX_LOG_LEVEL_NOTICE, Format, ##__VA_ARGS__)
#define QX_NETCONF_SSH_INFO(Format, ...) QX_NETCONF_SSH_LOG(QX_LOG_LEVEL_INFO, Format, ##__VA_ARGS__)
