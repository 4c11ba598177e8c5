// Ways the server can be told to misbehave, so that clients can be tested
// against a router that stalls, dies or garbles. Rpcs are counted from 1 in
// each session; a list is comma-separated:
//
//   no-hello         never sends its hello (reads until the client goes)
//   stall-at=N       reads rpc N and never answers it
//   delay-at=N:MS    applies rpc N at once and answers it MS milliseconds later
//   exit-at=N        is killed (SIGKILL) on reading rpc N
//   garble-at=N      answers rpc N with a reply that is not well-formed XML
//   wrong-id-at=N    answers rpc N with another message-id than the rpc's
//   bad-chunk-at=N   answers rpc N with a broken chunk header (then reads until
//                    the client goes)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qxsim {

struct Misbehaviour {
    bool noHello = false;
    unsigned stallAt = 0;
    unsigned delayAt = 0;
    uint32_t delayMs = 0;
    unsigned exitAt = 0;
    unsigned garbleAt = 0;
    unsigned wrongIdAt = 0;
    unsigned badChunkAt = 0;
};

// False with a one-line reason for a text that is not such a list.
bool parseMisbehaviour(std::string_view text, Misbehaviour &misbehaviour, std::string &error);

} // namespace qxsim
