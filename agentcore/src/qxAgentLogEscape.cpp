// Escaping of text on its way into a log line.
#include "qxAgentLogEscape.h"

#include <cstdint>
#include <cstring>

namespace qx::agent {
namespace {

struct Utf8Lead {
    uint8_t first; // lead bytes first..last
    uint8_t last;
    uint8_t secondFirst; // allowed range of the byte after the lead (excludes
    uint8_t secondLast;  // overlong forms, surrogates and C1 controls)
    uint8_t length;
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xC2, 0xA0, 0xBF, 2}, // U+00A0..U+00BF; C2 80..9F are the C1 controls
    {0xC3, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Length of the printable UTF-8 sequence at text, 0 when there is none.
size_t printableUtf8Length(const unsigned char *text, size_t left)
{
    for (const Utf8Lead &lead : kUtf8Leads) {
        if (text[0] < lead.first || text[0] > lead.last) {
            continue;
        }
        if (left < lead.length || text[1] < lead.secondFirst || text[1] > lead.secondLast) {
            return 0;
        }
        for (size_t i = 2; i < lead.length; ++i) {
            if ((text[i] & 0xC0) != 0x80) {
                return 0;
            }
        }
        return lead.length;
    }
    return 0;
}

void appendHexEscape(BoundedText &out, unsigned char byte)
{
    constexpr char kHexDigits[] = "0123456789abcdef";
    const char escape[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
    out.append(escape, sizeof(escape));
}

// The short escapes a reader knows; 0 for bytes that have none.
char shortEscape(unsigned char byte)
{
    switch (byte) {
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\\': return '\\';
    default: return 0;
    }
}

constexpr bool isControl(unsigned char byte)
{
    return byte < 0x20 || byte == 0x7F;
}

// Bytes copied as they are, for each origin; a format's plain bytes other
// than '%' and its terminator.
constexpr unsigned char kPlainArgument = 1;
constexpr unsigned char kPlainFormat = 2;
constexpr unsigned char kPlainFormatNotPercent = 4;

struct ByteClasses {
    unsigned char of[256] = {};
};

constexpr ByteClasses makeByteClasses()
{
    ByteClasses classes;
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto b = static_cast<unsigned char>(byte);
        if (b < 0x80 && !isControl(b) && b != '\\') {
            classes.of[byte] |= kPlainArgument;
        }
        if (!isControl(b) || b == '\n' || b == '\t') {
            classes.of[byte] |= kPlainFormat;
            if (b != '%') {
                classes.of[byte] |= kPlainFormatNotPercent;
            }
        }
    }
    return classes;
}

constexpr ByteClasses kByteClasses = makeByteClasses();

// Eight bytes at a time: a word of plain bytes is passed over whole.
constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t loadWord(const unsigned char *bytes)
{
    uint64_t word = 0;
    memcpy(&word, bytes, sizeof(word));
    return word;
}

constexpr bool hasZeroByte(uint64_t word)
{
    return ((word - kEachByte) & ~word & kHighBits) != 0;
}

constexpr bool hasByte(uint64_t word, unsigned char byte)
{
    return hasZeroByte(word ^ (kEachByte * byte));
}

// A byte below 0x20, or 0x7F and above.
constexpr bool hasControlOrHigh(uint64_t word)
{
    return ((word - kEachByte * 0x20) & ~word & kHighBits) != 0 || ((word + kEachByte) & kHighBits) != 0 ||
           (word & kHighBits) != 0;
}

bool wordIsPlainArgument(uint64_t word)
{
    return !hasControlOrHigh(word) && !hasByte(word, '\\');
}

// Length of the run of bytes from start that are copied as they are.
size_t plainRun(const unsigned char *bytes, size_t start, size_t length, unsigned char plain)
{
    size_t end = start;
    if (plain == kPlainArgument) {
        while (length - end >= sizeof(uint64_t) && wordIsPlainArgument(loadWord(bytes + end))) {
            end += sizeof(uint64_t);
        }
    }
    while (end < length && (kByteClasses.of[bytes[end]] & plain) != 0) {
        ++end;
    }
    return end - start;
}

} // namespace

void appendEscaped(BoundedText &out, const char *text, size_t length, TextOrigin origin)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    const unsigned char plain = origin == TextOrigin::Argument ? kPlainArgument : kPlainFormat;
    size_t i = 0;
    while (i < length && !out.truncated()) {
        if (size_t run = plainRun(bytes, i, length, plain); run > 0) {
            out.appendBytes(text + i, run);
            i += run;
            continue;
        }
        unsigned char byte = bytes[i];
        if (origin == TextOrigin::Argument && byte >= 0x80) {
            size_t sequence = printableUtf8Length(bytes + i, length - i);
            if (sequence > 0) {
                out.append(text + i, sequence);
                i += sequence;
                continue;
            }
        }
        if (char letter = shortEscape(byte); letter != 0 && origin == TextOrigin::Argument) {
            const char escape[2] = {'\\', letter};
            out.append(escape, sizeof(escape));
        } else {
            appendHexEscape(out, byte);
        }
        ++i;
    }
}

bool isPlainArgument(const char *text, size_t length)
{
    return plainRun(reinterpret_cast<const unsigned char *>(text), 0, length, kPlainArgument) == length;
}

const char *appendFormatTextUntilPercent(BoundedText &out, const char *text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    for (;;) {
        // Copied while scanned: the format's text is mostly plain.
        char *tail = out.tail();
        size_t room = out.room();
        size_t copied = 0;
        while ((kByteClasses.of[bytes[i]] & kPlainFormatNotPercent) != 0) {
            if (copied == room) {
                out.commit(copied);
                out.markTruncated();
                return text + i;
            }
            tail[copied++] = static_cast<char>(bytes[i++]);
        }
        out.commit(copied);
        if (bytes[i] == '\0' || bytes[i] == '%') {
            return text + i;
        }
        appendHexEscape(out, bytes[i]); // a control byte: the terminator is not plain
        ++i;
        if (out.truncated()) {
            return text + i;
        }
    }
}

} // namespace qx::agent
