// Bounded reads of a whole file: what is refused, and that a FIFO is refused
// without waiting for a writer.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "qxPosix/RegularFile.h"
#include "scratchDir.h"

namespace qx::posix::test {
namespace {

// A child that blocks is ended by this alarm and fails the test.
constexpr unsigned kChildAlarmSeconds = 20;

void writeText(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct ReadCase {
    const char *name;
    size_t fileSize;
    size_t limit;
    int error;
    const char *message; // the message after "<path>: "
};

const ReadCase kReadCases[] = {
    {"Empty", 0, 0, 0, ""},
    {"UpToTheLimit", 100, 100, 0, ""},
    {"OneByteOverTheLimit", 101, 100, EFBIG, "larger than 100 bytes"},
};

class BoundedRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BoundedRead, ReadsOrRefusesBySize)
{
    const ReadCase &row = GetParam();
    ScratchDir dir;
    std::string path = dir / "file";
    std::string content(row.fileSize, 'x');
    writeText(path, content);
    std::string text = "stale";
    qx::posix::Status status = qx::posix::readRegularFile(path, row.limit, text);
    EXPECT_EQ(status.error, row.error) << status.message;
    if (row.error == 0) {
        EXPECT_EQ(text, content);
        EXPECT_EQ(status.message, "");
    } else {
        EXPECT_EQ(status.message, path + ": " + row.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoundedRead, ::testing::ValuesIn(kReadCases),
                         [](const auto &testInfo) { return std::string(testInfo.param.name); });

TEST(BoundedReadOf, AMissingFileSaysEnoent)
{
    ScratchDir dir;
    std::string text;
    qx::posix::Status status = qx::posix::readRegularFile(dir / "missing", 10, text);
    EXPECT_EQ(status.error, ENOENT);
    EXPECT_EQ(status.message, dir / "missing" + ": cannot open: " + std::strerror(ENOENT));
}

// A file whose size says 0 and whose reads go on: the limit holds while read.
TEST(BoundedReadOf, AFileThatGrowsPastTheLimitWhileRead)
{
    std::string text;
    qx::posix::Status status = qx::posix::readRegularFile("/proc/self/status", 16, text);
    EXPECT_EQ(status.error, EFBIG) << status.message;
}

TEST(BoundedReadOf, ADeviceOrDirectoryIsRefused)
{
    ScratchDir dir;
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/null", "/dev/null: not a regular file"},
        {dir.path(), dir.path() + ": cannot read: " + std::strerror(EISDIR)},
    };
    for (const auto &[path, message] : cases) {
        std::string text;
        qx::posix::Status status = qx::posix::readRegularFile(path, 10, text);
        EXPECT_EQ(status.message, message);
    }
}

// Opening a FIFO for reading waits for a writer unless it is non-blocking: the
// read runs in a child that the alarm ends if it ever blocks.
TEST(BoundedReadOf, AFifoIsRefusedWithoutBlocking)
{
    ScratchDir dir;
    std::string path = dir / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(kChildAlarmSeconds);
        std::string text;
        qx::posix::Status status = qx::posix::readRegularFile(path, 10, text);
        _exit(status.error == EINVAL ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the read blocked until the alarm (signal " << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the FIFO was not refused as not regular";
}

} // namespace
} // namespace qx::posix::test
