// monitor's libevent timer: the first tick at once, then one every interval
// counted from that first tick (a timer added with its interval and also
// fired at once would come next two intervals after the first).
#pragma once

#include <event2/event.h>

namespace qx::cli {

class TickTimer {
  public:
    using Tick = void (*)(evutil_socket_t fd, short events, void *arg);

    TickTimer(event_base *base, timeval interval, Tick tick, void *arg);
    ~TickTimer();
    TickTimer(const TickTimer &) = delete;
    TickTimer &operator=(const TickTimer &) = delete;

    // False when libevent could not make the timer.
    bool made() const
    {
        return event_ != nullptr;
    }
    // The first tick runs from the loop as soon as it dispatches.
    void start();
    // True when the timer could not be scheduled after the first tick (the
    // loop was stopped then).
    bool failed() const
    {
        return failed_;
    }
    // When the next tick is due, on the gettimeofday clock; false when none is.
    bool nextDue(timeval &due) const;

  private:
    static void fire(evutil_socket_t fd, short events, void *self);

    event_base *base_;
    timeval interval_;
    Tick tick_;
    void *arg_;
    event *event_ = nullptr;
    bool scheduled_ = false;
    bool failed_ = false;
};

} // namespace qx::cli
