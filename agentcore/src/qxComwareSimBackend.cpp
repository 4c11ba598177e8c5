// The simulated router behind the channel: requests and lookups go to it
// unchanged; the call's edit operation is the request's default operation.
#include "qxComwareSimBackend.h"

namespace qx::agent {
namespace {

// Edit operations of the channel in the order of QX_COMWARE_NETCONF_EDIT_OPT_E.
constexpr sim::EditOp editOps[] = {sim::EditOp::Merge, sim::EditOp::Replace, sim::EditOp::Create, sim::EditOp::Delete,
                                   sim::EditOp::Remove};
static_assert(sizeof editOps / sizeof editOps[0] == QX_NETCONF_EDIT_INVALID, "one entry per edit operation");

} // namespace

ComwareSimBackend::ComwareSimBackend(std::shared_ptr<sim::Router> router) : router_(std::move(router)) {}

uint32_t ComwareSimBackend::lookupIfIndex(const char *ifName)
{
    return router_->lookupIfIndex(ifName);
}

QX_ERR_T ComwareSimBackend::send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                                 QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t)
{
    if (operation != QX_NETCONF_EDIT_CONFIG) {
        return sim::errorTagCode(sim::ErrorTag::OperationNotSupported);
    }
    auto index = static_cast<unsigned>(editOperation);
    if (index >= sizeof editOps / sizeof editOps[0]) {
        return sim::errorTagCode(sim::ErrorTag::BadAttribute);
    }
    return router_->editConfig(xmlRequest, editOps[index]).code;
}

void ComwareSimBackend::close() {}

} // namespace qx::agent
