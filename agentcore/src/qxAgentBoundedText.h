// Text that grows up to a fixed number of bytes and remembers whether
// anything had to be left out.
#pragma once

#include <cstddef>
#include <string>

namespace qxagent {

class BoundedText {
  public:
    explicit BoundedText(size_t MaxBytes) : maxBytes_(MaxBytes) {}

    // Appends the piece whole or not at all, so that an escape sequence or a
    // number is never cut in two.
    void Append(const char *Piece, size_t Length)
    {
        if (truncated_ || Length > maxBytes_ - text_.size()) {
            truncated_ = true;
            return;
        }
        text_.append(Piece, Length);
    }
    void Append(const std::string &Piece)
    {
        Append(Piece.data(), Piece.size());
    }
    void Append(char Byte)
    {
        Append(&Byte, 1);
    }

    // Records that a piece was left out without building it (a conversion
    // whose width alone would not fit).
    void MarkTruncated()
    {
        truncated_ = true;
    }
    bool Fits(size_t Length) const
    {
        return !truncated_ && Length <= maxBytes_ - text_.size();
    }

    const std::string &Text() const
    {
        return text_;
    }
    std::string &&Take()
    {
        return std::move(text_);
    }
    bool Truncated() const
    {
        return truncated_;
    }

  private:
    size_t maxBytes_;
    std::string text_;
    bool truncated_ = false;
};

} // namespace qxagent
