// Requests and lookups go to the router unchanged; the call's edit operation
// is the request's default operation.
#include "ChannelBackend.h"

#include <mutex>

namespace qx::sim {
namespace {

// Edit operations of the channel in the order of QX_COMWARE_NETCONF_EDIT_OPT_E.
constexpr EditOp editOps[] = {EditOp::Merge, EditOp::Replace, EditOp::Create, EditOp::Delete, EditOp::Remove};
static_assert(sizeof editOps / sizeof editOps[0] == QX_NETCONF_EDIT_INVALID, "one entry per edit operation");

// The live backends, a list through the objects: nothing here needs
// destroying at exit, when the channel may still hold one.
std::mutex g_liveMutex;
ChannelBackend *g_firstLive = nullptr;

} // namespace

ChannelBackend::ChannelBackend(std::shared_ptr<Router> router) : router_(std::move(router))
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    nextLive_ = g_firstLive;
    g_firstLive = this;
}

ChannelBackend::~ChannelBackend()
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (ChannelBackend **link = &g_firstLive; *link != nullptr; link = &(*link)->nextLive_) {
        if (*link == this) {
            *link = nextLive_;
            break;
        }
    }
}

ChannelBackend *ChannelBackend::ownerOf(const agent::ComwareBackend &backend)
{
    std::lock_guard<std::mutex> lock(g_liveMutex);
    for (ChannelBackend *live = g_firstLive; live != nullptr; live = live->nextLive_) {
        if (static_cast<const agent::ComwareBackend *>(live) == &backend) {
            return live;
        }
    }
    return nullptr;
}

uint32_t ChannelBackend::lookupIfIndex(const char *ifName)
{
    last_ = Result();
    return router_->lookupIfIndex(ifName);
}

agent::ComwareCallDetail ChannelBackend::lastCall() const
{
    agent::ComwareCallDetail detail;
    if (!last_.ok()) {
        detail.outcome = agent::ComwareOutcome::Refused;
        if (last_.error) {
            detail.errorTag = errorTagName(last_.error->tag);
            detail.errorMessage = last_.error->message;
            detail.errorPath = last_.error->path;
        }
    }
    return detail;
}

QX_ERR_T ChannelBackend::send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                              QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t)
{
    last_ = Result();
    if (operation != QX_NETCONF_EDIT_CONFIG) {
        last_.code = errorTagCode(ErrorTag::OperationNotSupported);
        last_.error =
            NetconfError{ErrorTag::OperationNotSupported, netconf::protocolLayer, "", "only edit-config is handled"};
        return last_.code;
    }
    auto index = static_cast<unsigned>(editOperation);
    if (index >= sizeof editOps / sizeof editOps[0]) {
        last_.code = errorTagCode(ErrorTag::BadAttribute);
        last_.error = NetconfError{ErrorTag::BadAttribute, netconf::protocolLayer, "", "no such edit operation"};
        return last_.code;
    }
    last_ = router_->editConfig(xmlRequest, editOps[index]);
    return last_.code;
}

void ChannelBackend::close() {}

} // namespace qx::sim
