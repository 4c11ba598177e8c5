// printf-style formatting with escaped conversions, into the caller's bounded
// buffer.
#include "qxAgentSafeFormat.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <sys/types.h>
#include <type_traits>

#include "qxAgentLogEscape.h"

namespace qx::agent {
namespace {

enum class LengthModifier { None, Char, Short, Long, LongLong, IntMax, Size, PtrDiff, LongDouble };

struct LengthSpelling {
    const char *Text;
    size_t TextLength;
    LengthModifier Modifier;
};

// Longest spellings first.
constexpr LengthSpelling kLengthSpellings[] = {
    {"hh", 2, LengthModifier::Char},      {"ll", 2, LengthModifier::LongLong}, {"h", 1, LengthModifier::Short},
    {"l", 1, LengthModifier::Long},       {"q", 1, LengthModifier::LongLong},  {"j", 1, LengthModifier::IntMax},
    {"z", 1, LengthModifier::Size},       {"Z", 1, LengthModifier::Size},      {"t", 1, LengthModifier::PtrDiff},
    {"L", 1, LengthModifier::LongDouble},
};

// Flag i of a conversion is bit i.
constexpr char kFlagChars[] = "-+ #0'I";
constexpr unsigned kFlagLeft = 1U << 0;
constexpr char kConversionChars[] = "diouxXeEfFgGaAcCsSpnm";

// What each byte is in a conversion: its flag bit, whether it is a
// conversion letter.
struct ConversionBytes {
    unsigned char FlagBits[256] = {};
    bool Letter[256] = {};
};

constexpr ConversionBytes MakeConversionBytes()
{
    ConversionBytes bytes;
    for (size_t i = 0; kFlagChars[i] != '\0'; ++i) {
        bytes.FlagBits[static_cast<unsigned char>(kFlagChars[i])] = static_cast<unsigned char>(1U << i);
    }
    for (size_t i = 0; kConversionChars[i] != '\0'; ++i) {
        bytes.Letter[static_cast<unsigned char>(kConversionChars[i])] = true;
    }
    return bytes;
}

constexpr ConversionBytes kConversionBytes = MakeConversionBytes();

unsigned FlagBit(char Byte)
{
    return kConversionBytes.FlagBits[static_cast<unsigned char>(Byte)];
}

// A width or precision beyond this many digits is beyond INT_MAX, which the
// C library refuses: the conversion prints nothing.
constexpr size_t kMaxLibraryDigits = 10;
// Widths and precisions formatted here; larger ones are the C library's.
constexpr size_t kMaxOwnDigits = 9;
// "%" flags width "." precision length letter, each at its longest.
constexpr size_t kSingleFormatBytes = 48;
// A conversion the C library formats goes here; only a longer one takes a
// heap block.
constexpr size_t kLibraryPieceBytes = 512;
// The digits of a 64-bit number in octal, the longest base.
constexpr size_t kIntegerDigitsBytes = 24;

struct DigitSpan {
    const char *Begin = nullptr;
    size_t Length = 0;
};

struct Conversion {
    unsigned Flags = 0;
    bool WidthFromArg = false;
    DigitSpan Width;
    int WidthArg = 0;
    bool HasPrecision = false;
    bool PrecisionFromArg = false;
    DigitSpan Precision;
    int PrecisionArg = 0;
    const char *LengthText = "";
    LengthModifier Length = LengthModifier::None;
    char Letter = 0;
};

DigitSpan TakeDigits(const char *&P)
{
    const char *start = P;
    while (*P >= '0' && *P <= '9') {
        ++P;
    }
    return DigitSpan{start, static_cast<size_t>(P - start)};
}

DigitSpan WithoutLeadingZeros(DigitSpan Digits)
{
    while (Digits.Length > 0 && *Digits.Begin == '0') {
        ++Digits.Begin;
        --Digits.Length;
    }
    return Digits;
}

// The value of at most kMaxOwnDigits digits; false for more.
bool SmallValue(DigitSpan Digits, size_t *Value)
{
    Digits = WithoutLeadingZeros(Digits);
    if (Digits.Length > kMaxOwnDigits) {
        return false;
    }
    size_t value = 0;
    for (size_t i = 0; i < Digits.Length; ++i) {
        value = value * 10 + static_cast<size_t>(Digits.Begin[i] - '0');
    }
    *Value = value;
    return true;
}

// Parses the conversion after a '%'; the position after it, or nullptr when
// it is one this formatter does not take.
const char *ParseConversion(const char *P, Conversion *Out)
{
    for (; FlagBit(*P) != 0; ++P) {
        Out->Flags |= FlagBit(*P);
    }
    if (*P == '*') {
        Out->WidthFromArg = true;
        ++P;
    } else {
        Out->Width = TakeDigits(P);
    }
    if (*P == '.') {
        ++P;
        Out->HasPrecision = true;
        if (*P == '*') {
            Out->PrecisionFromArg = true;
            ++P;
        } else {
            Out->Precision = TakeDigits(P);
        }
    }
    if (*P == '$') {
        return nullptr; // positional arguments
    }
    for (const LengthSpelling &spelling : kLengthSpellings) {
        if (*P == spelling.Text[0] && (spelling.TextLength == 1 || P[1] == spelling.Text[1])) {
            Out->LengthText = spelling.Text;
            Out->Length = spelling.Modifier;
            P += spelling.TextLength;
            break;
        }
    }
    if (!kConversionBytes.Letter[static_cast<unsigned char>(*P)]) {
        return nullptr;
    }
    Out->Letter = *P;
    return P + 1;
}

// Reads the '*' arguments, width first, as printf does.
void ReadStarArguments(Conversion &Conv, va_list *Ap)
{
    if (Conv.WidthFromArg) {
        Conv.WidthArg = va_arg(*Ap, int);
    }
    if (Conv.PrecisionFromArg) {
        Conv.PrecisionArg = va_arg(*Ap, int);
    }
}

// No flag, width or precision: the value's own text.
bool IsBare(const Conversion &Conv)
{
    return Conv.Flags == 0 && !Conv.WidthFromArg && Conv.Width.Length == 0 && !Conv.HasPrecision;
}

// Value in decimal, at the end of Digits; where it starts.
char *DecimalDigits(char (&Digits)[kIntegerDigitsBytes], int Value)
{
    char *start = Digits + sizeof(Digits);
    long long value = Value;
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) {
        *--start = '-';
    }
    return start;
}

char *WriteDecimal(char *P, int Value)
{
    char digits[kIntegerDigitsBytes];
    const char *start = DecimalDigits(digits, Value);
    size_t length = static_cast<size_t>(digits + sizeof(digits) - start);
    memcpy(P, start, length);
    return P + length;
}

// The conversion as a format of its own for the C library, '*' replaced by
// the argument's value (a negative width reads as the '-' flag); false when
// a width or precision is one the library refuses.
bool SingleFormat(const Conversion &Conv, char (&Format)[kSingleFormatBytes])
{
    char *p = Format;
    *p++ = '%';
    for (size_t i = 0; kFlagChars[i] != '\0'; ++i) {
        if ((Conv.Flags & (1U << i)) != 0) {
            *p++ = kFlagChars[i];
        }
    }
    if (Conv.WidthFromArg) {
        p = WriteDecimal(p, Conv.WidthArg);
    } else {
        if (Conv.Width.Length > kMaxLibraryDigits) {
            return false;
        }
        memcpy(p, Conv.Width.Begin, Conv.Width.Length);
        p += Conv.Width.Length;
    }
    if (Conv.HasPrecision) {
        if (!Conv.PrecisionFromArg) {
            DigitSpan precision = WithoutLeadingZeros(Conv.Precision);
            if (precision.Length > kMaxLibraryDigits) {
                return false;
            }
            *p++ = '.';
            memcpy(p, precision.Begin, precision.Length);
            p += precision.Length;
        } else if (Conv.PrecisionArg >= 0) { // a negative precision is as if none was given
            *p++ = '.';
            p = WriteDecimal(p, Conv.PrecisionArg);
        }
    }
    size_t lengthText = strlen(Conv.LengthText);
    memcpy(p, Conv.LengthText, lengthText);
    p += lengthText;
    *p++ = Conv.Letter;
    *p = '\0';
    return true;
}

template <typename Value> int LibraryFormat(char *Buf, size_t Size, const char *Format, Value V)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // Format is one conversion rebuilt by SingleFormat from a parsed format,
    // and V was read with the type that conversion names.
    return snprintf(Buf, Size, Format, V);
#pragma GCC diagnostic pop
}

