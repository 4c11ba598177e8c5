// What the output may look like where it goes: colour only on a terminal (and
// never with NO_COLOR set), lines kept to the terminal's width; tables of
// aligned columns.
#pragma once

#include <string>
#include <vector>

namespace qxlte {

enum class ColorMode { Auto, Always, Never };

enum class Color { None, Bold, Dim, Green, Red, Yellow, Cyan };

class Style {
  public:
    // Auto: colour when standard output is a terminal. NO_COLOR (set and not
    // empty) turns colour off whatever the mode.
    static Style forStdout(ColorMode mode);

    bool colored() const
    {
        return colored_;
    }
    std::string paint(const std::string &text, Color color) const;
    // Columns of the terminal on standard output; 80 when it is not one.
    int width() const
    {
        return width_;
    }

  private:
    bool colored_ = false;
    int width_ = 80;
};

// Columns a UTF-8 text takes (one per code point; escapes of colour excluded).
size_t displayWidth(const std::string &text);

// Text from outside (an APN, a file's bytes) made safe to print on one line:
// control characters and backslashes as \n, \t, \\ or \xNN.
std::string printable(const std::string &text);

// A table of aligned columns for the terminal.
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
