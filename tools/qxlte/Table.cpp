/*
 * Collects rows and lays them out as aligned text. Nothing is formatted until render, because a
 * column's width is known only once the header and each row have been measured.
 */
#include "Table.h"

#include <algorithm>

namespace qxlte {

Table::Table(std::vector<std::string> headers) : headers_(std::move(headers)) {}

void Table::addRow(std::vector<Cell> cells)
{
    // Short rows gain empty cells and long ones lose their surplus; render relies on this when it
    // indexes widths, which has one entry per header.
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
                // Padding follows the displayed width, as colour escapes take no column: "up" in a
                // column 8 wide gets 8 - 2 + 2 = 8 spaces.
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
