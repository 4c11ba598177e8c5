/*
 * Settles whether output is coloured and how wide it is, measures text in columns, escapes what
 * must not reach a terminal raw, and lays out tables. isValidUtf8 and printable both walk their
 * text with utf8Length, so they agree on what a valid character is. A table cell is escaped when
 * addRow stores it and coloured only when render paints it; the other way round, printable would
 * turn the colour escapes into visible \x1b. Headers are not escaped, so they are for the
 * program's own words.
 */
#include "Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qx::cli {
namespace {

struct ColorCode {
    Color color;
    const char *sgr;
};

constexpr ColorCode kColorCodes[] = {
    {Color::Bold, "1"}, {Color::Dim, "2"},     {Color::Green, "32"},
    {Color::Red, "31"}, {Color::Yellow, "33"}, {Color::Cyan, "36"},
};

struct Utf8Lead {
    unsigned char first; // lead bytes first..last
    unsigned char last;
    unsigned char secondFirst; // range of the byte after the lead: no overlong
    unsigned char secondLast;  // forms, surrogates or code points past U+10FFFF
    size_t length;
};

// Lead bytes missing here, 0x80 to 0xC1 and 0xF5 to 0xFF, begin no valid character. The ranges
// don't overlap, so the first match decides. The surrogate U+D800, bytes ED A0 80, fails because
// A0 lies above the 0x9F allowed after 0xED.
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Bytes of the valid UTF-8 character at At; 0 when none begins there.
size_t utf8Length(const std::string &text, size_t at)
{
    auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return 1;
    }
    for (const Utf8Lead &range : kUtf8Leads) {
        if (lead < range.first || lead > range.last) {
            continue;
        }
        // Checked before any later byte is read, so a character cut off at the end of the text
        // counts as invalid.
        if (text.size() - at < range.length) {
            return 0;
        }
        auto second = static_cast<unsigned char>(text[at + 1]);
        if (second < range.secondFirst || second > range.secondLast) {
            return 0;
        }
        for (size_t i = 2; i < range.length; ++i) {
            if (!isContinuation(static_cast<unsigned char>(text[at + i]))) {
                return 0;
            }
        }
        return range.length;
    }
    return 0;
}

// U+0080..U+009F, which some terminals obey as controls.
bool isC1Control(const std::string &text, size_t at)
{
    // These are valid two-byte UTF-8, so utf8Length alone would let them through: C2 9B is U+009B,
    // which can open a control sequence by itself.
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

char shortEscape(unsigned char c)
{
    switch (c) {
    case '\n': return 'n';
    case '\t': return 't';
    case '\r': return 'r';
    case '\\': return '\\';
    default: return 0;
    }
}

std::string hexEscape(unsigned char c)
{
    // Room for the backslash, the x, two digits and the closing NUL.
    char escaped[5];
    (void)std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
    return escaped;
}

bool noColorRequested()
{
    const char *noColor = std::getenv("NO_COLOR");
    return noColor != nullptr && noColor[0] != '\0';
}

} // namespace

Style Style::forStdout(ColorMode mode)
{
    Style style;
    bool onTerminal = isatty(STDOUT_FILENO) != 0;
    style.colored_ = !noColorRequested() && (mode == ColorMode::Always || (mode == ColorMode::Auto && onTerminal));
    struct winsize size = {};
    // A terminal may report 0 columns; that, like any width under 40, leaves the default of 80.
    if (onTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) {
        style.width_ = size.ws_col;
    }
    return style;
}

std::string Style::paint(const std::string &text, Color color) const
{
    // An empty text stays empty even with a colour, so that render can still trim the padding in
    // front of an empty last cell.
    if (!colored_ || color == Color::None || text.empty()) {
        return text;
    }
    for (const ColorCode &code : kColorCodes) {
        if (code.color == color) {
            return std::string("\033[") + code.sgr + "m" + text + "\033[0m";
        }
    }
    return text;
}

size_t displayWidth(const std::string &text)
{
    size_t width = 0;
    bool inEscape = false;
    for (unsigned char c : text) {
        if (inEscape) {
            // The escape ends at its first 'm', which fits the sequences paint writes:
            // "\033[32mup\033[0m" counts 2 columns.
            inEscape = c != 'm';
            continue;
        }
        if (c == 0x1b) {
            inEscape = true;
            continue;
        }
        if ((c & 0xC0) != 0x80) { // count lead bytes only
            ++width;
        }
    }
    return width;
}

bool isValidUtf8(const std::string &text, size_t *badOffset)
{
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8Length(text, at);
        if (length == 0) {
            // The offset is where the broken character starts, not the byte inside it that failed.
            // For a valid text BadOffset is left as it was.
            if (badOffset != nullptr) {
                *badOffset = at;
            }
            return false;
        }
        at += length;
    }
    return true;
}

std::string printable(const std::string &text, size_t maxBytes)
{
    size_t shown = text.size();
    if (shown > maxBytes) {
        shown = maxBytes;
        // text[shown] is the first byte left out; while it continues a character, the cut moves
        // back. With MaxBytes 3, "a" and a three-byte euro sign are cut at 1, giving "a" and the
        // note "(4 bytes)".
        while (shown > 0 && isContinuation(static_cast<unsigned char>(text[shown]))) {
            --shown;
        }
    }
    std::string out;
    for (size_t at = 0; at < shown;) {
        auto c = static_cast<unsigned char>(text[at]);
        size_t length = utf8Length(text, at);
        if (length > 1 && !isC1Control(text, at) && at + length <= shown) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        // A backslash is not copied but doubled below, so that a backslash and an n in the text
        // can't be mistaken for an escaped newline.
        if (length == 1 && c >= 0x20 && c != 0x7f && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else if (char letter = shortEscape(c)) {
            out += '\\';
            out += letter;
        } else {
            // Only one byte is consumed here, so U+009B comes out in two rounds as \xc2\x9b, and
            // reading resumes right after a bad byte.
            out += hexEscape(c);
        }
        ++at;
    }
    if (shown < text.size()) {
        // The length is that of the whole original text in bytes, not of the escaped output, which
        // may be longer than MaxBytes.
        out += "\u2026 (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

Table::Table(std::vector<std::string> headers) : headers_(std::move(headers)) {}

void Table::addRow(std::vector<Cell> cells)
{
    cells.resize(headers_.size());
    for (Cell &cell : cells) {
        // Escaping before storing lets render measure what is really shown: a tab becomes the two
        // columns of \t instead of an unknown number.
        cell.text = printable(cell.text);
    }
    rows_.push_back(std::move(cells));
}

std::string Table::render(const Style &style, size_t indent) const
{
    std::vector<size_t> widths;
    for (const std::string &header : headers_) {
        widths.push_back(displayWidth(header));
    }
    for (const auto &row : rows_) {
        for (size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], displayWidth(row[i].text));
        }
    }
    auto line = [&](const std::vector<Cell> &cells) {
        std::string text(indent, ' ');
        for (size_t i = 0; i < cells.size(); ++i) {
            bool last = i + 1 == cells.size();
            text += style.paint(cells[i].text, cells[i].color);
            if (!last) {
                text += std::string(widths[i] - displayWidth(cells[i].text) + 2, ' ');
            }
        }
        // Trims what an empty last cell leaves behind, so that lines carry no trailing blanks.
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text + "\n";
    };
    std::vector<Cell> headerCells;
    for (const std::string &header : headers_) {
        headerCells.emplace_back(header, Color::Bold);
    }
    std::string text = line(headerCells);
    for (const auto &row : rows_) {
        text += line(row);
    }
    return text;
}

} // namespace qx::cli
