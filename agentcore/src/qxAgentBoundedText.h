// Text written into a caller's fixed buffer, up to a number of bytes, that
// remembers whether anything had to be left out. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstring>

namespace qx::agent {

class BoundedText {
  public:
    // Storage holds maxBytes and a terminator.
    BoundedText(char *storage, size_t maxBytes) : data_(storage), maxBytes_(maxBytes) {}

    // Appends the piece whole or not at all, so that an escape sequence is
    // never cut in two.
    void append(const char *piece, size_t length)
    {
        if (truncated_ || length > maxBytes_ - size_) {
            truncated_ = true;
            return;
        }
        copyBytes(data_ + size_, piece, length);
        size_ += length;
    }
    void append(char byte)
    {
        append(&byte, 1);
    }

    // Appends bytes that are each a piece of their own: as many as fit.
    void appendBytes(const char *bytes, size_t length)
    {
        if (truncated_) {
            return;
        }
        if (length > maxBytes_ - size_) {
            length = maxBytes_ - size_;
            truncated_ = true;
        }
        copyBytes(data_ + size_, bytes, length);
        size_ += length;
    }
    void appendRepeated(char byte, size_t count)
    {
        if (truncated_) {
            return;
        }
        if (count > maxBytes_ - size_) {
            count = maxBytes_ - size_;
            truncated_ = true;
        }
        memset(data_ + size_, byte, count);
        size_ += count;
    }

    // Records that a piece was left out without building it (a conversion
    // whose width alone would not fit).
    void markTruncated()
    {
        truncated_ = true;
    }
    bool fits(size_t length) const
    {
        return !truncated_ && length <= maxBytes_ - size_;
    }

    // Writing in place: the free bytes, then how many of them were used.
    char *tail()
    {
        return data_ + size_;
    }
    size_t room() const
    {
        return truncated_ ? 0 : maxBytes_ - size_;
    }
    void commit(size_t length)
    {
        size_ += length;
    }

    size_t maxBytes() const
    {
        return maxBytes_;
    }
    size_t size() const
    {
        return size_;
    }
    bool truncated() const
    {
        return truncated_;
    }
    // The text so far, terminated.
    const char *terminated()
    {
        data_[size_] = '\0';
        return data_;
    }

  private:
    // Most pieces are a few bytes, for which a call costs more than the copy.
    static void copyBytes(char *to, const char *from, size_t length)
    {
        if (length > 16) {
            memcpy(to, from, length);
            return;
        }
        for (size_t i = 0; i < length; ++i) {
            to[i] = from[i];
        }
    }

    char *data_;
    size_t maxBytes_;
    size_t size_ = 0;
    bool truncated_ = false;
};

} // namespace qx::agent
