// The negative result of an rpc-error, by its error-tag (the table is in
// quorvexNetconfSsh.h).
#pragma once

#include <string_view>

#include "quorvexErrno.h"

namespace qx::agent {

QX_ERR_T rpcErrorResult(std::string_view errorTag);

} // namespace qx::agent
