// The calling thread's real name.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

#include "quorvexPlatformThread.h"

namespace {

TEST(ThreadGetName, GivesTheCallingThreadsName)
{
    std::string seen;
    int result = -1;
    // The name is set and read inside a worker, so the test runner's own thread keeps its name.
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "qx-worker");
        char name[QX_THREAD_NAME_SIZE] = {};
        result = QX_ThreadGetName(name, sizeof(name));
        seen = name;
    });
    // Joining first makes the worker's writes to seen and result visible here.
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, "qx-worker");

    // The longest name the kernel keeps: 15 characters.
    std::thread longName([&] {
        // With the terminator this name takes 16 bytes.
        pthread_setname_np(pthread_self(), "qx-fifteen-char");
        char name[QX_THREAD_NAME_SIZE] = {};
        result = QX_ThreadGetName(name, sizeof(name));
        seen = name;
    });
    longName.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(seen, "qx-fifteen-char");
}

TEST(ThreadGetName, FailsWithoutARoomyBuffer)
{
    char small[4] = {'x', 'x', 'x', 'x'};
    // The call must report failure for a buffer of 4 bytes, for a null one and for size 0, rather
    // than give a shortened name.
    EXPECT_NE(QX_ThreadGetName(small, sizeof(small)), 0);
    EXPECT_NE(QX_ThreadGetName(nullptr, QX_THREAD_NAME_SIZE), 0);
    EXPECT_NE(QX_ThreadGetName(small, 0), 0);
}

} // namespace
