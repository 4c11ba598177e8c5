/*
 * Answers lookups and sends at once with a failure detail, after sayOnce() has logged the first
 * call on this object. The said_ flag is the only state, so calls may come in any order and
 * close() has nothing to release.
 */
#include "qxComwareNoDevice.h"

#include <cerrno>

#include "quorvexComwareChannel.h"
#include "quorvexLogTemplate.h"

namespace qx::agent {

namespace {

ComwareCallDetail noDevice()
{
    ComwareCallDetail detail;
    detail.outcome = ComwareOutcome::Unanswered;
    detail.cause = QX_COMWARE_CAUSE_NO_DEVICE;
    return detail;
}

} // namespace

ComwareLookupResult ComwareNoDevice::lookupIfIndex(const char *)
{
    sayOnce();
    // Index 0 alone would read as a missing interface; the detail marks the lookup as unanswered.
    return {0, noDevice()};
}

ComwareSendResult ComwareNoDevice::send(const char *, QX_COMWARE_NETCONF_OPT_E, QX_COMWARE_NETCONF_EDIT_OPT_E, uint32_t)
{
    sayOnce();
    return {-ENODEV, noDevice()};
}

void ComwareNoDevice::close() {}

// Once: a module retries on every event-loop tick, and one line tells it all.
void ComwareNoDevice::sayOnce()
{
    if (said_) {
        return;
    }
    said_ = true;
    enum { QX_LOG_MODULE_ID = QX_COMWARE_CHANNEL_LOG_MODULE_ID };
    QX_LOG_PRINT_LINE(__func__, __LINE__, QX_LOG_LEVEL_WARNING, QX_LOG_LINE_DIRECT,
                      QX_LOG_PREFIX "no device is set up behind the Comware channel: lookups answer 0, "
                                    "requests -19 (ENODEV)\n");
}

} // namespace qx::agent
