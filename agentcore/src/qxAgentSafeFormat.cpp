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
    char Spelling[3];
    ArgType Signed;   // d i
    ArgType Unsigned; // o u x X
    ArgType Floating; // e E f F g G a A
    ArgType Character;
    ArgType String;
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
    const char *Letters;
    Letter Is;
};

constexpr LetterSpelling kLetters[] = {
    {"di", Letter::Signed},   {"ouxX", Letter::Unsigned},   {"eEfFgGaA", Letter::Floating}, {"c", Letter::Character},
    {"s", Letter::String},    {"C", Letter::WideCharacter}, {"S", Letter::WideString},      {"p", Letter::Pointer},
    {"n", Letter::Unwritten}, {"m", Letter::Errno},
};

constexpr char kFlagChars[] = "-+ #0'I";

// What each byte of a conversion is, looked up without a call.
struct ConversionBytes {
    bool Flag[256] = {};
    Letter Of[256] = {};
};

constexpr ConversionBytes MakeConversionBytes()
{
    ConversionBytes bytes;
    for (size_t i = 0; kFlagChars[i] != '\0'; ++i) {
        bytes.Flag[static_cast<unsigned char>(kFlagChars[i])] = true;
    }
    for (const LetterSpelling &spelling : kLetters) {
        for (size_t i = 0; spelling.Letters[i] != '\0'; ++i) {
            bytes.Of[static_cast<unsigned char>(spelling.Letters[i])] = spelling.Is;
        }
    }
    return bytes;
}

constexpr ConversionBytes kConversionBytes = MakeConversionBytes();

ArgType TypeOf(Letter Is, const LengthModifier &Length)
{
    switch (Is) {
    case Letter::Signed: return Length.Signed;
    case Letter::Unsigned: return Length.Unsigned;
    case Letter::Floating: return Length.Floating;
    case Letter::Character: return Length.Character;
    case Letter::String: return Length.String;
    case Letter::WideCharacter: return AT::WideChar;
    case Letter::WideString: return AT::WideText;
    case Letter::Pointer: return AT::Pointer;
    case Letter::Unwritten: return AT::Unwritten;
    default: return AT::None; // %m
    }
}

struct Conversion {
    const char *Begin; // its '%'
    const char *End;   // after its letter
    int StarCount = 0; // '*' width and precision, read before the argument
    bool StarWidth = false;
    ArgType Type = AT::None;
};

// The values of a conversion's '*' width and precision.
struct StarValues {
    int Values[2] = {0, 0};
    int Count = 0;
    // A width of INT_MIN has no magnitude: the C library would pad until its
    // count overflowed, seconds later, and then print nothing.
    bool WidthRefused = false;
};

const char *SkipDigits(const char *P)
{
    while (*P >= '0' && *P <= '9') {
        ++P;
    }
    return P;
}

const LengthModifier &TakeLengthModifier(const char *&P)
{
    for (const LengthModifier &length : kLengthModifiers) {
        if (P[0] == length.Spelling[0] && (length.Spelling[1] == '\0' || P[1] == length.Spelling[1])) {
            P += length.Spelling[1] == '\0' ? 1 : 2;
            return length;
        }
    }
    return kNoLengthModifier;
}

