// What each cause of the channel's record means, in words for the operator.
#include <iterator>

#include "quorvexComwareChannel.h"

namespace {

struct CauseText {
    QX_COMWARE_CALL_CAUSE_E cause;
    const char *text;
};

constexpr CauseText kCauseTexts[] = {
    {QX_COMWARE_CAUSE_NONE, "answered"},
    {QX_COMWARE_CAUSE_HELD_OFF, "held off"},
    {QX_COMWARE_CAUSE_REFUSED, "refused"},
    {QX_COMWARE_CAUSE_NO_DATA, "a reply without data"},
    {QX_COMWARE_CAUSE_BAD_ROW, "an interface row whose IfIndex cannot be read"},
    {QX_COMWARE_CAUSE_TIMED_OUT, "no reply in time"},
    {QX_COMWARE_CAUSE_SESSION_LOST, "the session was lost"},
    {QX_COMWARE_CAUSE_NO_SESSION, "no session could be opened"},
    {QX_COMWARE_CAUSE_UNREADABLE, "a reply that cannot be read"},
    {QX_COMWARE_CAUSE_WRONG_MESSAGE_ID, "a reply to another message-id"},
    {QX_COMWARE_CAUSE_CANCELLED, "cancelled"},
    {QX_COMWARE_CAUSE_DEADLINE, "the operation's deadline passed"},
    {QX_COMWARE_CAUSE_NO_DEVICE, "no device is set up"},
    {QX_COMWARE_CAUSE_BAD_REQUEST, "a request that cannot be sent as it is"},
};

} // namespace

extern "C" QX_EXPORT const char *QX_ComwareCallCauseText(QX_COMWARE_CALL_CAUSE_E Cause)
{
    for (const CauseText &entry : kCauseTexts) {
        if (entry.cause == Cause) {
            return entry.text;
        }
    }
    return "an unknown cause";
}
