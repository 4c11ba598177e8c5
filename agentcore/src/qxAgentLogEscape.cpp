// Escaping of text on its way into a log line.
#include "qxAgentLogEscape.h"

#include <cstdint>
#include <cstdio>

namespace qxagent {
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
    char escape[5];
    (void)snprintf(escape, sizeof(escape), "\\x%02x", Byte);
    Out.Append(escape, 4);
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

bool IsControl(unsigned char Byte)
{
    return Byte < 0x20 || Byte == 0x7F;
}

} // namespace

void AppendEscaped(BoundedText &Out, const char *Text, size_t Length, TextOrigin Origin)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(Text);
    size_t i = 0;
    while (i < Length) {
        unsigned char byte = bytes[i];
        if (Origin == TextOrigin::FormatText) {
            if (IsControl(byte) && byte != '\n' && byte != '\t') {
                AppendHexEscape(Out, byte);
            } else {
                Out.Append(static_cast<char>(byte));
            }
            ++i;
            continue;
        }
        if (byte >= 0x80) {
            size_t sequence = PrintableUtf8Length(bytes + i, Length - i);
            if (sequence > 0) {
                Out.Append(Text + i, sequence);
                i += sequence;
            } else {
                AppendHexEscape(Out, byte);
                ++i;
            }
            continue;
        }
        if (char letter = ShortEscape(byte); letter != 0) {
            const char escape[2] = {'\\', letter};
            Out.Append(escape, 2);
        } else if (IsControl(byte)) {
            AppendHexEscape(Out, byte);
        } else {
            Out.Append(static_cast<char>(byte));
        }
        ++i;
    }
}

} // namespace qxagent