// Parses the conversion at Percent; false for one this formatter does not
// take: a positional one ("%1$s") or an unknown letter.
bool ParseConversion(const char *Percent, Conversion *Out)
{
    const char *p = Percent + 1;
    while (kConversionBytes.Flag[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    if (*p == '*') {
        Out->StarWidth = true;
        ++Out->StarCount;
        ++p;
    } else {
        p = SkipDigits(p);
    }
    if (*p == '.') {
        ++p;
        if (*p == '*') {
            ++Out->StarCount;
            ++p;
        } else {
            p = SkipDigits(p);
        }
    }
    if (*p == '$') {
        return false;
    }
    const LengthModifier &length = TakeLengthModifier(p);
    const Letter letter = kConversionBytes.Of[static_cast<unsigned char>(*p)];
    if (letter == Letter::None) {
        return false;
    }
    Out->Begin = Percent;
    Out->End = p + 1;
    Out->Type = TypeOf(letter, length);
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
    Piece(const char *Spec, const StarValues &Stars, Value V, int CallerErrno)
        : spec_(Spec), stars_(Stars), value_(V), callerErrno_(CallerErrno)
    {
    }

    // The length of its whole text, of which Buf gets what fits in Size; -1
    // when the C library refuses it.
    int Format(char *Buf, size_t Size) const
    {
        if (stars_.WidthRefused) {
            return -1;
        }
        errno = callerErrno_; // what %m prints
        const int *star = stars_.Values;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // spec_ is one conversion parsed from the caller's format, whose '*'
        // values and argument were read with the types it names.
        switch (stars_.Count) {
        case 0: return snprintf(Buf, Size, spec_, value_);
        case 1: return snprintf(Buf, Size, spec_, star[0], value_);
        default: return snprintf(Buf, Size, spec_, star[0], star[1], value_);
        }
#pragma GCC diagnostic pop
    }

  private:
    const char *spec_;
    const StarValues &stars_;
    Value value_;
    int callerErrno_;
};

// Appends the piece's text, escaped unless Trusted (then whole or not at
// all); a text longer than Out's whole size is left out whole.
template <typename Value> void AppendPiece(BoundedText &Out, const Piece<Value> &P, bool Trusted)
{
    const size_t room = Out.Room();
    const int needed = P.Format(Out.Tail(), room + 1); // Out's storage holds a terminator
    if (needed < 0) {
        return; // an encoding error (e.g. a wide string) or a width beyond INT_MAX prints nothing
    }
    const auto length = static_cast<size_t>(needed);
    if (length > Out.MaxBytes()) {
        Out.MarkTruncated();
        return;
    }
    if (length <= room && (Trusted || IsPlainArgument(Out.Tail(), length))) {
        Out.Commit(length);
        return;
    }
    if (Trusted) {
        Out.MarkTruncated();
        return;
    }
    char small[kPieceBytes];
    std::unique_ptr<char[]> large;
    char *text = small;
    if (length >= sizeof(small)) {
        large.reset(new (std::nothrow) char[length + 1]);
        if (large == nullptr) {
            Out.MarkTruncated();
            return;
        }
        text = large.get();
    }
    (void)P.Format(text, length + 1);
    AppendEscaped(Out, text, length, TextOrigin::Argument);
}

template <typename Value>
void AppendConversion(BoundedText &Out, const char *Spec, const StarValues &Stars, Value V, int CallerErrno,
                      bool Trusted = false)
{
    AppendPiece(Out, Piece<Value>(Spec, Stars, V, CallerErrno), Trusted);
}

// Reads the conversion's '*' values and argument and appends its text.
void FormatConversion(BoundedText &Out, const Conversion &Conv, const char *Spec, va_list *Ap, const char *TrustedText,
                      int CallerErrno)
{
    StarValues stars;
    stars.Count = Conv.StarCount;
    for (int i = 0; i < stars.Count; ++i) {
        stars.Values[i] = va_arg(*Ap, int);
    }
    stars.WidthRefused = Conv.StarWidth && stars.Values[0] == INT_MIN;
    const int e = CallerErrno;
    // NOLINTBEGIN(bugprone-branch-clone): one type on one ABI, not on another
    switch (Conv.Type) {
    case AT::Int: AppendConversion(Out, Spec, stars, va_arg(*Ap, int), e); break;
    case AT::Long: AppendConversion(Out, Spec, stars, va_arg(*Ap, long), e); break;
    case AT::LongLong: AppendConversion(Out, Spec, stars, va_arg(*Ap, long long), e); break;
    case AT::IntMax: AppendConversion(Out, Spec, stars, va_arg(*Ap, intmax_t), e); break;
    case AT::SignedSize: AppendConversion(Out, Spec, stars, va_arg(*Ap, ssize_t), e); break;
    case AT::PtrDiff: AppendConversion(Out, Spec, stars, va_arg(*Ap, ptrdiff_t), e); break;
    case AT::UnsignedInt: AppendConversion(Out, Spec, stars, va_arg(*Ap, unsigned int), e); break;
    case AT::UnsignedLong: AppendConversion(Out, Spec, stars, va_arg(*Ap, unsigned long), e); break;
    case AT::UnsignedLongLong: AppendConversion(Out, Spec, stars, va_arg(*Ap, unsigned long long), e); break;
    case AT::UintMax: AppendConversion(Out, Spec, stars, va_arg(*Ap, uintmax_t), e); break;
    case AT::Size: AppendConversion(Out, Spec, stars, va_arg(*Ap, size_t), e); break;
    case AT::Double: AppendConversion(Out, Spec, stars, va_arg(*Ap, double), e); break;
    case AT::LongDouble: AppendConversion(Out, Spec, stars, va_arg(*Ap, long double), e); break;
    case AT::Char: AppendConversion(Out, Spec, stars, va_arg(*Ap, int), e); break;
    case AT::WideChar: AppendConversion(Out, Spec, stars, va_arg(*Ap, wint_t), e); break;
    case AT::Text: {
        // A text that is TrustedText itself (the same pointer) was built by
        // the agent core from escaped pieces.
        const char *text = va_arg(*Ap, const char *);
        AppendConversion(Out, Spec, stars, text != nullptr ? text : "(null)", e,
                         text != nullptr && text == TrustedText);
        break;
    }
    case AT::WideText: {
        const wchar_t *text = va_arg(*Ap, const wchar_t *);
        AppendConversion(Out, Spec, stars, text != nullptr ? text : L"(null)", e);
        break;
    }
    case AT::Pointer: AppendConversion(Out, Spec, stars, va_arg(*Ap, void *), e); break;
    case AT::Unwritten: (void)va_arg(*Ap, void *); break;
    case AT::None: AppendConversion(Out, Spec, stars, 0, e); break; // %m reads no argument
    }
    // NOLINTEND(bugprone-branch-clone)
}

// The conversion as a format of its own, terminated: in Small, or in Large
// when longer; nullptr when no memory could be had.
const char *SpecText(const Conversion &Conv, char (&Small)[kSpecBytes], std::unique_ptr<char[]> &Large)
{
    const auto length = static_cast<size_t>(Conv.End - Conv.Begin);
    char *spec = Small;
    if (length >= sizeof(Small)) {
        Large.reset(new (std::nothrow) char[length + 1]);
        spec = Large.get();
        if (spec == nullptr) {
            return nullptr;
        }
    }
    memcpy(spec, Conv.Begin, length);
    spec[length] = '\0';
    return spec;
}

} // namespace

void SafeVFormat(BoundedText &Out, const char *Format, va_list Args, const char *TrustedText)
{
    int callerErrno = errno;
    va_list ap;
    va_copy(ap, Args);
    const char *p = Format != nullptr ? Format : "";
    // Nothing is added after a cut, so the rest need not be formatted.
    while (*p != '\0' && !Out.Truncated()) {
        const char *percent = AppendFormatTextUntilPercent(Out, p);
        if (*percent != '%') {
            break;
        }
        if (percent[1] == '%') {
            Out.Append('%');
            p = percent + 2;
            continue;
        }
        Conversion conv;
        if (!ParseConversion(percent, &conv)) {
            AppendEscaped(Out, percent, strlen(percent), TextOrigin::FormatText);
            break;
        }
        char small[kSpecBytes];
        std::unique_ptr<char[]> large;
        const char *spec = SpecText(conv, small, large);
        if (spec == nullptr) {
            Out.MarkTruncated();
            break;
        }
        FormatConversion(Out, conv, spec, &ap, TrustedText, callerErrno);
        p = conv.End;
    }
    va_end(ap);
    errno = callerErrno;
}

} // namespace qx::agent
