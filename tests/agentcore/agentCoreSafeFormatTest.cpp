// The log formatter on its own: each row's text, escaping and cut, at line
// sizes from none to a whole line; then a loop of generated conversions
// against the texts recorded in agentCoreFormatCases.txt. The rows' texts
// and the recorded ones are what the formatter's earlier engine, which had
// paths of its own for common conversions, printed.
#include <gtest/gtest.h>

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "qxAgentSafeFormat.h"

namespace {

constexpr size_t kLineBytes = 8192;

// The text, followed by "|cut" when something was left out.
std::string Formatted(size_t maxBytes, const char *trusted, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string storage(maxBytes + 1, '\0');
    qx::agent::BoundedText out(&storage[0], maxBytes);
    qx::agent::safeVFormat(out, format, args, trusted);
    va_end(args);
    const std::string text(storage.data(), out.size());
    return out.truncated() ? text + "|cut" : text;
}

const char kTrail[] = "one\ntwo\n"; // stands for the flex-log trail
const std::string kLong(600, 'L');  // longer than a conversion's own buffer
const std::string kLongEscaped = std::string(599, 'L') + "\n";
const std::string kWholeLine(kLineBytes, 'W');

struct Row {
    const char *format;
    std::string (*print)(size_t maxBytes, const char *format);
    std::string expected; // at kLineBytes
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#define ROW(Format, Expected, ...)                                                                                     \
    Row                                                                                                                \
    {                                                                                                                  \
        Format, [](size_t MaxBytes, const char *F) { return Formatted(MaxBytes, kTrail, F, ##__VA_ARGS__); }, Expected \
    }

const Row kRows[] = {
    // The module's statements: the prefix and its messages.
    ROW("<%s%s>%s[%s:%d] Get ifIndex(%s) failed\n", "<WARN:LTE>[1:2:main][Stop:42] Get ifIndex(Cellular0/0/0) failed\n",
        "WARN:", "LTE", "[1:2:main]", "Stop", 42, "Cellular0/0/0"),
    ROW("Kill pid %d failed(%d:%s)\n", "Kill pid 1234 failed(1:Operation not permitted)\n", 1234, 1,
        "Operation not permitted"),
    ROW("get lsusb failed, lsusb:%s, errno:%d\n", "get lsusb failed, lsusb:, errno:2\n", "", 2),
    ROW("apn %s is bad\n", "apn evil\\n<ERR:LTE>[1:1:x][f:1] forged\\x1b[0m is bad\n",
        "evil\n<ERR:LTE>[1:1:x][f:1] forged\x1b[0m"),
    // Integers.
    ROW("%d|%5d|%-5d|%05d|%+d|% d|%i", "-42|  -42|-42  |-0042|+7| 7|9", -42, -42, -42, -42, 7, 7, 9),
    ROW("%d|%d|%u|%x|%X|%#x|%#o|%o", "-2147483648|2147483647|4294967295|ff|FF|0xff|010|0", INT_MIN, INT_MAX, UINT_MAX,
        255u, 255u, 255u, 8u, 0u),
    ROW("%hhd|%hhu|%hd|%hu|%hhx", "44|44|4464|4464|ff", 300, 300, 70000, 70000, -1),
    ROW("%ld|%lu|%lld|%llu|%qd|%Ld|%Lu",
        std::to_string(LONG_MIN) + "|" + std::to_string(ULONG_MAX) +
            "|-9223372036854775808|18446744073709551615|-3|-4|5",
        LONG_MIN, ULONG_MAX, LLONG_MIN, ULLONG_MAX, -3LL, -4LL, 5ULL),
    ROW("%zu|%zd|%Zu|%jd|%ju|%td|%tx",
        std::to_string(SIZE_MAX) + "|-5|6|-9223372036854775808|18446744073709551615|-7|ff", SIZE_MAX, ssize_t{-5},
        size_t{6}, INTMAX_MIN, UINTMAX_MAX, ptrdiff_t{-7}, ptrdiff_t{255}),
    ROW("%.0d|%.3d|%8.3d|%-+8.3d|%0-5d|%--5d|%'d|%Id", "|007|    -007|+007    |3    |4    |1234567|89", 0, 7, -7, 7, 3,
        4, 1234567, 89),
    ROW("%.00000000000000000003d|%0000000000000000000000000000000000000000000000000000000000000000000005d", "001|00002",
        1, 2),
    // Floating point.
    ROW("%f|%.2f|%e|%E|%g|%G|%10.3f|%-10.1e|%+.0f|%#.0f",
        "1.500000|2.35|1.000000e+10|-1.000000E-10|0.0001|1E+20|     3.142|2.5e+00   |+2|3.", 1.5, 2.345, 1e10, -1e-10,
        0.0001, 1e20, 3.14159, 2.5, 2.5, 3.0),
    ROW("%a|%A|%f|%f|%F|%Lf|%Lg|%lf", "0x1p+0|-0X1P-1|nan|-inf|INF|2.500000|1e+300|0.250000", 1.0, -0.5, NAN, -INFINITY,
        INFINITY, 2.5L, 1e300L, 0.25),
    ROW("%.40f", "0.1000000000000000055511151231257827021182", 0.1),
    // Characters and texts.
    ROW("%c|%c|%c|%c|%c|%5c|%-3c|", "Z|\\n|\\x1b|\\\\|\\x00|    r|l  |", 'Z', '\n', '\x1b', '\\', 0, 'r', 'l'),
    ROW("%c%c|%c", "\\xc3\\xa9|\\x9b", '\xc3', '\xa9', '\x9b'),
    ROW("%s|%10s|%-10s|%.2s|%.0s|%5.1s|%-5.3s|", "str|     right|left      |cu||    a|def  |", "str", "right", "left",
        "cut", "none", "abc", "defgh"),
    ROW("%s|%.3s|%10s|%-10s|%.*s", "(null)|(nu|    (null)|(null)    |(n", nullptr, nullptr, nullptr, nullptr, 2,
        nullptr),
    ROW("%.3s|%-6.2s|%*s|%-*s|%6s", "a\\nb|\\x1bx    |   \\t|q  |   \xe4\xb8\xad", "a\nbcd", "\x1bxyz", 4, "\t", -3,
        "q", "\xe4\xb8\xad"),
    ROW("%.2s|%-5.2s|", "\\xe4\\xb8|\\xe4\\xb8   |", "\xe4\xb8\xad", "\xe4\xb8\xad"),
    ROW("%s|%s|%s|%s|%s", "caf\xc3\xa9|\\xc2\\x9b|\\xe4\\xb8|\\xc0\\xaf|\\xed\\xa0\\x80", "caf\xc3\xa9", "\xc2\x9b",
        "\xe4\xb8", "\xc0\xaf", "\xed\xa0\x80"),
    ROW("%hs|%hhs", "h|hh", "h", "hh"),
    // Wide characters and texts: the C locale has only ASCII.
    ROW("%lc|%C|%ls|%S|%ls|%.2ls|%5ls|", "w|\\n|wide\\t|S|(null)|ab|   ab|", wint_t{'w'}, wint_t{'\n'}, L"wide\t", L"S",
        nullptr, L"abc", L"ab"),
    ROW("[%lc][%ls][%s]", "[][][after]", wint_t{0x4E2D}, L"\x4E2D", "after"),
    // Pointers, %n, %m.
    ROW("%p|%p|%20p|%-20p|", "(nil)|0x1234|               0xabc|0xabc               |", nullptr,
        reinterpret_cast<void *>(0x1234), reinterpret_cast<void *>(0xabc), reinterpret_cast<void *>(0xabc)),
    ROW("ab%n|%d|%hhn%ln%s", "ab|5|end", static_cast<int *>(nullptr), 5, static_cast<char *>(nullptr),
        static_cast<long *>(nullptr), "end"),
    ROW("%m|%20m|%-20m|%.3m|%s", "No such file or directory|No such file or directory|No such file or directory|No |x",
        "x"),
    // '*' widths and precisions, negative ones, the C library's limits.
    ROW("%*d|%-*d|%.*s|%*.*s|%.*d|%*d|%.*f", "     1|2   |abc|      xy|5|3   |1.500000", 6, 1, 4, 2, 3, "abcdef", 8, 2,
        "xyz", -1, 5, -4, 3, -2, 1.5),
    ROW("[%*d][%*s][%.*d][%-*s][%*s]", "[][][2][][|cut", INT_MIN, 1, INT_MIN, "x", INT_MIN, 2, INT_MIN, "z", -100000,
        "y"),
    ROW("[%2147483648d][%.2147483648d][%99999999999s][%.99999999999s][%123456789012d]", "[][][][][]", 1, 2, "w", "p",
        3),
    ROW("[%100000s][%.1000000000s][%.100000d]", "[|cut", "w", "p", 4),
    // Conversions not taken: the rest of the format is its text.
    ROW("%d %1$s %s\n", "3 %1$s %s\n", 3, "unread"),
    ROW("%d %y %s\n", "3 %y %s\n", 3, "unread"),
    ROW("%d %.5$d|%*1$d", "3 %.5$d|%*1$d", 3, 4),
    ROW("%d %ll", "3 %ll", 3),
    ROW("%d %hhl", "3 %hhl", 3),
    ROW("%d %lq", "3 %lq", 3),
    ROW("%d %k\x01\n\t%%", "3 %k\\x01\n\t%%", 3),
    ROW("trailing %", "trailing %"),
    ROW("trailing %-5", "trailing %-5"),
    ROW("%%|%5%|%-%", "%|%5%|%-%"),
    // The format's own text: its newlines and tabs stay.
    ROW("first\nsecond\t%s\n\a\x1b[0m\x7f\xe4\xb8\xad", "first\nsecond\ta\\nb\n\\x07\\x1b[0m\\x7f\xe4\xb8\xad", "a\nb"),
    ROW("", ""),
    // The trail is copied whole and unescaped; an equal text elsewhere is not.
    ROW("dump:\n%s|%10s|%-10s|%.3s", "dump:\none\ntwo\n|  one\ntwo\n|one\ntwo\n  |one", kTrail, kTrail, kTrail, kTrail),
    ROW("copy:\n%s", "copy:\none\\ntwo\\n", "one\ntwo\n"),
    // Texts longer than a conversion's own buffer.
    ROW("%s|%s|%.599s|%700s",
        kLong + "|" + std::string(599, 'L') + "\\n|" + std::string(599, 'L') + "|" + std::string(695, ' ') + "right",
        kLong.c_str(), kLongEscaped.c_str(), kLongEscaped.c_str(), "right"),
    ROW("%s|%d", kWholeLine + "|cut", kWholeLine.c_str(), 1),
    ROW("%.8191s%s", std::string(8191, 'W') + "|cut", kWholeLine.c_str(), "\n"),
    ROW("%8192d", std::string(8191, ' ') + "1", 1),
    ROW("%8193d|%s", "|cut", 1, "after"),
    ROW("%-8193s|%s", "|cut", "x", "after"),
    ROW("%s%s", kWholeLine, kWholeLine.c_str(), ""),
    ROW("x%s", "x" + std::string(8191, 'W') + "|cut", kWholeLine.c_str()),
};
#undef ROW
#pragma GCC diagnostic pop

TEST(SafeFormat, RowsPrintTheirText)
{
    for (const Row &row : kRows) {
        errno = ENOENT;
        EXPECT_EQ(row.print(kLineBytes, row.format), row.expected) << "format \"" << row.format << "\"";
    }
}

// Line sizes where cuts happen: none, a few bytes, and a whole line.
constexpr size_t kRowSizes[] = {0, 1, 2, 3, 4, 5, 7, 9, 12, 16, 20, 25, 31, 40, 64, 100, 512, 700, kLineBytes};

// A shorter line holds what fits of the text, at a piece's edge (where
// exactly, the generated cases below tell), and is marked cut.
TEST(SafeFormat, RowsAreCutToAPrefixOfTheirText)
{
    const std::string cut = "|cut";
    for (const Row &row : kRows) {
        const std::string whole = row.expected.substr(0, row.expected.find(cut));
        for (size_t size : kRowSizes) {
            errno = ENOENT;
            const std::string text = row.print(size, row.format);
            if (whole.size() <= size) {
                EXPECT_EQ(text, row.expected) << "format \"" << row.format << "\" size " << size;
                continue;
            }
            const size_t kept = text.size() - std::min(text.size(), cut.size());
            EXPECT_TRUE(text.size() >= cut.size() && text.compare(kept, cut.size(), cut) == 0 && kept <= size &&
                        whole.compare(0, kept, text, 0, kept) == 0)
                << "format \"" << row.format << "\" size " << size << ": " << text;
        }
    }
}

// Generated conversions: flags, width, precision and length modifier drawn
// from small pools, with an argument of the type they name, between pieces of
// format text and before one more %s, at a whole line or a few bytes.
enum class Kind { Signed, Unsigned, Floating, Character, Text, Pointer, Errno, Unwritten };

struct KindSpelling {
    Kind of;
    const char *letters;
    std::vector<const char *> lengths;
};

const KindSpelling kKinds[] = {
    {Kind::Signed, "di", {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {Kind::Unsigned, "ouxX", {"", "hh", "h", "l", "ll", "j", "z", "t"}},
    {Kind::Floating, "eEfFgGaA", {"", "L"}},
    {Kind::Character, "c", {""}},
    {Kind::Text, "s", {""}},
    {Kind::Pointer, "p", {""}},
    {Kind::Errno, "m", {""}},
    {Kind::Unwritten, "n", {""}},
};

const char *const kFlags[] = {"", "", "-", "0", "+", " ", "#", "'", "-0", "+ ", "#0"};
const char *const kWidths[] = {"", "", "1", "7", "12", "*"};
const char *const kPrecisions[] = {"", "", ".", ".0", ".2", ".9", ".*"};
const char *const kTexts[] = {"", "a", " = ", "x\n", "\t[", "\x01", "\xe4\xb8\xad"};
const int kStars[] = {-5, -1, 0, 3, 9};
const long long kIntegers[] = {0, 1, -1, 42, -128, 255, 65536, INT_MIN, INT_MAX, LLONG_MIN, LLONG_MAX};
const double kDoubles[] = {0.0, -0.0, 1.5, -2.25, 1e-5, 123456.789, 1e300, NAN, INFINITY};
const char kCharacters[] = {'a', '\n', '\\', '\x1b', '\xe4', '\0', '%'};
const std::string kLonger(24, 'f');
const char *const kArguments[] = {"",         "plain",        "a\nb",  "\x1b[0m", "caf\xc3\xa9",   "\\x",
                                  "\xe4\xb8", "\xe4\xb8\xad", nullptr, kTrail,    kLonger.c_str(), "%s%d"};

struct GeneratedCase {
    std::string format;
    size_t maxBytes = kLineBytes;
    Kind of = Kind::Text;
    std::string length;
    int stars[2] = {0, 0};
    int starCount = 0;
    size_t value = 0; // index into the kind's pool
    const char *tail = nullptr;
};

template <typename Array> size_t pick(std::mt19937 &random, const Array &pool)
{
    return random() % (sizeof(pool) / sizeof(pool[0]));
}

GeneratedCase generate(std::mt19937 &random)
{
    GeneratedCase c;
    const KindSpelling &kind = kKinds[pick(random, kKinds)];
    c.of = kind.of;
    c.length = kind.lengths[random() % kind.lengths.size()];
    const std::string width = kWidths[pick(random, kWidths)];
    const std::string precision = kPrecisions[pick(random, kPrecisions)];
    for (const std::string *part : {&width, &precision}) {
        if (part->find('*') != std::string::npos) {
            c.stars[c.starCount++] = kStars[pick(random, kStars)];
        }
    }
    const char letter = kind.letters[random() % strlen(kind.letters)];
    // Drawn in this order, the one the recorded cases were made in.
    const char *after = kTexts[pick(random, kTexts)];
    const char *between = kTexts[pick(random, kTexts)];
    const char *flags = kFlags[pick(random, kFlags)];
    const char *before = kTexts[pick(random, kTexts)];
    c.format = std::string(before) + "%" + flags + width + precision + c.length + letter + between + "%s" + after;
    switch (c.of) {
    case Kind::Signed:
    case Kind::Unsigned: c.value = pick(random, kIntegers); break;
    case Kind::Floating: c.value = pick(random, kDoubles); break;
    case Kind::Character: c.value = pick(random, kCharacters); break;
    case Kind::Text: c.value = pick(random, kArguments); break;
    default: c.value = random() % 2; break;
    }
    c.tail = kArguments[pick(random, kArguments)];
    if (random() % 2 == 0) {
        c.maxBytes = random() % 48;
    }
    return c;
}

template <typename... Value> std::string printWith(const GeneratedCase &c, Value... v)
{
    const char *f = c.format.c_str();
    switch (c.starCount) {
    case 0: return Formatted(c.maxBytes, kTrail, f, v..., c.tail);
    case 1: return Formatted(c.maxBytes, kTrail, f, c.stars[0], v..., c.tail);
    default: return Formatted(c.maxBytes, kTrail, f, c.stars[0], c.stars[1], v..., c.tail);
    }
}

// Each length modifier's own type.
template <typename Signed, typename Unsigned> std::string printInteger(const GeneratedCase &c)
{
    const long long v = kIntegers[c.value];
    return c.of == Kind::Signed ? printWith(c, static_cast<Signed>(v)) : printWith(c, static_cast<Unsigned>(v));
}

std::string print(const GeneratedCase &c)
{
    errno = ENOENT;
    switch (c.of) {
    case Kind::Signed:
    case Kind::Unsigned:
        if (c.length == "l") {
            return printInteger<long, unsigned long>(c);
        }
        if (c.length == "ll") {
            return printInteger<long long, unsigned long long>(c);
        }
        if (c.length == "j") {
            return printInteger<intmax_t, uintmax_t>(c);
        }
        if (c.length == "z") {
            return printInteger<ssize_t, size_t>(c);
        }
        if (c.length == "t") {
            return printInteger<ptrdiff_t, ptrdiff_t>(c);
        }
        return printInteger<int, unsigned int>(c);
    case Kind::Floating:
        return c.length == "L" ? printWith(c, static_cast<long double>(kDoubles[c.value]))
                               : printWith(c, kDoubles[c.value]);
    case Kind::Character: return printWith(c, static_cast<int>(kCharacters[c.value]));
    case Kind::Text: return printWith(c, kArguments[c.value]);
    case Kind::Pointer: return printWith(c, c.value == 0 ? nullptr : reinterpret_cast<void *>(0x1234));
    case Kind::Errno: return printWith(c);
    case Kind::Unwritten: return printWith(c, static_cast<int *>(nullptr));
    }
    return "";
}

constexpr int kGeneratedCases = 1500;
constexpr unsigned kSeed = 20270102;

// The recorded cases' lines: each byte that is not printable ASCII, and the
// backslash, as \xNN.
std::string recorded(const std::string &text)
{
    std::string line;
    for (unsigned char byte : text) {
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            char escape[5];
            (void)snprintf(escape, sizeof(escape), "\\x%02x", byte);
            line += escape;
        } else {
            line += static_cast<char>(byte);
        }
    }
    return line;
}

std::string recordedLine(const GeneratedCase &c, const std::string &text)
{
    return recorded(c.format) + "\t" + std::to_string(c.maxBytes) + "\t" + recorded(text);
}

// The texts were recorded on x86-64: where long (size_t, ptrdiff_t) is 32
// bits, or long double another format, those conversions print otherwise.
// Whether long double is computed at its full 80 bits here: valgrind computes
// it as a double, so the recorded texts of long double cases do not hold under
// it (it preloads its own libraries into the program it runs).
bool fullLongDouble()
{
    const char *preloaded = std::getenv("LD_PRELOAD");
    return preloaded == nullptr || std::strstr(preloaded, "vgpreload") == nullptr;
}

bool printsAsRecorded(const GeneratedCase &c)
{
    const bool integer = c.of == Kind::Signed || c.of == Kind::Unsigned;
    if (integer && (c.length == "l" || c.length == "z" || c.length == "t")) {
        return sizeof(long) == 8;
    }
    if (c.of == Kind::Floating && c.length == "L") {
        return LDBL_MANT_DIG == 64 && fullLongDouble();
    }
    return true;
}

TEST(SafeFormat, GeneratedCasesPrintTheRecordedTexts)
{
    std::ifstream recorded(QX_FORMAT_CASES);
    ASSERT_TRUE(recorded.is_open()) << QX_FORMAT_CASES;
    std::mt19937 random(kSeed);
    int wrong = 0;
    int i = 0;
    for (std::string line; i < kGeneratedCases && std::getline(recorded, line); ++i) {
        const GeneratedCase c = generate(random);
        if (!printsAsRecorded(c)) {
            continue;
        }
        const std::string printed = recordedLine(c, print(c));
        if (printed != line && ++wrong <= 10) {
            ADD_FAILURE() << "case " << i << "\n recorded: " << line << "\n printed:  " << printed;
        }
    }
    EXPECT_EQ(i, kGeneratedCases) << "cases recorded";
    EXPECT_EQ(wrong, 0);
}

} // namespace
