// The simulated router's state as tables for a newcomer: interfaces with
// index and admin status, the LTE channel's DHCP and dial-on-demand settings,
// its zone, the dialer group rules and the management services.
#pragma once

#include <string>

#include "Terminal.h"

namespace qx::sim {
class Router;
}

namespace qx::cli {

std::string renderRouterState(const qx::sim::Router &router, const Style &style);

} // namespace qx::cli
