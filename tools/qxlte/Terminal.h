// What the output may look like where it goes: colour only on a terminal (and
// never with NO_COLOR set), lines kept to the terminal's width; tables of
// aligned columns.
#pragma once

#include <string>
#include <vector>

namespace qx::cli {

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

// Texts from outside longer than this are shown cut, with their length;
// a line of its own (a path, a stored object, an error line) may be longer.
inline constexpr size_t kShownBytes = 256;
inline constexpr size_t kShownLineBytes = 4096;

// Text from outside (an APN, a file's bytes, a router's names) made safe to
// print on one line: control characters (C1 included), DEL and backslashes as
// \n, \r, \t, \\ or \xNN, and each byte that is not part of valid UTF-8 as
// \xNN. A text over MaxBytes shows its first MaxBytes (cut where a character
// begins), then "… (N bytes)".
std::string printable(const std::string &text, size_t maxBytes = kShownBytes);

// Whether Text is valid UTF-8 (no overlong forms, surrogates or code points
// past U+10FFFF); when not, BadOffset is where the first bad byte is.
bool isValidUtf8(const std::string &text, size_t *badOffset = nullptr);

// A table of aligned columns for the terminal; each cell's text is made
// printable when the row is added.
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

} // namespace qx::cli
