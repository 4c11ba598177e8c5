// NETCONF errors of the simulated Comware router: the tags and results are
// the NETCONF library's (qxNetconf/ErrorTags.h); when the router answers
// each one is its own.
//
//   error-tag                when
//   malformed-message        not one well-formed rpc document
//   unknown-namespace        element in a namespace the router does not serve
//   unknown-element          element the router has no table or leaf for
//   unknown-attribute        attribute on an operation, a parameter or a configuration
//                            element (but operation)
//   missing-element          a required element (target, config, source, key leaf) is absent
//   missing-attribute        rpc without message-id
//   bad-element              element in the wrong place, given twice, or read-only
//   bad-attribute            operation attribute with a value RFC 6241 does not know
//   invalid-value            value out of range or malformed; IfIndex or IfName that
//                            names no interface; unknown security zone; a datastore
//                            other than running; an unknown error-option; kill-session
//                            of itself or of no live session
//   too-big                  request larger than the router accepts
//   data-exists              create of a row or leaf that exists
//   data-missing             delete of a row or leaf that does not exist
//   operation-not-supported  rpc other than edit-config (or get, get-config, lock,
//                            unlock and kill-session, served to servers); error-option
//                            continue-on-error; a filter other than subtree
//   operation-failed         a device rule refused the change, an unlock of a lock
//                            not held, or an injected fault
//   in-use                   edit-config while another session holds running's lock
//   lock-denied              lock while a session holds it (error-info: its session-id)
//
// An injected fault answers operation-failed with the code the fault names.
// Refusals carry the error-info RFC 6241 appendix A gives for their tag
// (bad-attribute, bad-element, bad-namespace).
#pragma once

#include "qxNetconf/Result.h"

namespace qx::sim {

using netconf::describe;
using netconf::ErrorTag;
using netconf::errorTagCode;
using netconf::errorTagName;
using netconf::NetconfError;
using netconf::Result;

} // namespace qx::sim
