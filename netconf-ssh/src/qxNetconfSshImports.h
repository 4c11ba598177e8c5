// What the NETCONF client takes from the agent core's backend interface and
// from posix/, by the names it uses.
#pragma once

#include "qxComwareBackend.h"
#include "qxPosix/Deadline.h"

namespace qx::netconfssh {

using agent::ComwareBackend;
using agent::comwareCallCancelled;
using agent::ComwareCallDetail;
using agent::ComwareLookupResult;
using agent::comwareOperationDeadline;
using agent::ComwareOutcome;
using agent::ComwareSendResult;
using posix::Deadline;

} // namespace qx::netconfssh
