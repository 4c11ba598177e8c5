// The controller's LteConf message as the agent holds it: decoded from its
// encoded form with protobuf-c, or made from command-line settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "quorvexMsg.pb-c.h"

namespace qx::cli {

class LteMessage {
  public:
    // Failure ("<source>: does not decode as an LteConf message", and how to
    // make one) when the bytes are not one.
    static LteMessage decode(const std::string &bytes, const std::string &source);
    // A single-PDN configuration: singlePdn { enable, apn }.
    static LteMessage singlePdn(bool enable, const std::string &apn);

    LteMessage(LteMessage &&) noexcept;
    LteMessage &operator=(LteMessage &&) noexcept;
    ~LteMessage();

    const LteConf *get() const;
    std::string encode() const;
    // "LteConf { singlePdn { enable: true, apn: "cmnet" } }", the fields that
    // are set; each part whole.
    std::string describe() const;
    // What QXCtrl_LtePbToConf's Result on this message leaves unsaid, as ": why";
    // empty when the result says it all.
    std::string refusalNote(int32_t result) const;

  private:
    struct Impl;
    explicit LteMessage(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The most an encoded message may hold; an LteConf is a few dozen bytes.
inline constexpr size_t kMaxMessageSize = 64 << 10;

// The bytes of the regular file Path, or of standard input for "-", at most
// kMaxMessageSize of them; Failure naming the path otherwise.
std::string readMessageInput(const std::string &path);

// "32 09 08 01 ...", at most MaxBytes of them, then "..." when there are more.
std::string hexBytes(const std::string &bytes, size_t maxBytes = 32);

} // namespace qx::cli
