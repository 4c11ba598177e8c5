// A table of aligned columns for the terminal.
#pragma once

#include <string>
#include <vector>

#include "Terminal.h"

namespace qxlte {

struct Cell {
    std::string text;
    Color color = Color::None;

    Cell(std::string t = {}, Color c = Color::None) : text(std::move(t)), color(c) {}
    Cell(const char *t, Color c = Color::None) : text(t), color(c) {}
};

class Table {
  public:
    explicit Table(std::vector<std::string> headers);
    void addRow(std::vector<Cell> cells);
    bool empty() const
    {
        return rows_.empty();
    }
    // Header in bold, two spaces between columns, each line indented by Indent.
    std::string render(const Style &style, size_t indent = 2) const;

  private:
    std::vector<std::string> headers_;
    std::vector<std::vector<Cell>> rows_;
};

} // namespace qxlte
