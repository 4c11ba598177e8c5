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
//   ok-at=N            answers rpc N, without applying it, with <ok/> (to a
//                      get: a reply that holds no data)
//   refuse-at=N:TAG    answers rpc N, without applying it, with an rpc-error
//                      of error-tag TAG (no error-path; error-info names the
//                      rpc's operation as bad-element)
//
// The hostile ones, for the client's bounds (rpc N applied unless said, and
// the session ended where a reply cannot be followed by another):
//   no-base-hello      sends a hello that offers no NETCONF base version
//   endless-hello      sends a hello that never ends
//   endless-reply-at=N answers with a reply that never ends
//   huge-chunk-at=N    announces a chunk of 4000000000 bytes, then sends data
//                      until the client goes
//   long-reply-at=N:MB answers with a well-framed reply of MB MiB (padded)
//   cut-at=N           sends half of the reply and ends the session
//   trickle-at=N:MS    sends the reply one byte every MS milliseconds
//   warnings-at=N:COUNT answers, without applying rpc N, with COUNT warnings
//                      and then one in-use error
//   errors-at=N:COUNT  answers, without applying rpc N, with COUNT
//                      rpc-errors (operation-failed)
//   bad-encoding-at=N  answers with a reply that declares Shift_JIS and holds
//                      bytes no Shift_JIS text has
//   long-error-info=BYTES  every rpc-error it answers carries in its
//                      error-info one more element, of BYTES characters of
//                      text (the long error-info some routers send)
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
    unsigned okAt = 0;
    unsigned refuseAt = 0;
    std::string refuseTag;
    bool noBaseHello = false;
    bool endlessHello = false;
    unsigned endlessReplyAt = 0;
    unsigned hugeChunkAt = 0;
    unsigned longReplyAt = 0;
    uint32_t longReplyMiB = 0;
    unsigned cutAt = 0;
    unsigned trickleAt = 0;
    uint32_t trickleMs = 0;
    unsigned errorsAt = 0;
    uint32_t errorCount = 0;
    unsigned warningsAt = 0;
    uint32_t warningCount = 0;
    unsigned badEncodingAt = 0;
    uint32_t longErrorInfoBytes = 0;
};

// False with a one-line reason for a text that is not such a list.
bool parseMisbehaviour(std::string_view text, Misbehaviour &misbehaviour, std::string &error);

// Reply with long-error-info applied: the padding element added to each
// rpc-error's error-info (an error-info made for an rpc-error without one).
void padErrorInfo(std::string &reply, uint32_t bytes);

// The list of names for usage texts and refusals.
extern const char *const kMisbehaviourNames;

} // namespace qx::sim
