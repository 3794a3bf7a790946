// The simulator block: its fresh contents, a second open, its release, and
// the blocks it refuses.
#include "board_test.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

namespace {

using SimBridgeTest = BoardTest;

// A block made under the test's name before the VM looks for it.
int make_block(const std::string& name, off_t size, uint8_t fill) {
    int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    if (size > 0) {
        void* view = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        std::memset(view, fill, static_cast<size_t>(size));
        munmap(view, static_cast<size_t>(size));
    }
    return fd;
}

}  // namespace

TEST_F(SimBridgeTest, FreshBlockIsResetWhateverItHeld) {
    close(make_block(name_, sim::kSize, 0xAA));
    ObjModule* gpio = use("GPIO");
    const uint8_t* v = peer();
    EXPECT_EQ(sim::get32(v, 0), sim::kMagic);
    EXPECT_EQ(v[sim::kVersion], 1);
    for (int p = 0; p < sim::kPins; ++p)
        for (std::size_t b = 0; b < sim::kPinRecord; ++b)
            ASSERT_EQ(v[sim::pin_at(p) + b], b == sim::kPinChannel ? 255 : 0) << "pin " << p << " byte " << b;
    for (std::size_t i = 250; i < 254; ++i) EXPECT_EQ(v[i], 0);
    for (int c = 0; c < sim::kChannels; ++c)
        for (std::size_t b = 0; b < sim::kChannelRecord; ++b)
            ASSERT_EQ(v[sim::channel_at(c) + b], b == sim::kChanPin ? 255 : 0) << "channel " << c << " byte " << b;
    for (std::size_t i = sim::kStripBase; i < sim::kSize; ++i) ASSERT_EQ(v[i], 0) << "at " << i;

    // The LED module opens the block again: what GPIO wrote stays.
    call(gpio, "write", {make_int(3), make_int(1)});
    use("LED");
    EXPECT_EQ(pin_byte(3, sim::kPinLevel), 1);
    EXPECT_EQ(v[sim::kVersion], 1);
}

TEST_F(SimBridgeTest, ShutdownClearsTheVersionAndRemovesTheName) {
    use("GPIO");
    uint8_t* v = peer();
    board_subsystem().shutdown();
    EXPECT_EQ(v[sim::kVersion], 0);
    EXPECT_EQ(sim::get32(v, 0), sim::kMagic);
    errno = 0;
    EXPECT_LT(shm_open(name_.c_str(), O_RDWR, 0), 0);
    EXPECT_EQ(errno, ENOENT);
    // Without the block the natives run and keep nothing.
    ObjModule* gpio = use("GPIO");
    EXPECT_TRUE(is_true(call(gpio, "write", {make_int(3), make_int(1)})));
    EXPECT_TRUE(is_int_value(call(gpio, "read", {make_int(3)}), 0));
}

// A block that is not ours to use is left alone: one line says so, and the
// modules work as without a simulator.
TEST_F(SimBridgeTest, RefusedBlocksAreLeftAlone) {
    struct Case {
        const char* what;
        off_t size;
        bool foreign;
    };
    const Case cases[] = {{"has the wrong size", 100, false}, {"belongs to another user", sim::kSize, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int fd = make_block(name_, c.size, 0x5A);
        if (c.foreign && (geteuid() != 0 || fchown(fd, 4242, 4242) != 0)) {
            close(fd);
            shm_unlink(name_.c_str());
            GTEST_SKIP() << "making a block of another user needs root";
        }
        testing::internal::CaptureStderr();
        ObjModule* gpio = use("GPIO");
        ObjModule* led = use("LED");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "[SimBridge] Shared memory '" + name_ + "' " + c.what + "; running without the simulator.\n")
            << said;
        EXPECT_TRUE(is_int_value(call(gpio, "read", {make_int(1)}), 0));
        EXPECT_EQ(raised(call(gpio, "awrite", {make_int(1), make_int(5)})), "ERR_OUT_OF_MEMORY: No free LEDC channels.");
        EXPECT_EQ(raised(call(led, "new", {make_int(1), make_int(4)})),
                  "ERR_INVALID_OPERATION: Could not allocate LED strip (pin:1, count:4). No free slots or pixel pool full.");

        struct stat st {};
        ASSERT_EQ(fstat(fd, &st), 0);
        EXPECT_EQ(st.st_size, c.size);
        auto* view = static_cast<uint8_t*>(mmap(nullptr, static_cast<size_t>(c.size), PROT_READ, MAP_SHARED, fd, 0));
        for (off_t i = 0; i < c.size; ++i) ASSERT_EQ(view[i], 0x5A) << "at " << i;
        munmap(view, static_cast<size_t>(c.size));
        close(fd);
        shm_unlink(name_.c_str());
        // The next case starts from a VM that has not opened anything yet.
        TearDown();
        SetUp();
    }
}

// Every console event says it first. Ctrl+C with the block mapped releases it
// and the program runs on; with nothing mapped (never, refused, or released by
// an earlier Ctrl+C) it ends the program as Ctrl+C does anywhere else.
TEST_F(SimBridgeTest, ConsoleEventsReleaseTheBlockAndOnlyAMappedCtrlCIsHandled) {
    using kivo::ConsoleControl;
    const std::string line = "[SimBridge] Cerrando limpiamente...\n";
    struct Case {
        const char* what;
        bool mapped;
        ConsoleControl event;
        bool handled;  // the program runs on
    };
    const Case cases[] = {
        {"Ctrl+C with the block mapped", true, ConsoleControl::Interrupt, true},
        {"Ctrl+C with nothing mapped", false, ConsoleControl::Interrupt, false},
        {"the terminal closed", true, ConsoleControl::Close, false},
        {"a request to end", true, ConsoleControl::Terminate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mapped) {
            use("GPIO");
            ASSERT_EQ(peer()[sim::kVersion], 1);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(SimBridge::on_console_close(c.event), c.handled);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), line);
        if (c.mapped) {
            EXPECT_EQ(peer()[sim::kVersion], 0);
            EXPECT_EQ(sim_view(), nullptr);
        }
        TearDown();
        SetUp();
    }

    // A second Ctrl+C finds the block gone; the run never maps it again.
    ObjModule* gpio = use("GPIO");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SimBridge::on_console_close(ConsoleControl::Interrupt));
    EXPECT_FALSE(SimBridge::on_console_close(ConsoleControl::Interrupt));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), line + line);
    EXPECT_FALSE(SimBridge::open());
    EXPECT_TRUE(is_true(call(gpio, "write", {make_int(3), make_int(1)})));
    EXPECT_TRUE(is_int_value(call(gpio, "read", {make_int(3)}), 0));
}
