// The flex log: the trail of recent messages that an error statement dumps.
#pragma once

namespace qx::agent {

// The calling thread's copy of the trail, as QX_FlexLogGetFormatBuff last
// returned it. A log line copies this text unescaped: it was built from
// escaped messages and must keep one message per line.
const char *flexLogThreadSnapshot();

} // namespace qx::agent
