// The router's state as tables for a newcomer: interfaces with
// index and admin status, the LTE channel's DHCP and dial-on-demand settings,
// its zone, the dialer group rules and the management services.
#pragma once

#include <string>

#include "Terminal.h"

namespace qx::cli {

class Device;

// The tables the view shows, for those who want them as data (show --json).
extern const char *const kShownTables[10];

// The tables as the device gives them (Device::readTable); AllRead false when
// one could not be read (the text names it).
std::string renderRouterState(const Device &device, const Style &style, bool &allRead);

} // namespace qx::cli