// One conversion formatted by the C library; a piece that cannot fit is
// never built.
template <typename Value>
void AppendLibraryFormatted(BoundedText &Out, const Conversion &Conv, Value V, int CallerErrno, bool Trusted = false)
{
    char format[kSingleFormatBytes];
    if (!SingleFormat(Conv, format)) {
        return;
    }
    char small[kLibraryPieceBytes];
    errno = CallerErrno; // what %m prints
    int needed = LibraryFormat(small, sizeof(small), format, V);
    if (needed < 0) {
        return; // an encoding error (e.g. a wide string) prints nothing
    }
    auto length = static_cast<size_t>(needed);
    if (length > Out.MaxBytes()) {
        Out.MarkTruncated();
        return;
    }
    const char *piece = small;
    std::unique_ptr<char[]> large;
    if (length >= sizeof(small)) {
        large.reset(new (std::nothrow) char[length + 1]);
        if (large == nullptr) {
            Out.MarkTruncated();
            return;
        }
        errno = CallerErrno;
        (void)LibraryFormat(large.get(), length + 1, format, V);
        piece = large.get();
    }
    if (Trusted) {
        Out.Append(piece, length);
    } else {
        AppendEscaped(Out, piece, length, TextOrigin::Argument);
    }
}

// A piece formatted here that needs no escaping: like a piece of the C
// library's, left out whole when it is longer than the whole text may be.
void AppendOwnPiece(BoundedText &Out, const char *Piece, size_t Length)
{
    if (Length > Out.MaxBytes()) {
        Out.MarkTruncated();
        return;
    }
    Out.AppendBytes(Piece, Length);
}

