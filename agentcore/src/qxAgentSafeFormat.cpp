// printf-style formatting with escaped conversions.
#include "qxAgentSafeFormat.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <sys/types.h>

#include "qxAgentBoundedText.h"
#include "qxAgentLogEscape.h"

namespace qxagent {
namespace {

enum class LengthModifier { None, Char, Short, Long, LongLong, IntMax, Size, PtrDiff, LongDouble };

struct LengthSpelling {
    const char *Text;
    LengthModifier Modifier;
};

// Longest spellings first.
constexpr LengthSpelling kLengthSpellings[] = {
    {"hh", LengthModifier::Char},      {"ll", LengthModifier::LongLong}, {"h", LengthModifier::Short},
    {"l", LengthModifier::Long},       {"q", LengthModifier::LongLong},  {"j", LengthModifier::IntMax},
    {"z", LengthModifier::Size},       {"Z", LengthModifier::Size},      {"t", LengthModifier::PtrDiff},
    {"L", LengthModifier::LongDouble},
};

constexpr const char *kFlagChars = "-+ #0'I";
constexpr const char *kConversionChars = "diouxXeEfFgGaAcCsSpnm";

struct Conversion {
    std::string Flags;
    bool WidthFromArg = false;
    std::string Width;
    bool HasPrecision = false;
    bool PrecisionFromArg = false;
    std::string Precision;
    std::string LengthText;
    LengthModifier Length = LengthModifier::None;
    char Letter = 0;
};

std::string TakeDigits(const char *&P)
{
    const char *start = P;
    while (*P >= '0' && *P <= '9') {
        ++P;
    }
    return std::string(start, P);
}

// Parses the conversion after a '%'; the position after it, or nullptr when
// it is one this formatter does not take.
const char *ParseConversion(const char *P, Conversion *Out)
{
    while (*P != '\0' && strchr(kFlagChars, *P) != nullptr) {
        Out->Flags.push_back(*P++);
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
        size_t length = strlen(spelling.Text);
        if (strncmp(P, spelling.Text, length) == 0) {
            Out->LengthText = spelling.Text;
            Out->Length = spelling.Modifier;
            P += length;
            break;
        }
    }
    if (*P == '\0' || strchr(kConversionChars, *P) == nullptr) {
        return nullptr;
    }
    Out->Letter = *P;
    return P + 1;
}

// The conversion as a format of its own, '*' replaced by the argument's value.
std::string SingleFormat(const Conversion &Conv, va_list *Ap)
{
    std::string format = "%" + Conv.Flags;
    if (Conv.WidthFromArg) {
        format += std::to_string(va_arg(*Ap, int)); // a negative width reads as the '-' flag
    } else {
        format += Conv.Width;
    }
    if (Conv.HasPrecision) {
        if (Conv.PrecisionFromArg) {
            int precision = va_arg(*Ap, int);
            if (precision >= 0) { // a negative precision is as if none was given
                format += "." + std::to_string(precision);
            }
        } else {
            format += "." + Conv.Precision;
        }
    }
    return format + Conv.LengthText + Conv.Letter;
}

// Formats one value; the result goes through Out so that a piece that cannot
// fit is never built.
template <typename Value> void FormatValue(BoundedText &Out, const std::string &Format, Value V)
{
    int needed = snprintf(nullptr, 0, Format.c_str(), V);
    if (needed < 0) {
        return; // an encoding error (e.g. a wide string) prints nothing
    }
    if (!Out.Fits(static_cast<size_t>(needed))) {
        Out.MarkTruncated();
        return;
    }
    std::string piece(static_cast<size_t>(needed) + 1, '\0');
    (void)snprintf(piece.data(), piece.size(), Format.c_str(), V);
    piece.resize(static_cast<size_t>(needed));
    Out.Append(piece);
}

// Each modifier reads its own type; several are the same type on one ABI
// (long, ssize_t, intmax_t on x86-64) but not on another (the router's MIPS32).
void FormatSigned(BoundedText &Out, const std::string &Format, LengthModifier Length, va_list *Ap)
{
    // NOLINTBEGIN(bugprone-branch-clone)
    switch (Length) {
    case LengthModifier::Long: FormatValue(Out, Format, va_arg(*Ap, long)); break;
    case LengthModifier::LongLong:
    case LengthModifier::LongDouble: FormatValue(Out, Format, va_arg(*Ap, long long)); break;
    case LengthModifier::IntMax: FormatValue(Out, Format, va_arg(*Ap, intmax_t)); break;
    case LengthModifier::Size: FormatValue(Out, Format, va_arg(*Ap, ssize_t)); break;
    case LengthModifier::PtrDiff: FormatValue(Out, Format, va_arg(*Ap, ptrdiff_t)); break;
    default: FormatValue(Out, Format, va_arg(*Ap, int)); break; // char and short arrive as int
    }
    // NOLINTEND(bugprone-branch-clone)
}

void FormatUnsigned(BoundedText &Out, const std::string &Format, LengthModifier Length, va_list *Ap)
{
    // NOLINTBEGIN(bugprone-branch-clone)
    switch (Length) {
    case LengthModifier::Long: FormatValue(Out, Format, va_arg(*Ap, unsigned long)); break;
    case LengthModifier::LongLong:
    case LengthModifier::LongDouble: FormatValue(Out, Format, va_arg(*Ap, unsigned long long)); break;
    case LengthModifier::IntMax: FormatValue(Out, Format, va_arg(*Ap, uintmax_t)); break;
    case LengthModifier::Size: FormatValue(Out, Format, va_arg(*Ap, size_t)); break;
    case LengthModifier::PtrDiff: FormatValue(Out, Format, va_arg(*Ap, ptrdiff_t)); break;
    default: FormatValue(Out, Format, va_arg(*Ap, unsigned int)); break;
    }
    // NOLINTEND(bugprone-branch-clone)
}

// Formats one conversion into Piece; false when the conversion's text is the
// trusted text and needs no escaping.
bool FormatConversion(BoundedText &Piece, const Conversion &Conv, va_list *Ap, const char *TrustedText, int CallerErrno)
{
    std::string format = SingleFormat(Conv, Ap);
    bool wide = Conv.Length == LengthModifier::Long;
    switch (Conv.Letter) {
    case 'd':
    case 'i': FormatSigned(Piece, format, Conv.Length, Ap); break;
    case 'o':
    case 'u':
    case 'x':
    case 'X': FormatUnsigned(Piece, format, Conv.Length, Ap); break;
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        if (Conv.Length == LengthModifier::LongDouble) {
            FormatValue(Piece, format, va_arg(*Ap, long double));
        } else {
            FormatValue(Piece, format, va_arg(*Ap, double));
        }
        break;
    case 'c':
    case 'C':
        if (wide || Conv.Letter == 'C') {
            FormatValue(Piece, format, va_arg(*Ap, wint_t));
        } else {
            FormatValue(Piece, format, va_arg(*Ap, int));
        }
        break;
    case 's':
    case 'S':
        if (wide || Conv.Letter == 'S') {
            const wchar_t *text = va_arg(*Ap, const wchar_t *);
            FormatValue(Piece, format, text != nullptr ? text : L"(null)");
        } else {
            const char *text = va_arg(*Ap, const char *);
            FormatValue(Piece, format, text != nullptr ? text : "(null)");
            if (text != nullptr && text == TrustedText) {
                return false;
            }
        }
        break;
    case 'p': FormatValue(Piece, format, va_arg(*Ap, void *)); break;
    case 'n': (void)va_arg(*Ap, void *); break; // never writes through a pointer
    case 'm':
        errno = CallerErrno;
        FormatValue(Piece, format, 0); // the argument is not read
        break;
    default: break;
    }
    return true;
}

} // namespace

SafeFormatResult SafeVFormat(const char *Format, va_list Args, size_t MaxBytes, const char *TrustedText)
{
    int callerErrno = errno;
    BoundedText out(MaxBytes);
    va_list ap;
    va_copy(ap, Args);
    const char *p = Format != nullptr ? Format : "";
    while (*p != '\0') {
        const char *percent = strchr(p, '%');
        if (percent == nullptr) {
            AppendEscaped(out, p, strlen(p), TextOrigin::FormatText);
            break;
        }
        AppendEscaped(out, p, static_cast<size_t>(percent - p), TextOrigin::FormatText);
        if (percent[1] == '%') {
            out.Append('%');
            p = percent + 2;
            continue;
        }
        Conversion conv;
        const char *next = ParseConversion(percent + 1, &conv);
        if (next == nullptr) {
            AppendEscaped(out, percent, strlen(percent), TextOrigin::FormatText);
            break;
        }
        BoundedText piece(MaxBytes);
        if (FormatConversion(piece, conv, &ap, TrustedText, callerErrno)) {
            AppendEscaped(out, piece.Text().data(), piece.Text().size(), TextOrigin::Argument);
        } else {
            out.Append(piece.Text());
        }
        if (piece.Truncated()) {
            out.MarkTruncated();
        }
        p = next;
    }
    va_end(ap);
    errno = callerErrno;
    return SafeFormatResult{out.Take(), out.Truncated()};
}

} // namespace qxagent
