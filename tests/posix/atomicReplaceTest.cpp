// The atomic replace: its results, a crash at each step between the temporary
// file and the directory sync, and the next writer's cleanup of what a crash
// left.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "childProcess.h"
#include "killPoints.h"
#include "qxPosix/AtomicReplace.h"
#include "qxPosix/Directory.h"
#include "qxPosix/Fd.h"
#include "scratchDir.h"

namespace qx::posix::test {
namespace {

// Runs replaceFile, makeDirectory and parentOf, the first two on real files in a fresh ScratchDir,
// and checks results, contents, modes and directory listings. A crash is played by a forked child
// that arms a kill point and then replaces the file; the parent looks at what is left and replaces
// the file again, as the next writer would. Leftover temporary files show up only in the listing,
// which is why the replace tests look at the directory as well as at the target file.
std::string readText(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted because readdir promises no order and the callers compare whole lists. A directory that
// cannot be opened gives an empty list.
std::vector<std::string> entriesOf(const std::string &dir)
{
    std::vector<std::string> names;
    DIR *directory = opendir(dir.c_str());
    if (directory != nullptr) {
        while (const dirent *entry = readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. If stat
// fails, the test is marked failed and the zeroed struct gives mode 0.
mode_t modeOf(const std::string &path)
{
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Runs Replace in a child that dies at kill point N; true when it died there.
bool diesAt(int n, const std::string &path, const std::string &content)
{
    pid_t child = fork();
    if (child == 0) {
        // Armed after the fork, so the count lives in the child alone and the parent's later
        // replaceFile runs to its end.
        killAtCall(n);
        qx::posix::Status status = qx::posix::replaceFile(path, content, 0644);
        // Reached only if the kill point did not fire. Both codes are nonzero, so the parent can
        // tell this from a death at the kill point, and _exit keeps the child from running the
        // test program's exit handlers.
        _exit(status.ok() ? 3 : 4);
    }
    int status = 0;
    // Only a normal exit with status 0 counts as dying at the kill point; 3, 4 or death by a
    // signal gives false.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ReplaceFile, WritesTheContentWithTheModeAskedFor)
{
    // The old file gets the same default mode in both rounds, so it differs from at least one of
    // these two, and a replace that merely kept the old mode would fail.
    for (mode_t mode : {mode_t{0600}, mode_t{0644}}) {
        ScratchDir dir;
        std::string path = dir / "state.json";
        writeText(path, "old content, longer than the new");
        qx::posix::Status status = qx::posix::replaceFile(path, "new", mode);
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(readText(path), "new");
        EXPECT_EQ(modeOf(path), mode);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"state.json"});
    }
}

TEST(ReplaceFile, FailsWithThePathAndLeavesNothingBehind)
{
    ScratchDir dir;
    // A file cannot be renamed over a directory, so this target fails only at the rename, when the
    // new content is already written and the temporary file has to be removed again.
    ASSERT_EQ(mkdir((dir / "taken").c_str(), 0700), 0);
    struct Case {
        std::string path;
        int error;
        const char *step;
    } cases[] = {
        {dir / "no-such-dir/state.json", ENOENT, qx::posix::kCreateTemporaryStep},
        {dir / "taken", EISDIR, qx::posix::kRenameStep},
    };
    for (const Case &row : cases) {
        qx::posix::Status status = qx::posix::replaceFile(row.path, "text", 0644);
        EXPECT_EQ(status.error, row.error) << status.message;
        EXPECT_EQ(status.message, row.path + ": " + row.step + ": " + std::strerror(row.error));
    }
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"taken"});
}

// Kill points, in the order the replace passes them: 1 the temporary file's
// fsync (written, not synced), 2 the rename, 3 the directory's fsync
// (renamed). The file is whole, old or new, at each; the next writer leaves
// only the file.
TEST(ReplaceFile, ACrashAtAnyStepLeavesAWholeFileAndTheNextWriterCleansUp)
{
    struct KillPoint {
        int call;
        const char *contentAfter;
        bool leavesTemporary;
    } points[] = {{1, "old", true}, {2, "old", true}, {3, "new", false}};
    for (const KillPoint &point : points) {
        SCOPED_TRACE(point.call);
        ScratchDir dir;
        std::string path = dir / "router.json";
        writeText(path, "old");
        ASSERT_TRUE(diesAt(point.call, path, "new")) << "the child did not reach the kill point";
        EXPECT_EQ(readText(path), point.contentAfter);
        // Before the rename the temporary file has its own entry beside router.json, which makes
        // 2; the rename turns that entry into router.json, which leaves 1.
        EXPECT_EQ(entriesOf(dir.path()).size(), point.leavesTemporary ? 2u : 1u);

        qx::posix::Status status = qx::posix::replaceFile(path, "next", 0644);
        ASSERT_TRUE(status.ok()) << status.message;
        EXPECT_EQ(readText(path), "next");
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"router.json"});
    }
}

// Dead writers' files go, another name's in the directory too: not one whose
// writer runs, not one whose lock is held (a writer whose pid we cannot see),
// not a file of another shape.
TEST(ReplaceFile, KeepsTemporaryFilesThatAreNotStale)
{
    ScratchDir dir;
    std::string path = dir / "router.json";
    std::string prefix = qx::posix::temporaryPrefix(path);
    std::string gone = std::to_string(qx::test::goneProcessId());
    std::string stale = prefix + gone + ".AAAAAA";
    std::string locked = prefix + gone + ".BBBBBB";
    std::string running = prefix + std::to_string(getpid()) + ".CCCCCC";
    std::string otherName = qx::posix::temporaryPrefix(dir / "other.json") + gone + ".DDDDDD";
    // Built by hand instead of from temporaryPrefix, and without the dot and six letters that end
    // the other four names. It carries a dead writer's pid too, so only its shape can save it.
    std::string notOurs = path + ".tmp." + gone;
    for (const std::string &file : {stale, locked, running, otherName, notOurs}) {
        writeText(file, "partial");
    }
    // An flock belongs to the open file, so this one conflicts with any other open of the same
    // file, even within this process. It must be held while replaceFile runs, since the pid in the
    // name is dead and nothing else protects the file.
    qx::posix::Fd lock(open(locked.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(flock(lock.get(), LOCK_EX), 0);

    ASSERT_TRUE(qx::posix::replaceFile(path, "{}", 0644).ok());
    std::vector<std::string> left = entriesOf(dir.path());
    // The listing holds bare names, so the directory and its slash are cut off first: 21
    // characters for a ScratchDir path, leaving for example router.json.
    auto has = [&](const std::string &file) {
        return std::find(left.begin(), left.end(), file.substr(dir.path().size() + 1)) != left.end();
    };
    EXPECT_FALSE(has(stale));
    EXPECT_TRUE(has(locked));
    EXPECT_TRUE(has(running));
    EXPECT_FALSE(has(otherName));
    EXPECT_TRUE(has(notOurs));
    EXPECT_TRUE(has(path));
}

TEST(MakeDirectory, CreatesWithTheModeAndAcceptsAnExistingOne)
{
    ScratchDir dir;
    std::string path = dir / "state";
    // The umask is process-wide and would clear bits of the mode asked for, so it is set to 0 for
    // the two calls and put back before any check.
    mode_t mask = umask(0);
    qx::posix::Status first = qx::posix::makeDirectory(path, 0700);
    qx::posix::Status again = qx::posix::makeDirectory(path, 0755);
    umask(mask);
    EXPECT_TRUE(first.ok()) << first.message;
    EXPECT_TRUE(again.ok()) << again.message;
    // The second call asked for 0755 and succeeded, yet the mode is still 0700: an existing
    // directory is accepted as it is.
    EXPECT_EQ(modeOf(path), 0700u);

    // Only the last component is created; a missing parent is an error.
    std::string orphan = dir / "missing/state";
    qx::posix::Status status = qx::posix::makeDirectory(orphan, 0700);
    EXPECT_EQ(status.error, ENOENT);
    EXPECT_EQ(status.message, orphan + ": cannot create: " + std::strerror(ENOENT));
}

TEST(ParentOf, NamesTheDirectoryThatHoldsAPath)
{
    // A bare name has the parent ".", and a file directly under the root keeps "/" rather than an
    // empty string.
    const std::pair<const char *, const char *> cases[] = {
        {"state.json", "."}, {"/state.json", "/"}, {"/var/lib/qx/state.json", "/var/lib/qx"}, {"a/b", "a"}};
    for (const auto &[path, parent] : cases) {
        EXPECT_EQ(qx::posix::parentOf(path), parent) << path;
    }
}

} // namespace
} // namespace qx::posix::test
