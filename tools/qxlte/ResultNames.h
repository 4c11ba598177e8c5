// Names of the results that the module, the agent core and the Comware
// channel return, written with the router's numbers ("EOVERFLOW (-79)").
#pragma once

#include <cstdint>
#include <string>

namespace qxlte {

// "EOVERFLOW (-79)", "EINVAL (-22)", "0" for success, "-123" for a code
// without a name.
std::string resultName(int32_t result);

} // namespace qxlte
