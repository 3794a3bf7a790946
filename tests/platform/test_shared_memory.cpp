#include "platform/console_control.h"
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kivo;

namespace {

class SharedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override { name_ = "/kivo-test-shm-" + std::to_string(getpid()); }
    void TearDown() override {
        shared_memory_close(&a_);
        shared_memory_close(&b_);
        shm_unlink(name_.c_str());
    }
    std::string name_;
    SharedMemory a_, b_;
};

}  // namespace

TEST_F(SharedMemoryTest, CreatorAndOpenerShareOnePrivateBlock) {
    ASSERT_TRUE(shared_memory_open(name_, 100, &a_).ok());
    EXPECT_TRUE(a_.created);
    ASSERT_TRUE(shared_memory_open(name_, 100, &b_, false).ok());
    EXPECT_FALSE(b_.created);
    static_cast<char*>(a_.view)[99] = 'k';
    EXPECT_EQ(static_cast<char*>(b_.view)[99], 'k');
    const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());

    shared_memory_close(&b_);
    SharedMemoryResult r = shared_memory_open(name_, 64, &b_);
    EXPECT_EQ(r.status, SharedMemoryStatus::WrongSize);
    EXPECT_EQ(r.found, 100u);
    EXPECT_EQ(b_.view, nullptr);
    EXPECT_TRUE(shared_memory_unlink(name_.c_str()));
    r = shared_memory_open(name_, 100, &b_, false);
    EXPECT_EQ(r.status, SharedMemoryStatus::Error);
    EXPECT_EQ(r.code, ENOENT);
    // The creator's mapping outlives the name.
    EXPECT_EQ(static_cast<char*>(a_.view)[99], 'k');
}

TEST_F(SharedMemoryTest, EmptyBlocksAndBadNames) {
    // Caught between another creator's create and its resize: only a creator sizes it.
    const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(shared_memory_open(name_, 32, &a_, false).status, SharedMemoryStatus::WrongSize);
    ASSERT_TRUE(shared_memory_open(name_, 32, &a_).ok());
    struct stat st {};
    ASSERT_EQ(fstat(fd, &st), 0);
    close(fd);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_mode & 0777, 0600u);   // ours, but opened up: closed again
    for (const char* bad : {"", "/", "noslash", "/a/b"})
        EXPECT_EQ(shared_memory_open(bad, 32, &b_).status, SharedMemoryStatus::BadName) << bad;
    EXPECT_EQ(shared_memory_open("/" + std::string(300, 'x'), 32, &b_).status, SharedMemoryStatus::BadName);
}

namespace {

std::atomic<int> interrupts{0};
bool count_interrupt(ConsoleControl event) {
    if (event != ConsoleControl::Interrupt) return false;
    interrupts.fetch_add(1);
    return true;
}

}  // namespace

// A handled Ctrl+C is delivered to the handler on its own thread and the
// process goes on.
TEST(ConsoleControlTest, HandledInterruptKeepsTheProcess) {
    ASSERT_TRUE(console_control_add_handler(count_interrupt));
    ASSERT_TRUE(console_control_add_handler(count_interrupt));
    kill(getpid(), SIGINT);
    for (int i = 0; i < 5000 && interrupts.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(interrupts.load(), 1);
}

// With a thread that lets the signals through (a program whose children must
// not start with them blocked), each one still reaches the handler: the
// watcher never waits on a signal that went to the other road.
TEST(ConsoleControlTest, EverySignalArrivesWhileAThreadLetsThemThrough) {
    ASSERT_TRUE(console_control_add_handler(count_interrupt));
    console_control_allow_in_this_thread();
    for (int n = 0; n < 300; ++n) {
        const int before = interrupts.load();
        kill(getpid(), SIGINT);
        for (int i = 0; i < 2000 && interrupts.load() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(interrupts.load(), before + 1) << "signal " << n;
    }
    console_control_block_in_this_thread();
}
