// File services: results are 0, a byte count or a negative errno; reads of
// command lines handed to their recorder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "logCapture.h"
#include "quorvexAgentProcScan.h"
#include "quorvexPlatformIo.h"

#define QX_LOG_MODULE_ID 62
#include "quorvexLogTemplate.h"

namespace {

// Files, a directory and a pipe are passed through QX_Open, QX_Read and QX_Close to check their
// return values against what the system reports. TempFile supplies a file with known contents and
// removes it when the test ends, and kUntouched marks a handle so that a failed open can be seen
// to leave it alone. The interruption test also changes the process's SIGUSR1 handling for its
// duration.
constexpr QX_FILE kUntouched = 12345;

class TempFile {
  public:
    explicit TempFile(const std::string &contents)
    {
        char name[] = "/tmp/qxagentcore-io-XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
        close(fd);
        path_ = name;
    }
    ~TempFile()
    {
        unlink(path_.c_str());
    }
    const char *path() const
    {
        return path_.c_str();
    }

  private:
    std::string path_;
};

TEST(FileIo, OpensReadsAndClosesAFileWithCloseOnExec)
{
    TempFile file("1\n");
    QX_FILE fd = QX_INVALID_FILE;
    ASSERT_EQ(QX_Open(&fd, file.path(), O_RDONLY, 0666), 0);
    ASSERT_GE(fd, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "commands run by the agent must not inherit it";

    char buf[8] = {};
    EXPECT_EQ(QX_Read(fd, buf, 1), 1);
    EXPECT_EQ(buf[0], '1');
    EXPECT_EQ(QX_Read(fd, buf, sizeof(buf)), 1);
    EXPECT_EQ(QX_Read(fd, buf, sizeof(buf)), 0) << "end of file";
    EXPECT_EQ(QX_Close(fd), 0);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "descriptor released";
}

TEST(FileIo, FailuresAreNegativeErrnoAndLeaveTheHandleAlone)
{
    struct OpenCase {
        const char *path;
        int flags;
        QX_ERR_T result;
    };
    const OpenCase cases[] = {
        {"/qx-no-such-dir/cmdline", O_RDONLY, -ENOENT},
        {"/proc/self/cmdline/x", O_RDONLY, -ENOTDIR},
        {"/proc", O_WRONLY, -EISDIR},
        {nullptr, O_RDONLY, -EINVAL},
    };
    for (const OpenCase &c : cases) {
        QX_FILE fd = kUntouched;
        EXPECT_EQ(QX_Open(&fd, c.path, c.flags, 0666), c.result) << (c.path ? c.path : "(null)");
        EXPECT_EQ(fd, kUntouched) << "set only on success";
    }
    EXPECT_EQ(QX_Open(nullptr, "/proc/self/cmdline", O_RDONLY, 0666), -EINVAL);
}

TEST(FileIo, ReadAndCloseFailuresAreNegativeErrno)
{
    char buf[8];
    EXPECT_EQ(QX_Read(QX_INVALID_FILE, buf, sizeof(buf)), -EBADF);
    EXPECT_EQ(QX_Close(QX_INVALID_FILE), -EBADF);

    QX_FILE dir = QX_INVALID_FILE;
    // A directory may be opened for reading; it is the read that fails.
    ASSERT_EQ(QX_Open(&dir, "/proc", O_RDONLY, 0666), 0);
    EXPECT_EQ(QX_Read(dir, buf, sizeof(buf)), -EISDIR);
    EXPECT_EQ(QX_Close(dir), 0);
    // Depends on no other thread opening a file in between, since the system could hand out the
    // same number again.
    EXPECT_EQ(QX_Close(dir), -EBADF) << "already closed";
}

void noteSignal(int) {}

// A read interrupted by a signal (a handler without SA_RESTART) is retried
// rather than reported as -EINTR.
TEST(FileIo, ReadIsRetriedWhenInterrupted)
{
    struct sigaction handler = {};
    struct sigaction previous = {};
    handler.sa_handler = noteSignal;
    sigemptyset(&handler.sa_mask);
    handler.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &handler, &previous), 0);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pthread_t reader = pthread_self();
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(reader, SIGUSR1);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(write(fds[1], "x", 1), 1);
    });
    char buf[4];
    EXPECT_EQ(QX_Read(fds[0], buf, sizeof(buf)), 1);
    writer.join();
    close(fds[0]);
    close(fds[1]);
    sigaction(SIGUSR1, &previous, nullptr);
}

} // namespace

