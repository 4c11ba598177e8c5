// The state file on disk: read whole (a regular file of bounded size), written
// atomically (qx::posix::replaceFile), and a stamp to notice when another
// process replaced it.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace qx::sim {

struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp &other) const;
    bool operator!=(const FileStamp &other) const
    {
        return !(*this == other);
    }
};

FileStamp stampOf(const std::string &path);

// False with "PATH: reason" on failure. Missing is set when the file does not exist.
bool readWholeFile(const std::string &path, std::string &text, bool &missing, std::string &error);
bool writeFileAtomically(const std::string &path, const std::string &text, std::string &error);

} // namespace qx::sim
