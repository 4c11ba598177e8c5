#include "TickTimer.h"

namespace qx::cli {

TickTimer::TickTimer(event_base *base, timeval interval, Tick tick, void *arg)
    : base_(base), interval_(interval), tick_(tick), arg_(arg),
      event_(event_new(base, -1, EV_PERSIST, &TickTimer::fire, this))
{
}

TickTimer::~TickTimer()
{
    if (event_ != nullptr) {
        event_free(event_);
    }
}

void TickTimer::start()
{
    // Not added yet: activated by hand, the persistent event is not
    // rescheduled, and the first tick adds it with the interval from now.
    event_active(event_, EV_TIMEOUT, 0);
}

void TickTimer::fire(evutil_socket_t fd, short events, void *self)
{
    TickTimer &timer = *static_cast<TickTimer *>(self);
    if (!timer.scheduled_) {
        timer.scheduled_ = true;
        if (event_add(timer.event_, &timer.interval_) != 0) {
            timer.failed_ = true;
            event_base_loopbreak(timer.base_);
            return;
        }
    }
    timer.tick_(fd, events, timer.arg_);
}

bool TickTimer::nextDue(timeval &due) const
{
    return event_ != nullptr && event_pending(event_, EV_TIMEOUT, &due) != 0;
}

} // namespace qx::cli
