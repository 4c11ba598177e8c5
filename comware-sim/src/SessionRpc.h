// The rpcs of a served session about sessions themselves (RFC 6241 7.5,
// 7.6, 7.9): lock and unlock of running, and kill-session.
#pragma once

#include <cstdint>
#include <string_view>

#include <libxml/tree.h>

#include "SessionStore.h"
#include "qxComwareSim/NetconfErrors.h"

namespace qx::sim {

bool isSessionOperation(std::string_view operation);

// Checks the operation element and does what it asks for Session.
Result answerSessionRpc(const xmlNode *operation, uint32_t session, SessionStore &sessions);

} // namespace qx::sim
