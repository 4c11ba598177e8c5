// Escaping of text on its way into a log line.
#include "qxAgentLogEscape.h"

#include <cstdint>
#include <cstring>

namespace qx::agent {
namespace {

struct Utf8Lead {
    uint8_t First; // lead bytes First..Last
    uint8_t Last;
    uint8_t SecondFirst; // allowed range of the byte after the lead (excludes
    uint8_t SecondLast;  // overlong forms, surrogates and C1 controls)
    uint8_t Length;
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xC2, 0xA0, 0xBF, 2}, // U+00A0..U+00BF; C2 80..9F are the C1 controls
    {0xC3, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// Length of the printable UTF-8 sequence at Text, 0 when there is none.
size_t PrintableUtf8Length(const unsigned char *Text, size_t Left)
{
    for (const Utf8Lead &lead : kUtf8Leads) {
        if (Text[0] < lead.First || Text[0] > lead.Last) {
            continue;
        }
        if (Left < lead.Length || Text[1] < lead.SecondFirst || Text[1] > lead.SecondLast) {
            return 0;
        }
        for (size_t i = 2; i < lead.Length; ++i) {
            if ((Text[i] & 0xC0) != 0x80) {
                return 0;
            }
        }
        return lead.Length;
    }
    return 0;
}

void AppendHexEscape(BoundedText &Out, unsigned char Byte)
{
    constexpr char kHexDigits[] = "0123456789abcdef";
    const char escape[4] = {'\\', 'x', kHexDigits[Byte >> 4], kHexDigits[Byte & 0x0F]};
    Out.Append(escape, sizeof(escape));
}

// The short escapes a reader knows; 0 for bytes that have none.
char ShortEscape(unsigned char Byte)
{
    switch (Byte) {
    case '\n': return 'n';
    case '\r': return 'r';
    case '\t': return 't';
    case '\\': return '\\';
    default: return 0;
    }
}

constexpr bool IsControl(unsigned char Byte)
{
    return Byte < 0x20 || Byte == 0x7F;
}

// Bytes copied as they are, for each origin; a format's plain bytes other
// than '%' and its terminator.
constexpr unsigned char kPlainArgument = 1;
constexpr unsigned char kPlainFormat = 2;
constexpr unsigned char kPlainFormatNotPercent = 4;

struct ByteClasses {
    unsigned char Of[256] = {};
};

constexpr ByteClasses MakeByteClasses()
{
    ByteClasses classes;
    for (unsigned byte = 0; byte < 256; ++byte) {
        auto b = static_cast<unsigned char>(byte);
        if (b < 0x80 && !IsControl(b) && b != '\\') {
            classes.Of[byte] |= kPlainArgument;
        }
        if (!IsControl(b) || b == '\n' || b == '\t') {
            classes.Of[byte] |= kPlainFormat;
            if (b != '%') {
                classes.Of[byte] |= kPlainFormatNotPercent;
            }
        }
    }
    return classes;
}

constexpr ByteClasses kByteClasses = MakeByteClasses();

// Eight bytes at a time: a word of plain bytes is passed over whole.
constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t LoadWord(const unsigned char *Bytes)
{
    uint64_t word = 0;
    memcpy(&word, Bytes, sizeof(word));
    return word;
}

constexpr bool HasZeroByte(uint64_t Word)
{
    return ((Word - kEachByte) & ~Word & kHighBits) != 0;
}

constexpr bool HasByte(uint64_t Word, unsigned char Byte)
{
    return HasZeroByte(Word ^ (kEachByte * Byte));
}

// A byte below 0x20, or 0x7F and above.
constexpr bool HasControlOrHigh(uint64_t Word)
{
    return ((Word - kEachByte * 0x20) & ~Word & kHighBits) != 0 || ((Word + kEachByte) & kHighBits) != 0 ||
           (Word & kHighBits) != 0;
}

bool WordIsPlainArgument(uint64_t Word)
{
    return !HasControlOrHigh(Word) && !HasByte(Word, '\\');
}

// Length of the run of bytes from Start that are copied as they are.
size_t PlainRun(const unsigned char *Bytes, size_t Start, size_t Length, unsigned char Plain)
{
    size_t end = Start;
    if (Plain == kPlainArgument) {
        while (Length - end >= sizeof(uint64_t) && WordIsPlainArgument(LoadWord(Bytes + end))) {
            end += sizeof(uint64_t);
        }
    }
    while (end < Length && (kByteClasses.Of[Bytes[end]] & Plain) != 0) {
        ++end;
    }
    return end - Start;
}

} // namespace

void AppendEscaped(BoundedText &Out, const char *Text, size_t Length, TextOrigin Origin)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(Text);
    const unsigned char plain = Origin == TextOrigin::Argument ? kPlainArgument : kPlainFormat;
    size_t i = 0;
    while (i < Length && !Out.Truncated()) {
        if (size_t run = PlainRun(bytes, i, Length, plain); run > 0) {
            Out.AppendBytes(Text + i, run);
            i += run;
            continue;
        }
        unsigned char byte = bytes[i];
        if (Origin == TextOrigin::Argument && byte >= 0x80) {
            size_t sequence = PrintableUtf8Length(bytes + i, Length - i);
            if (sequence > 0) {
                Out.Append(Text + i, sequence);
                i += sequence;
                continue;
            }
        }
        if (char letter = ShortEscape(byte); letter != 0 && Origin == TextOrigin::Argument) {
            const char escape[2] = {'\\', letter};
            Out.Append(escape, sizeof(escape));
        } else {
            AppendHexEscape(Out, byte);
        }
        ++i;
    }
}

bool IsPlainArgument(const char *Text, size_t Length)
{
    return PlainRun(reinterpret_cast<const unsigned char *>(Text), 0, Length, kPlainArgument) == Length;
}

const char *AppendFormatTextUntilPercent(BoundedText &Out, const char *Text)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(Text);
    size_t i = 0;
    for (;;) {
        // Copied while scanned: the format's text is mostly plain.
        char *tail = Out.Tail();
        size_t room = Out.Room();
        size_t copied = 0;
        while ((kByteClasses.Of[bytes[i]] & kPlainFormatNotPercent) != 0) {
            if (copied == room) {
                Out.Commit(copied);
                Out.MarkTruncated();
                return Text + i;
            }
            tail[copied++] = static_cast<char>(bytes[i++]);
        }
        Out.Commit(copied);
        if (bytes[i] == '\0' || bytes[i] == '%') {
            return Text + i;
        }
        AppendHexEscape(Out, bytes[i]); // a control byte: the terminator is not plain
        ++i;
        if (Out.Truncated()) {
            return Text + i;
        }
    }
}

} // namespace qx::agent