unsigned long long NarrowUnsigned(LengthModifier Length, unsigned long long V)
{
    switch (Length) {
    case LengthModifier::Char: return static_cast<unsigned char>(V);
    case LengthModifier::Short: return static_cast<unsigned short>(V);
    default: return V;
    }
}

long long NarrowSigned(LengthModifier Length, long long V)
{
    switch (Length) {
    case LengthModifier::Char: return static_cast<signed char>(V);
    case LengthModifier::Short: return static_cast<short>(V);
    default: return V;
    }
}

// A bare integer conversion formatted here; the rest by the C library.
template <typename Value> void AppendInteger(BoundedText &Out, const Conversion &Conv, Value V, int CallerErrno)
{
    if (!IsBare(Conv)) {
        AppendLibraryFormatted(Out, Conv, V, CallerErrno);
        return;
    }
    bool signedLetter = Conv.Letter == 'd' || Conv.Letter == 'i';
    bool negative = false;
    unsigned long long magnitude = 0;
    if (signedLetter) {
        long long value = NarrowSigned(Conv.Length, static_cast<long long>(V));
        negative = value < 0;
        magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    } else {
        magnitude = NarrowUnsigned(Conv.Length, static_cast<std::make_unsigned_t<Value>>(V));
    }
    unsigned base = Conv.Letter == 'o' ? 8 : (Conv.Letter == 'x' || Conv.Letter == 'X') ? 16 : 10;
    const char *digitChars = Conv.Letter == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[kIntegerDigitsBytes];
    char *start = digits + sizeof(digits);
    do {
        *--start = digitChars[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (negative) {
        *--start = '-';
    }
    AppendOwnPiece(Out, start, static_cast<size_t>(digits + sizeof(digits) - start));
}

// Each modifier reads its own type; several are the same type on one ABI
// (long, ssize_t, intmax_t on x86-64) but not on another (the router's MIPS32).
void FormatSigned(BoundedText &Out, const Conversion &Conv, va_list *Ap, int CallerErrno)
{
    // NOLINTBEGIN(bugprone-branch-clone)
    switch (Conv.Length) {
    case LengthModifier::Long: AppendInteger(Out, Conv, va_arg(*Ap, long), CallerErrno); break;
    case LengthModifier::LongLong:
    case LengthModifier::LongDouble: AppendInteger(Out, Conv, va_arg(*Ap, long long), CallerErrno); break;
    case LengthModifier::IntMax: AppendInteger(Out, Conv, va_arg(*Ap, intmax_t), CallerErrno); break;
    case LengthModifier::Size: AppendInteger(Out, Conv, va_arg(*Ap, ssize_t), CallerErrno); break;
    case LengthModifier::PtrDiff: AppendInteger(Out, Conv, va_arg(*Ap, ptrdiff_t), CallerErrno); break;
    default: AppendInteger(Out, Conv, va_arg(*Ap, int), CallerErrno); break; // char and short arrive as int
    }
    // NOLINTEND(bugprone-branch-clone)
}

void FormatUnsigned(BoundedText &Out, const Conversion &Conv, va_list *Ap, int CallerErrno)
{
    // NOLINTBEGIN(bugprone-branch-clone)
    switch (Conv.Length) {
    case LengthModifier::Long: AppendInteger(Out, Conv, va_arg(*Ap, unsigned long), CallerErrno); break;
    case LengthModifier::LongLong:
    case LengthModifier::LongDouble: AppendInteger(Out, Conv, va_arg(*Ap, unsigned long long), CallerErrno); break;
    case LengthModifier::IntMax: AppendInteger(Out, Conv, va_arg(*Ap, uintmax_t), CallerErrno); break;
    case LengthModifier::Size: AppendInteger(Out, Conv, va_arg(*Ap, size_t), CallerErrno); break;
    case LengthModifier::PtrDiff: AppendInteger(Out, Conv, va_arg(*Ap, ptrdiff_t), CallerErrno); break;
    default: AppendInteger(Out, Conv, va_arg(*Ap, unsigned int), CallerErrno); break;
    }
    // NOLINTEND(bugprone-branch-clone)
}

// The width and precision of a %s formatted here: both small, and no flag
// but '-' (the others change nothing for a string).
bool OwnTextLayout(const Conversion &Conv, size_t *Width, bool *Left, size_t *Precision, bool *HasPrecision)
{
    if (Conv.Length != LengthModifier::None || (Conv.Flags & ~kFlagLeft) != 0) {
        return false;
    }
    *Left = (Conv.Flags & kFlagLeft) != 0;
    *Width = 0;
    if (Conv.WidthFromArg) {
        long long width = Conv.WidthArg;
        if (width < 0) {
            *Left = true;
            width = -width;
        }
        if (width > 999999999) {
            return false;
        }
        *Width = static_cast<size_t>(width);
    } else if (!SmallValue(Conv.Width, Width)) {
        return false;
    }
    *HasPrecision = false;
    if (Conv.HasPrecision && Conv.PrecisionFromArg) {
        *HasPrecision = Conv.PrecisionArg >= 0;
        *Precision = *HasPrecision ? static_cast<size_t>(Conv.PrecisionArg) : 0;
    } else if (Conv.HasPrecision) {
        *HasPrecision = true;
        return SmallValue(Conv.Precision, Precision);
    }
    return true;
}

void AppendText(BoundedText &Out, const Conversion &Conv, const char *Text, bool Trusted, int CallerErrno)
{
    size_t width = 0;
    size_t precision = 0;
    bool left = false;
    bool hasPrecision = false;
    if (!OwnTextLayout(Conv, &width, &left, &precision, &hasPrecision)) {
        AppendLibraryFormatted(Out, Conv, Text, CallerErrno, Trusted);
        return;
    }
    size_t limit = Out.MaxBytes() + 1; // enough to tell that it cannot fit
    size_t length = strnlen(Text, hasPrecision && precision < limit ? precision : limit);
    size_t total = length > width ? length : width;
    if (total > Out.MaxBytes() || (Trusted && !Out.Fits(total))) {
        Out.MarkTruncated();
        return;
    }
    size_t padding = total - length;
    if (!left) {
        Out.AppendRepeated(' ', padding);
    }
    if (Trusted) {
        Out.Append(Text, length);
    } else {
        AppendEscaped(Out, Text, length, TextOrigin::Argument);
    }
    if (left) {
        Out.AppendRepeated(' ', padding);
    }
}

// "%s" and "%d", most statements' only conversions, without parsing; false
// for any other.
bool FormatBareCommon(BoundedText &Out, char Letter, va_list *Ap, const char *TrustedText)
{
    if (Letter == 's') {
        const char *text = va_arg(*Ap, const char *);
        const char *shown = text != nullptr ? text : "(null)";
        bool trusted = text != nullptr && text == TrustedText;
        if (!trusted && AppendPlainArgument(Out, shown)) {
            return true;
        }
        size_t length = strnlen(shown, Out.MaxBytes() + 1);
        if (length > Out.MaxBytes() || (trusted && !Out.Fits(length))) {
            Out.MarkTruncated();
        } else if (trusted) {
            Out.Append(shown, length);
        } else {
            AppendEscaped(Out, shown, length, TextOrigin::Argument);
        }
        return true;
    }
    if (Letter == 'd') {
        char digits[kIntegerDigitsBytes];
        const char *start = DecimalDigits(digits, va_arg(*Ap, int));
        AppendOwnPiece(Out, start, static_cast<size_t>(digits + sizeof(digits) - start));
        return true;
    }
    return false;
}

void FormatConversion(BoundedText &Out, Conversion &Conv, va_list *Ap, const char *TrustedText, int CallerErrno)
{
    ReadStarArguments(Conv, Ap);
    bool wide = Conv.Length == LengthModifier::Long;
    switch (Conv.Letter) {
    case 'd':
    case 'i': FormatSigned(Out, Conv, Ap, CallerErrno); break;
    case 'o':
    case 'u':
    case 'x':
    case 'X': FormatUnsigned(Out, Conv, Ap, CallerErrno); break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (Conv.Length == LengthModifier::LongDouble) {
            AppendLibraryFormatted(Out, Conv, va_arg(*Ap, long double), CallerErrno);
        } else {
            AppendLibraryFormatted(Out, Conv, va_arg(*Ap, double), CallerErrno);
        }
        break;
    case 'c':
    case 'C':
        if (wide || Conv.Letter == 'C') {
            AppendLibraryFormatted(Out, Conv, va_arg(*Ap, wint_t), CallerErrno);
        } else if (IsBare(Conv) && Conv.Length == LengthModifier::None) {
            const char byte = static_cast<char>(static_cast<unsigned char>(va_arg(*Ap, int)));
            if (Out.MaxBytes() == 0) {
                Out.MarkTruncated();
            } else {
                AppendEscaped(Out, &byte, 1, TextOrigin::Argument);
            }
        } else {
            AppendLibraryFormatted(Out, Conv, va_arg(*Ap, int), CallerErrno);
        }
        break;
    case 's':
    case 'S':
        if (wide || Conv.Letter == 'S') {
            const wchar_t *text = va_arg(*Ap, const wchar_t *);
            AppendLibraryFormatted(Out, Conv, text != nullptr ? text : L"(null)", CallerErrno);
        } else {
            const char *text = va_arg(*Ap, const char *);
            AppendText(Out, Conv, text != nullptr ? text : "(null)", text != nullptr && text == TrustedText,
                       CallerErrno);
        }
        break;
    case 'p': AppendLibraryFormatted(Out, Conv, va_arg(*Ap, void *), CallerErrno); break;
    case 'n': (void)va_arg(*Ap, void *); break;                         // never writes through a pointer
    case 'm': AppendLibraryFormatted(Out, Conv, 0, CallerErrno); break; // the argument is not read
    default: break;
    }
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
        if (FormatBareCommon(Out, percent[1], &ap, TrustedText)) {
            p = percent + 2;
            continue;
        }
        Conversion conv;
        const char *next = ParseConversion(percent + 1, &conv);
        if (next == nullptr) {
            AppendEscaped(Out, percent, strlen(percent), TextOrigin::FormatText);
            break;
        }
        FormatConversion(Out, conv, &ap, TrustedText, callerErrno);
        p = next;
    }
    va_end(ap);
    errno = callerErrno;
}

} // namespace qx::agent
