// The channel's backend on the in-process simulated router.
#pragma once

#include <memory>

#include "qxComwareBackend.h"
#include "qxComwareSim/Router.h"

namespace qx::agent {

class ComwareSimBackend : public ComwareBackend {
  public:
    // The router must not be null: lookups and requests go straight through the pointer.
    explicit ComwareSimBackend(std::shared_ptr<sim::Router> router);

    uint32_t lookupIfIndex(const char *ifName) override;
    QX_ERR_T send(const char *xmlRequest, QX_COMWARE_NETCONF_OPT_E operation,
                  QX_COMWARE_NETCONF_EDIT_OPT_E editOperation, uint32_t flags) override;
    void close() override;

    const std::shared_ptr<sim::Router> &router() const
    {
        return router_;
    }

  private:
    // Shared, so the router lives at least as long as this backend; a caller that copies
    // router()'s pointer can keep it longer.
    std::shared_ptr<sim::Router> router_;
};

} // namespace qx::agent