namespace {

// Command-line reads as the recorder hands them on.
struct RecordedRead {
    pid_t pid;
    QX_LEN_ERR_T result;
    std::string bytes;
    size_t asked;
    bool operator==(const RecordedRead &other) const
    {
        return pid == other.pid && result == other.result && bytes == other.bytes && asked == other.asked;
    }
};

void PrintTo(const RecordedRead &read, std::ostream *out)
{
    *out << "{pid " << read.pid << ", result " << read.result << ", \"" << read.bytes << "\", asked " << read.asked
         << "}";
}

class CmdLineRecording : public ::testing::Test {
  protected:
    void SetUp() override
    {
        QX_AgentCmdLineSetRecorder(
            [](void *user, const QX_AGENT_CMDLINE_READ *read) {
                std::string bytes = read->Result > 0 ? std::string(read->Bytes, static_cast<size_t>(read->Result)) : "";
                static_cast<std::vector<RecordedRead> *>(user)->push_back(
                    {read->Pid, read->Result, bytes, read->Asked});
            },
            &recorded_);
    }
    void TearDown() override
    {
        QX_AgentCmdLineSetRecorder(nullptr, nullptr);
    }

    // Opens path, reads once asking for asked bytes, closes; the bytes read.
    static std::string readOnce(const std::string &path, size_t asked)
    {
        QX_FILE fd = QX_INVALID_FILE;
        EXPECT_EQ(QX_Open(&fd, path.c_str(), O_RDONLY, 0666), 0) << path;
        std::vector<char> buf(asked);
        QX_LEN_ERR_T got = QX_Read(fd, buf.data(), buf.size());
        EXPECT_GE(got, 0) << path;
        EXPECT_EQ(QX_Close(fd), 0);
        return std::string(buf.data(), got > 0 ? static_cast<size_t>(got) : 0);
    }

