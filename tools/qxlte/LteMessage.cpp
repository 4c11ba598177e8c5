#include "LteMessage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Errors.h"
#include "quorvexErrno.h"
#include "qxPosix/Io.h"
#include "qxPosix/RegularFile.h"
#include "Terminal.h"

namespace qx::cli {
namespace {

constexpr char kStdinName[] = "-";
constexpr char kStdinLabel[] = "standard input";
// How to make an encoded message from its text form: the project's message,
// with the .proto that the module installs beside its headers.
constexpr char kEncodeHint[] = "make one from its text form with: protoc-c --encode=LteConf -I<protodir> "
                               "quorvexMsg.proto < text > file (<protodir>: where quorvexMsg.proto is, "
                               "share/qxctrllte of the installed module)";
constexpr char kOnlySinglePdn[] = "only single-PDN configurations are handled";

std::string quoted(const char *text)
{
    return "\"" + printable(text) + "\"";
}

bool hasText(const char *text)
{
    return text != nullptr && text[0] != '\0';
}

} // namespace

// One of the two forms is in use: a non-null unpacked selects the decoded message, otherwise built
// is the message. The built structures point at their neighbours in this object, so an Impl must
// stay at its address. Moving an LteMessage moves just the pointer to it.
struct LteMessage::Impl {
    // Decoded: owned by protobuf-c.
    LteConf *unpacked = nullptr;
    // Made here: the structures and the text they point into.
    LteConf built = LTE_CONF__INIT;
    SinglePdnParam builtSinglePdn = SINGLE_PDN_PARAM__INIT;
    std::string builtApn;

    ~Impl()
    {
        if (unpacked != nullptr) {
            // Frees the message with everything it points to. The null allocator must match the
            // one given to unpack.
            lte_conf__free_unpacked(unpacked, nullptr);
        }
    }
};

LteMessage::LteMessage(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete; unique_ptr needs the
// full type to delete it.
LteMessage::LteMessage(LteMessage &&) noexcept = default;
LteMessage &LteMessage::operator=(LteMessage &&) noexcept = default;
LteMessage::~LteMessage() = default;

LteMessage LteMessage::decode(const std::string &bytes, const std::string &source)
{
    auto impl = std::make_unique<Impl>();
    impl->unpacked = lte_conf__unpack(nullptr, bytes.size(), reinterpret_cast<const uint8_t *>(bytes.data()));
    if (impl->unpacked == nullptr) {
        throw Failure(source + ": does not decode as an LteConf message (" + std::to_string(bytes.size()) +
                      " bytes); " + kEncodeHint);
    }
    return LteMessage(std::move(impl));
}

LteMessage LteMessage::singlePdn(bool enable, const std::string &apn)
{
    auto impl = std::make_unique<Impl>();
    impl->builtApn = apn;
    impl->builtSinglePdn.enable = enable ? 1 : 0;
    // Points into builtApn, so the string has to be assigned first and left unchanged afterwards.
    impl->builtSinglePdn.apn = impl->builtApn.data();
    // A non-null pointer is what makes the submessage present, even with enable false and an empty
    // APN.
    impl->built.singlepdn = &impl->builtSinglePdn;
    return LteMessage(std::move(impl));
}

const LteConf *LteMessage::get() const
{
    return impl_->unpacked != nullptr ? impl_->unpacked : &impl_->built;
}

std::string LteMessage::encode() const
{
    const LteConf *message = get();
    // lte_conf__pack does not check the buffer's size, so the string is given the full packed size
    // beforehand.
    std::string bytes(lte_conf__get_packed_size(message), '\0');
    lte_conf__pack(message, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

std::string LteMessage::describe() const
{
    const LteConf *message = get();
    std::string fields;
    auto add = [&](const std::string &field) { fields += (fields.empty() ? " " : ", ") + field; };
    if (message->lteenable) {
        add("lteEnable: true");
    }
    const std::pair<const char *, const char *> texts[] = {{"carrier", message->carrier},
                                                           {"pppInf", message->pppinf},
                                                           {"dialNumber", message->dialnumber},
                                                           {"apn", message->apn}};
    for (const auto &[name, value] : texts) {
        if (hasText(value)) {
            add(std::string(name) + ": " + quoted(value));
        }
    }
    if (message->singlepdn != nullptr) {
        std::string inner = std::string("enable: ") + (message->singlepdn->enable ? "true" : "false");
        if (hasText(message->singlepdn->apn)) {
            inner += ", apn: " + quoted(message->singlepdn->apn);
        }
        add("singlePdn { " + inner + " }");
    }
    if (message->multipdn != nullptr) {
        std::string inner = std::string("enable: ") + (message->multipdn->enable ? "true" : "false");
        if (hasText(message->multipdn->apn)) {
            inner += ", apn: " + quoted(message->multipdn->apn);
        }
        inner += ", index: " + std::to_string(message->multipdn->index);
        add("multiPdn { " + inner + " }");
    }
    return "LteConf {" + fields + (fields.empty() ? "}" : " }");
}

std::string LteMessage::refusalNote(int32_t result) const
{
    const LteConf *message = get();
    if (result == -QX_EINVAL && message->singlepdn == nullptr && message->multipdn != nullptr) {
        return std::string(": ") + kOnlySinglePdn;
    }
    return "";
}

std::string readMessageInput(const std::string &path)
{
    std::string bytes;
    // Starts with the colon so that either the path or the standard input label can go in front.
    // The limit comes to 65536 bytes.
    std::string tooLarge =
        ": larger than " + std::to_string(kMaxMessageSize) + " bytes, the most an encoded message may be";
    if (path == kStdinName) {
        // A pipe is what standard input usually is; the bound still holds.
        int error = qx::posix::readAll(STDIN_FILENO, bytes, kMaxMessageSize);
        // EFBIG gets its own message because the system's text would not state the limit.
        if (error == EFBIG) {
            throw Failure(kStdinLabel + tooLarge);
        }
        if (error != 0) {
            throw Failure(std::string(kStdinLabel) + ": " + std::strerror(error));
        }
        return bytes;
    }
    // A FIFO or a device would block or never end: those go through '-'.
    qx::posix::Status status = qx::posix::readRegularFile(path, kMaxMessageSize, bytes);
    if (status.error == EFBIG) {
        throw Failure(path + tooLarge);
    }
    // EINVAL is reported as a path that is not a regular file, with '-' named as the way to read a
    // pipe.
    if (status.error == EINVAL) {
        throw Failure(path + ": not a regular file (a pipe or device is read as standard input, '-')");
    }
    if (!status.ok()) {
        throw Failure(path + ": " + std::strerror(status.error));
    }
    return bytes;
}

std::string hexBytes(const std::string &bytes, size_t maxBytes)
{
    std::string text;
    for (size_t i = 0; i < bytes.size() && i < maxBytes; ++i) {
        // Room for two digits and the NUL. The cast to unsigned char keeps a byte such as 0xff
        // from being sign-extended and printed as more than two digits.
        char hex[4];
        (void)std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[i]));
        text += (i == 0 ? "" : " ") + std::string(hex);
    }
    // With the default limit, 32 bytes are shown in full, while 33 give 32 pairs followed by the
    // dots.
    if (bytes.size() > maxBytes) {
        text += " ...";
    }
    return text;
}

} // namespace qx::cli
