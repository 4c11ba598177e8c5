// printf-style formatting with escaped conversions, into the caller's bounded
// buffer: the format is walked here, each conversion is the C library's.
#include "qxAgentSafeFormat.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <sys/types.h>

#include "qxAgentLogEscape.h"

namespace qx::agent {
namespace {

// The type a conversion reads its argument as.
enum class ArgType {
    Int,
    Long,
    LongLong,
    IntMax,
    SignedSize,
    PtrDiff,
    UnsignedInt,
    UnsignedLong,
    UnsignedLongLong,
    UintMax,
    Size,
    Double,
    LongDouble,
    Char,
    WideChar,
    Text,
    WideText,
    Pointer,
    Unwritten, // %n: its pointer is read, never written through
    None,      // %m
};

// What a length modifier makes of each kind of conversion. Several are one
// type on x86-64 (long, ssize_t, intmax_t) but not on the router's MIPS32.
struct LengthModifier {
    char spelling[3];
    ArgType signedType;   // d i
    ArgType unsignedType; // o u x X
    ArgType floating;     // e E f F g G a A
    ArgType character;
    ArgType string;
};

using AT = ArgType;
constexpr LengthModifier kNoLengthModifier = {"", AT::Int, AT::UnsignedInt, AT::Double, AT::Char, AT::Text};
// Longest spellings first.
constexpr LengthModifier kLengthModifiers[] = {
    {"hh", AT::Int, AT::UnsignedInt, AT::Double, AT::Char, AT::Text},
    {"ll", AT::LongLong, AT::UnsignedLongLong, AT::Double, AT::Char, AT::Text},
    {"h", AT::Int, AT::UnsignedInt, AT::Double, AT::Char, AT::Text},
    {"l", AT::Long, AT::UnsignedLong, AT::Double, AT::WideChar, AT::WideText},
    {"q", AT::LongLong, AT::UnsignedLongLong, AT::Double, AT::Char, AT::Text},
    {"j", AT::IntMax, AT::UintMax, AT::Double, AT::Char, AT::Text},
    {"z", AT::SignedSize, AT::Size, AT::Double, AT::Char, AT::Text},
    {"Z", AT::SignedSize, AT::Size, AT::Double, AT::Char, AT::Text},
    {"t", AT::PtrDiff, AT::PtrDiff, AT::Double, AT::Char, AT::Text},
    {"L", AT::LongLong, AT::UnsignedLongLong, AT::LongDouble, AT::Char, AT::Text},
};

// What a conversion letter is.
enum class Letter : unsigned char {
    None, // not a conversion this formatter takes
    Signed,
    Unsigned,
    Floating,
    Character,
    String,
    WideCharacter, // C
    WideString,    // S
    Pointer,
    Unwritten,
    Errno,
};

struct LetterSpelling {
    const char *letters;
    Letter is;
};

constexpr LetterSpelling kLetters[] = {
    {"di", Letter::Signed},   {"ouxX", Letter::Unsigned},   {"eEfFgGaA", Letter::Floating}, {"c", Letter::Character},
    {"s", Letter::String},    {"C", Letter::WideCharacter}, {"S", Letter::WideString},      {"p", Letter::Pointer},
    {"n", Letter::Unwritten}, {"m", Letter::Errno},
};

constexpr char kFlagChars[] = "-+ #0'I";

// What each byte of a conversion is, looked up without a call.
struct ConversionBytes {
    bool flag[256] = {};
    Letter of[256] = {};
};

constexpr ConversionBytes makeConversionBytes()
{
    ConversionBytes bytes;
    for (size_t i = 0; kFlagChars[i] != '\0'; ++i) {
        bytes.flag[static_cast<unsigned char>(kFlagChars[i])] = true;
    }
    for (const LetterSpelling &spelling : kLetters) {
        for (size_t i = 0; spelling.letters[i] != '\0'; ++i) {
            bytes.of[static_cast<unsigned char>(spelling.letters[i])] = spelling.is;
        }
    }
    return bytes;
}

constexpr ConversionBytes kConversionBytes = makeConversionBytes();

ArgType typeOf(Letter is, const LengthModifier &length)
{
    switch (is) {
    case Letter::Signed: return length.signedType;
    case Letter::Unsigned: return length.unsignedType;
    case Letter::Floating: return length.floating;
    case Letter::Character: return length.character;
    case Letter::String: return length.string;
    case Letter::WideCharacter: return AT::WideChar;
    case Letter::WideString: return AT::WideText;
    case Letter::Pointer: return AT::Pointer;
    case Letter::Unwritten: return AT::Unwritten;
    default: return AT::None; // %m
    }
}

struct Conversion {
    const char *begin; // its '%'
    const char *end;   // after its letter
    int starCount = 0; // '*' width and precision, read before the argument
    bool starWidth = false;
    ArgType type = AT::None;
};

// The values of a conversion's '*' width and precision.
struct StarValues {
    int values[2] = {0, 0};
    int count = 0;
    // A width of INT_MIN has no magnitude: the C library would pad until its
    // count overflowed, seconds later, and then print nothing.
    bool widthRefused = false;
};

const char *skipDigits(const char *p)
{
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    return p;
}

const LengthModifier &takeLengthModifier(const char *&p)
{
    for (const LengthModifier &length : kLengthModifiers) {
        if (p[0] == length.spelling[0] && (length.spelling[1] == '\0' || p[1] == length.spelling[1])) {
            p += length.spelling[1] == '\0' ? 1 : 2;
            return length;
        }
    }
    return kNoLengthModifier;
}

// Parses the conversion at percent; false for one this formatter does not
// take: a positional one ("%1$s") or an unknown letter.
bool parseConversion(const char *percent, Conversion *out)
{
    const char *p = percent + 1;
    while (kConversionBytes.flag[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    if (*p == '*') {
        out->starWidth = true;
        ++out->starCount;
        ++p;
    } else {
        p = skipDigits(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++out->starCount;
            ++p;
        } else {
            p = skipDigits(p);
        }
    }
    if (*p == '$') {
        return false;
    }
    const LengthModifier &length = takeLengthModifier(p);
    const Letter letter = kConversionBytes.of[static_cast<unsigned char>(*p)];
    if (letter == Letter::None) {
        return false;
    }
    out->begin = percent;
    out->end = p + 1;
    out->type = typeOf(letter, length);
    return true;
}

// A conversion's own text is formatted straight into the line; one that must
// be escaped, or does not fit, is formatted again into a buffer of its own,
// a heap block only when it is longer than this.
constexpr size_t kPieceBytes = 512;
// Conversions as written are rarely longer; a longer one is copied to the heap.
constexpr size_t kSpecBytes = 64;

// One conversion with its '*' values and its argument.
template <typename Value> class Piece {
  public:
    Piece(const char *conversionText, const StarValues &stars, Value v, int callerErrno)
        : conversionText_(conversionText), stars_(stars), value_(v), callerErrno_(callerErrno)
    {
    }

    // The length of its whole text, of which buf gets what fits in size; -1
    // when the C library refuses it.
    int format(char *buf, size_t size) const
    {
        if (stars_.widthRefused) {
            return -1;
        }
        errno = callerErrno_; // what %m prints
        const int *star = stars_.values;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // conversionText_ is one conversion parsed from the caller's format, whose '*'
        // values and argument were read with the types it names.
        switch (stars_.count) {
        case 0: return snprintf(buf, size, conversionText_, value_);
        case 1: return snprintf(buf, size, conversionText_, star[0], value_);
        default: return snprintf(buf, size, conversionText_, star[0], star[1], value_);
        }
#pragma GCC diagnostic pop
    }

  private:
    const char *conversionText_;
    const StarValues &stars_;
    Value value_;
    int callerErrno_;
};

// Appends the piece's text, escaped unless trusted (then whole or not at
// all); a text longer than out's whole size is left out whole.
template <typename Value> void appendPiece(BoundedText &out, const Piece<Value> &p, bool trusted)
{
    const size_t room = out.room();
    const int needed = p.format(out.tail(), room + 1); // out's storage holds a terminator
    if (needed < 0) {
        return; // an encoding error (e.g. a wide string) or a width beyond INT_MAX prints nothing
    }
    const auto length = static_cast<size_t>(needed);
    if (length > out.maxBytes()) {
        out.markTruncated();
        return;
    }
    if (length <= room && (trusted || isPlainArgument(out.tail(), length))) {
        out.commit(length);
        return;
    }
    if (trusted) {
        out.markTruncated();
        return;
    }
    char small[kPieceBytes];
    std::unique_ptr<char[]> large;
    char *text = small;
    if (length >= sizeof(small)) {
        large.reset(new (std::nothrow) char[length + 1]);
        if (large == nullptr) {
            out.markTruncated();
            return;
        }
        text = large.get();
    }
    (void)p.format(text, length + 1);
    appendEscaped(out, text, length, TextOrigin::Argument);
}

template <typename Value>
void appendConversion(BoundedText &out, const char *conversionText, const StarValues &stars, Value v, int callerErrno,
                      bool trusted = false)
{
    appendPiece(out, Piece<Value>(conversionText, stars, v, callerErrno), trusted);
}

// Reads the conversion's '*' values and argument and appends its text.
void formatConversion(BoundedText &out, const Conversion &conv, const char *conversionText, va_list *ap,
                      const char *trustedText, int callerErrno)
{
    StarValues stars;
    stars.count = conv.starCount;
    for (int i = 0; i < stars.count; ++i) {
        stars.values[i] = va_arg(*ap, int);
    }
    stars.widthRefused = conv.starWidth && stars.values[0] == INT_MIN;
    const int e = callerErrno;
    // NOLINTBEGIN(bugprone-branch-clone): one type on one ABI, not on another
    switch (conv.type) {
    case AT::Int: appendConversion(out, conversionText, stars, va_arg(*ap, int), e); break;
    case AT::Long: appendConversion(out, conversionText, stars, va_arg(*ap, long), e); break;
    case AT::LongLong: appendConversion(out, conversionText, stars, va_arg(*ap, long long), e); break;
    case AT::IntMax: appendConversion(out, conversionText, stars, va_arg(*ap, intmax_t), e); break;
    case AT::SignedSize: appendConversion(out, conversionText, stars, va_arg(*ap, ssize_t), e); break;
    case AT::PtrDiff: appendConversion(out, conversionText, stars, va_arg(*ap, ptrdiff_t), e); break;
    case AT::UnsignedInt: appendConversion(out, conversionText, stars, va_arg(*ap, unsigned int), e); break;
    case AT::UnsignedLong: appendConversion(out, conversionText, stars, va_arg(*ap, unsigned long), e); break;
    case AT::UnsignedLongLong: appendConversion(out, conversionText, stars, va_arg(*ap, unsigned long long), e); break;
    case AT::UintMax: appendConversion(out, conversionText, stars, va_arg(*ap, uintmax_t), e); break;
    case AT::Size: appendConversion(out, conversionText, stars, va_arg(*ap, size_t), e); break;
    case AT::Double: appendConversion(out, conversionText, stars, va_arg(*ap, double), e); break;
    case AT::LongDouble: appendConversion(out, conversionText, stars, va_arg(*ap, long double), e); break;
    case AT::Char: appendConversion(out, conversionText, stars, va_arg(*ap, int), e); break;
    case AT::WideChar: appendConversion(out, conversionText, stars, va_arg(*ap, wint_t), e); break;
    case AT::Text: {
        // A text that is trustedText itself (the same pointer) was built by
        // the agent core from escaped pieces.
        const char *text = va_arg(*ap, const char *);
        appendConversion(out, conversionText, stars, text != nullptr ? text : "(null)", e,
                         text != nullptr && text == trustedText);
        break;
    }
    case AT::WideText: {
        const wchar_t *text = va_arg(*ap, const wchar_t *);
        appendConversion(out, conversionText, stars, text != nullptr ? text : L"(null)", e);
        break;
    }
    case AT::Pointer: appendConversion(out, conversionText, stars, va_arg(*ap, void *), e); break;
    case AT::Unwritten: (void)va_arg(*ap, void *); break;
    case AT::None: appendConversion(out, conversionText, stars, 0, e); break; // %m reads no argument
    }
    // NOLINTEND(bugprone-branch-clone)
}

// The conversion as a format of its own, terminated: in small, or in large
// when longer; nullptr when no memory could be had.
const char *copyConversionText(const Conversion &conv, char (&small)[kSpecBytes], std::unique_ptr<char[]> &large)
{
    const auto length = static_cast<size_t>(conv.end - conv.begin);
    char *conversionText = small;
    if (length >= sizeof(small)) {
        large.reset(new (std::nothrow) char[length + 1]);
        conversionText = large.get();
        if (conversionText == nullptr) {
            return nullptr;
        }
    }
    memcpy(conversionText, conv.begin, length);
    conversionText[length] = '\0';
    return conversionText;
}

} // namespace

void safeVFormat(BoundedText &out, const char *format, va_list args, const char *trustedText)
{
    int callerErrno = errno;
    va_list ap;
    va_copy(ap, args);
    const char *p = format != nullptr ? format : "";
    // Nothing is added after a cut, so the rest need not be formatted.
    while (*p != '\0' && !out.truncated()) {
        const char *percent = appendFormatTextUntilPercent(out, p);
        if (*percent != '%') {
            break;
        }
        if (percent[1] == '%') {
            out.append('%');
            p = percent + 2;
            continue;
        }
        Conversion conv;
        if (!parseConversion(percent, &conv)) {
            appendEscaped(out, percent, strlen(percent), TextOrigin::FormatText);
            break;
        }
        char small[kSpecBytes];
        std::unique_ptr<char[]> large;
        const char *conversionText = copyConversionText(conv, small, large);
        if (conversionText == nullptr) {
            out.markTruncated();
            break;
        }
        formatConversion(out, conv, conversionText, &ap, trustedText, callerErrno);
        p = conv.end;
    }
    va_end(ap);
    errno = callerErrno;
}

} // namespace qx::agent