    std::vector<RecordedRead> recorded_;
    const pid_t self_ = getpid();
    const std::string ownCmdLinePath_ = "/proc/" + std::to_string(self_) + "/cmdline";
};

std::string wholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A read shorter than asked holds the whole command line; one that fills the
// buffer may be cut: the reader's own count tells the two apart.
TEST_F(CmdLineRecording, ReportsEachReadWithItsPidBytesAndTheCountAsked)
{
    const std::string whole = wholeFile(ownCmdLinePath_);
    ASSERT_GT(whole.size(), 4u);
    const size_t roomy = whole.size() + 16;
    const size_t exact = whole.size();
    const size_t cut = whole.size() - 3;

    EXPECT_EQ(readOnce(ownCmdLinePath_, roomy), whole);
    EXPECT_EQ(readOnce(ownCmdLinePath_, exact), whole);
    EXPECT_EQ(readOnce(ownCmdLinePath_, cut), whole.substr(0, cut));

    const auto result = [](size_t bytes) { return static_cast<QX_LEN_ERR_T>(bytes); };
    const std::vector<RecordedRead> expected = {
        {self_, result(whole.size()), whole, roomy},
        {self_, result(exact), whole, exact},
        {self_, result(cut), whole.substr(0, cut), cut},
    };
    EXPECT_EQ(recorded_, expected);
}

// Only /proc/<pid>/cmdline files opened through QX_Open while a recorder is
// set are watched; every other read is left alone.
TEST_F(CmdLineRecording, LeavesOtherFilesAlone)
{
    TempFile file("1\n");
    const std::string pid = std::to_string(self_);
    for (const std::string &path : {std::string(file.path()), std::string("/proc/self/cmdline"),
                                    "/proc/" + pid + "/stat", "/proc/" + pid + "/cmdline/"}) {
        QX_FILE fd = QX_INVALID_FILE;
        if (QX_Open(&fd, path.c_str(), O_RDONLY, 0666) == 0) {
            char buf[64];
            (void)QX_Read(fd, buf, sizeof(buf));
            EXPECT_EQ(QX_Close(fd), 0);
        }
    }
    EXPECT_TRUE(recorded_.empty()) << recorded_.size() << " reads recorded";

    // Opened before the recorder was set: not watched.
    QX_FILE early = QX_INVALID_FILE;
    QX_AgentCmdLineSetRecorder(nullptr, nullptr);
    ASSERT_EQ(QX_Open(&early, ownCmdLinePath_.c_str(), O_RDONLY, 0666), 0);
    SetUp();
    char buf[16];
    EXPECT_GT(QX_Read(early, buf, sizeof(buf)), 0);
    EXPECT_EQ(QX_Close(early), 0);
    EXPECT_TRUE(recorded_.empty()) << "a file opened with no recorder set was reported";

    // Removed: later reads are not handed on.
    QX_FILE late = QX_INVALID_FILE;
    ASSERT_EQ(QX_Open(&late, ownCmdLinePath_.c_str(), O_RDONLY, 0666), 0);
    QX_AgentCmdLineSetRecorder(nullptr, nullptr);
    EXPECT_GT(QX_Read(late, buf, sizeof(buf)), 0);
    EXPECT_EQ(QX_Close(late), 0);
    EXPECT_TRUE(recorded_.empty()) << "read recorded after the recorder was removed";
}

// A descriptor closed behind the file service's back comes back for the next
// open: reads of the new file are not taken for the command line's.
TEST_F(CmdLineRecording, ForgetsADescriptorReusedForAnotherFile)
{
    QX_FILE watched = QX_INVALID_FILE;
    ASSERT_EQ(QX_Open(&watched, ownCmdLinePath_.c_str(), O_RDONLY, 0666), 0);
    ASSERT_EQ(close(watched), 0);
    TempFile file("not a command line");
    QX_FILE other = QX_INVALID_FILE;
    ASSERT_EQ(QX_Open(&other, file.path(), O_RDONLY, 0666), 0);
    ASSERT_EQ(other, watched) << "the lowest free descriptor was expected back";
    char buf[64];
    EXPECT_GT(QX_Read(other, buf, sizeof(buf)), 0);
    EXPECT_EQ(QX_Close(other), 0);
    EXPECT_TRUE(recorded_.empty()) << "the other file's read was reported as a command line";
}

// A tool shows a command line as the log shows a message argument: the
// escaping offered to it is the log's own, byte for byte.
TEST(LogEscapeArgument, EscapesAsTheLogDoes)
{
    const std::string cases[] = {
        "plain /usr/bin/ECM_DEMO -s 300 ",
        std::string("nul\0inside", 10),
        "line\nbreak\r\ttab\\back",
        "\x1b[31mred\x1b[0m\x7f",
        "utf-8 \xc3\xa9 \xe2\x82\xac, C1 \xc2\x85, cut \xe2\x82, invalid \xff\xc0\xaf",
    };
    for (const std::string &text : cases) {
        LogCapture capture;
        QX_LOG_NOTICE("[%s]\n", text.c_str());
        std::vector<std::string> lines = capture.texts();
        ASSERT_EQ(lines.size(), 1u);
        const std::string &line = lines[0];
        const size_t open = line.find("] [");
        ASSERT_NE(open, std::string::npos) << line;
        // The log's %s stops at a NUL: escape the same bytes.
        const size_t length = strnlen(text.c_str(), text.size());
        const std::string logged = line.substr(open + 3, line.size() - open - 3 - 2); // less "]\n"

        std::vector<char> out(QX_AGENT_LOG_ESCAPED_BYTES(length));
        size_t written = QX_AgentLogEscapeArgument(out.data(), out.size(), text.data(), length);
        ASSERT_LT(written, out.size()) << text;
        EXPECT_EQ(std::string(out.data(), written), logged) << text;
        EXPECT_EQ(out[written], '\0');
    }
}

TEST(LogEscapeArgument, TooSmallABufferIsSaidAndLeftEmpty)
{
    const char text[] = "a\nb"; // escaped: 4 bytes
    char out[5] = "xxxx";
    EXPECT_EQ(QX_AgentLogEscapeArgument(out, sizeof(out), text, 3), 4u);
    EXPECT_STREQ(out, "a\\nb");
    char small[4] = "xxx";
    EXPECT_GE(QX_AgentLogEscapeArgument(small, sizeof(small), text, 3), sizeof(small));
    EXPECT_STREQ(small, "");
    char worst[QX_AGENT_LOG_ESCAPED_BYTES(2)];
    EXPECT_EQ(QX_AgentLogEscapeArgument(worst, sizeof(worst), "\x01\xff", 2), 8u);
    EXPECT_STREQ(worst, "\\x01\\xff");
}

} // namespace
