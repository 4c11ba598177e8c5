/* Every statement of the LTE module is filed under log module id 62. */
#ifndef QX_CTRL_LTE_LOG_H
#define QX_CTRL_LTE_LOG_H

#define QX_LOG_MODULE_ID 62U
#include "quorvexLogTemplate.h"

#endif
