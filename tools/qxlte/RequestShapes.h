// The module's request a request text is, by its shape (RequestShapes.cpp).
#pragma once

#include <string>

namespace qx::cli {

// "QX_NETCONF_CHANNEL_UP_XML"; "" for a text of no shape the module sends.
std::string moduleRequestName(const std::string &xml);

} // namespace qx::cli
