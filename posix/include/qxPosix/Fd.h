// Owns one file descriptor and closes it when it goes.
#pragma once

#include <unistd.h>

#include <cerrno>

namespace qx::posix {

class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd &&other) noexcept : fd_(other.release()) {}
    Fd &operator=(Fd &&other) noexcept
    {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    ~Fd()
    {
        reset();
    }

    int get() const noexcept
    {
        return fd_;
    }
    bool valid() const noexcept
    {
        return fd_ >= 0;
    }
    int release() noexcept
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Not retried on EINTR: Linux has released the descriptor by then.
    void reset(int fd = -1) noexcept
    {
        if (fd_ >= 0) {
            (void)::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now and says how: 0 or the errno of close(), whose failure can
    // be the first news of a failed write.
    int close() noexcept
    {
        int fd = release();
        return fd < 0 || ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

  private:
    int fd_ = -1;
};

} // namespace qx::posix
