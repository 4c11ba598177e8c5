// Ways the server can be told to misbehave, so that clients can be tested
// against a router that stalls, dies, garbles or refuses. Rpcs are counted
// from 1 in each session; a list is comma-separated:
//
//   no-hello           never sends its hello (reads until the client goes)
//   no-session-id      sends a hello without a session-id
//   stall-at=N         reads rpc N and never answers it
//   delay-at=N:MS      applies rpc N at once and answers it MS milliseconds later
//   delay-every=MS     the same for every rpc
//   exit-at=N          is killed (SIGKILL) on reading rpc N
//   garble-at=N        answers rpc N with a reply that is not well-formed XML
//   wrong-id-at=N      answers rpc N with another message-id than the rpc's
//   no-id-at=N         answers rpc N with a reply without message-id
//   bad-chunk-at=N     answers rpc N with a broken chunk header (then reads
//                      until the client goes)
//   refuse-at=N:TAG    answers rpc N, without applying it, with an rpc-error
//                      of error-tag TAG (no error-path; error-info names the
//                      rpc's operation as bad-element)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qx::sim {

struct Misbehaviour {
    bool noHello = false;
    bool noSessionId = false;
    unsigned stallAt = 0;
    unsigned delayAt = 0;
    uint32_t delayMs = 0;
    uint32_t delayEveryMs = 0;
    unsigned exitAt = 0;
    unsigned garbleAt = 0;
    unsigned wrongIdAt = 0;
    unsigned noIdAt = 0;
    unsigned badChunkAt = 0;
    unsigned refuseAt = 0;
    std::string refuseTag;
};

// False with a one-line reason for a text that is not such a list.
bool parseMisbehaviour(std::string_view text, Misbehaviour &misbehaviour, std::string &error);

// The list of names for usage texts and refusals.
extern const char *const misbehaviourNames;

} // namespace qx::sim
