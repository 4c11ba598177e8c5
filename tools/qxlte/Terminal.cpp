#include "Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qxlte {
namespace {

struct ColorCode {
    Color color;
    const char *sgr;
};

constexpr ColorCode kColorCodes[] = {
    {Color::Bold, "1"}, {Color::Dim, "2"},     {Color::Green, "32"},
    {Color::Red, "31"}, {Color::Yellow, "33"}, {Color::Cyan, "36"},
};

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
    if (onTerminal && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) {
        style.width_ = size.ws_col;
    }
    return style;
}

std::string Style::paint(const std::string &text, Color color) const
{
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

std::string printable(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7f) {
                char escaped[5];
                (void)std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out.push_back(static_cast<char>(c));
            }
        }
    }
    return out;
}

Table::Table(std::vector<std::string> headers) : headers_(std::move(headers)) {}

void Table::addRow(std::vector<Cell> cells)
{
    cells.resize(headers_.size());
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

} // namespace qxlte
