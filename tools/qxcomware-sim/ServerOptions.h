// The command line of qxcomware-sim.
#pragma once

#include <cstddef>
#include <string>

#include "Misbehaviour.h"

namespace qx::sim {

struct ServerOptions {
    std::string statePath;     // --state: shared with qxlte show; empty: memory only
    std::string bootText;      // --boot: how the router boots without a state file
    std::string faultText;     // --faults: faults the router injects in this session
    bool offerBase11 = true;   // --base10-only clears it: end-of-message framing throughout
    size_t maxChunkBytes = 0;  // --max-chunk: replies cut into chunks this long; 0: one chunk
    std::string recordPath;    // --record: every rpc received is appended to it, each ended by a zero byte
    Misbehaviour misbehaviour; // --misbehave
};

enum class ParseOutcome { Run, Help, Error };

// Error: a one-line reason in Error. Help: the usage is to be printed.
ParseOutcome parseServerOptions(int argc, char **argv, ServerOptions &options, std::string &error);

// The usage line and every option with its help, written from the option table.
std::string usageText();

} // namespace qx::sim
