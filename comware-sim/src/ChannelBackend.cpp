// Requests and lookups go to the router unchanged; the call's edit operation
// is the request's default operation.
#include "ChannelBackend.h"

namespace qx::sim {
namespace {

// Edit operations of the channel in the order of QX_COMWARE_NETCONF_EDIT_OPT_E.
constexpr EditOp kEditOps[] = {EditOp::Merge, EditOp::Replace, EditOp::Create, EditOp::Delete, EditOp::Remove};
static_assert(sizeof kEditOps / sizeof kEditOps[0] == QX_NETCONF_EDIT_INVALID, "one entry per edit operation");

// Every backend of this library says it is one with this tag's address.
constexpr char kOwnerTag = 's';
} // namespace

ChannelBackend::ChannelBackend(std::shared_ptr<Router> router) : router_(std::move(router)) {}

const void *ChannelBackend::ownerTag() const
{
    return &kOwnerTag;
}

ChannelBackend *ChannelBackend::ownerOf(agent::ComwareBackend &backend)
{
    return backend.ownerTag() == &kOwnerTag ? static_cast<ChannelBackend *>(&backend) : nullptr;
}

agent::ComwareLookupResult ChannelBackend::lookupIfIndex(const char *ifName)
{
    return {router_->lookupIfIndex(ifName), {}};
}

agent::ComwareSendResult ChannelBackend::send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                                              QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t)
{
    last_ = Result();
    auto index = static_cast<unsigned>(editOperation);
    if (operation != QX_NETCONF_EDIT_CONFIG) {
        last_.code = errorTagCode(ErrorTag::OperationNotSupported);
        last_.error =
            NetconfError{ErrorTag::OperationNotSupported, netconf::kProtocolLayer, "", "only edit-config is handled"};
    } else if (index >= sizeof kEditOps / sizeof kEditOps[0]) {
        last_.code = errorTagCode(ErrorTag::BadAttribute);
        last_.error = NetconfError{ErrorTag::BadAttribute, netconf::kProtocolLayer, "", "no such edit operation"};
    } else {
        last_ = router_->editConfig(xmlRequest, kEditOps[index]);
    }
    agent::ComwareSendResult sent;
    sent.result = last_.code;
    if (!last_.ok()) {
        sent.detail.outcome = agent::ComwareOutcome::Refused;
        if (last_.error) {
            sent.detail.errorTag = errorTagName(last_.error->tag);
            sent.detail.errorMessage = last_.error->message;
            sent.detail.errorPath = last_.error->path;
        }
    }
    return sent;
}

void ChannelBackend::close() {}

} // namespace qx::sim
