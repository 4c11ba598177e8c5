// Runs the qxlte binary as a separate process, the way a user does, in a
// state directory of its own.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

namespace qx::cli::test {

struct Outcome {
    int status = -1; // exit status, or 128 + the signal that ended it
    std::string out;
    std::string err;
};

// Prints the command line and both outputs, for a failing expectation.
std::string describe(const std::vector<std::string> &args, const Outcome &outcome);

// A fresh directory under /tmp, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const
    {
        return path_;
    }

  private:
    std::string path_;
};

// Every file below Dir by its path relative to it, with its bytes.
// Lock files (*.lock) hold no state, only a holder's pid while held, and
// are left out.
std::map<std::string, std::string> snapshot(const std::string &dir);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &content);

// qxlte with its own state directory (QXLTE_STATE_DIR) and a plain
// environment: no colour variables, no XDG directories.
class Qxlte {
  public:
    Qxlte();
    const std::string &stateDir() const
    {
        return state_.path();
    }
    std::string interfaceFile(const std::string &encodedName) const;

    // Runs to the end with Input on standard input.
    Outcome run(const std::vector<std::string> &args, const std::string &input = {},
                const std::map<std::string, std::string> &extraEnv = {}) const;

    // Starts in the background, its standard output readable line by line.
    struct Background {
        pid_t pid = -1;
        int outFd = -1;
        std::string out; // read so far
    };
    Background start(const std::vector<std::string> &args) const;
    // Reads until the output holds Text or the process closes it; false then.
    static bool waitForOutput(Background &process, const std::string &text);
    // Reads the rest and reaps the process.
    static Outcome finish(Background &process);

  private:
    std::vector<std::string> environment(const std::map<std::string, std::string> &extraEnv) const;
    TempDir state_;
};

} // namespace qx::cli::test
