// Text written into a caller's fixed buffer, up to a number of bytes, that
// remembers whether anything had to be left out. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstring>

namespace qx::agent {

class BoundedText {
  public:
    // Storage holds MaxBytes and a terminator.
    BoundedText(char *Storage, size_t MaxBytes) : data_(Storage), maxBytes_(MaxBytes) {}

    // Appends the piece whole or not at all, so that an escape sequence is
    // never cut in two.
    void Append(const char *Piece, size_t Length)
    {
        if (truncated_ || Length > maxBytes_ - size_) {
            truncated_ = true;
            return;
        }
        CopyBytes(data_ + size_, Piece, Length);
        size_ += Length;
    }
    void Append(char Byte)
    {
        Append(&Byte, 1);
    }

    // Appends bytes that are each a piece of their own: as many as fit.
    void AppendBytes(const char *Bytes, size_t Length)
    {
        if (truncated_) {
            return;
        }
        if (Length > maxBytes_ - size_) {
            Length = maxBytes_ - size_;
            truncated_ = true;
        }
        CopyBytes(data_ + size_, Bytes, Length);
        size_ += Length;
    }
    void AppendRepeated(char Byte, size_t Count)
    {
        if (truncated_) {
            return;
        }
        if (Count > maxBytes_ - size_) {
            Count = maxBytes_ - size_;
            truncated_ = true;
        }
        memset(data_ + size_, Byte, Count);
        size_ += Count;
    }

    // Records that a piece was left out without building it (a conversion
    // whose width alone would not fit).
    void MarkTruncated()
    {
        truncated_ = true;
    }
    bool Fits(size_t Length) const
    {
        return !truncated_ && Length <= maxBytes_ - size_;
    }

    // Writing in place: the free bytes, then how many of them were used.
    char *Tail()
    {
        return data_ + size_;
    }
    size_t Room() const
    {
        return truncated_ ? 0 : maxBytes_ - size_;
    }
    void Commit(size_t Length)
    {
        size_ += Length;
    }

    size_t MaxBytes() const
    {
        return maxBytes_;
    }
    size_t Size() const
    {
        return size_;
    }
    bool Truncated() const
    {
        return truncated_;
    }
    // The text so far, terminated.
    const char *Terminated()
    {
        data_[size_] = '\0';
        return data_;
    }

  private:
    // Most pieces are a few bytes, for which a call costs more than the copy.
    static void CopyBytes(char *To, const char *From, size_t Length)
    {
        if (Length > 16) {
            memcpy(To, From, Length);
            return;
        }
        for (size_t i = 0; i < Length; ++i) {
            To[i] = From[i];
        }
    }

    char *data_;
    size_t maxBytes_;
    size_t size_ = 0;
    bool truncated_ = false;
};

} // namespace qx::agent
