// The bytes of the hostile misbehaviours (Misbehaviour.h): replies too long,
// endless, cut, slow or badly encoded, written straight to the link so that
// the server never holds more than a piece of them in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "StdioLink.h"
#include "qxNetconf/Framing.h"

namespace qx::sim {

// What "endless" writes at most: far more than any client reads.
inline constexpr uint64_t kEndlessBytes = uint64_t{1} << 30;

// A hello that opens and never closes (end-of-message framing, as hellos are).
void sendEndlessHello(StdioLink &link);
// Reply with Padding bytes of whitespace before its end tag, framed.
void sendPaddedReply(StdioLink &link, netconf::Framing framing, const std::string &reply, uint64_t padding);
// The start of Reply, then whitespace that never ends.
void sendEndlessReply(StdioLink &link, netconf::Framing framing, const std::string &reply);
// A chunk header announcing 4000000000 bytes, then data until the client goes.
void sendHugeChunk(StdioLink &link);
// The first half of the framed reply.
void sendHalf(StdioLink &link, netconf::Framing framing, const std::string &reply);
// The framed reply one byte every Ms milliseconds.
void sendTrickle(StdioLink &link, netconf::Framing framing, const std::string &reply, uint32_t ms);

// A reply to MessageId (none: no attribute) of Count rpc-errors.
std::string manyErrorsReply(const std::string *messageId, uint32_t count);
// COUNT rpc-errors of severity warning, then one in-use error: what decides
// the result comes last.
std::string warningsThenErrorReply(const std::string *messageId, uint32_t warnings);
// Reply declared Shift_JIS, with a lead byte followed by no trail byte.
std::string badlyEncoded(std::string reply);

} // namespace qx::sim
