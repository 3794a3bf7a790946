// Real KivoVM programs against the test playing the IDE's simulator: it maps
// the block from its own process, watches what the program publishes and
// drives input pins, and checks that every end of the program clears the
// version byte and removes the block's name.
#include "../runtime/run_program.h"

#include "board/sim_bridge.h"
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous: the programs also run under the sanitizers and the collector's
// stress switch on a busy machine.
constexpr auto kPatience = 30s;
constexpr int kRunLimitMs = 60000;

class BoardPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        name_ = "/kivo-test-prog-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-board-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        if (vm_.pid > 0) finish_program(vm_, 0);
        kivo::shared_memory_close(&peer_);
        shm_unlink(name_.c_str());
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

    void compile(const std::string& source) {
        std::ofstream(folder_ + "/main.kvo") << source;
        ProgramRun compiled = run_program(folder_, {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"});
        ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    }
    void start(std::vector<std::string> env = {}) {
        env.push_back("KIVO_SIM_MEMORY=" + name_);
        vm_ = spawn_program(folder_, {KIVO_VM_BINARY, "main.kxr"}, env);
        ASSERT_GT(vm_.pid, 0);
    }
    ProgramRun finish() { return finish_program(vm_, kRunLimitMs); }

    bool wait_for(const std::function<bool()>& ready) {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!ready()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
    // Maps the block once the program has made it (version 1).
    void attach() {
        ASSERT_TRUE(wait_for([&] {
            if (!peer_.view && !kivo::shared_memory_open(name_, sim::kSize, &peer_, false).ok()) return false;
            return sim::get32(view(), 0) == sim::kMagic && sim::get8(view(), sim::kVersion) == 1;
        })) << "the program never published its block";
    }
    uint8_t* view() { return static_cast<uint8_t*>(peer_.view); }
    uint8_t pin(int p, std::size_t field) { return sim::get8(view(), sim::pin_at(p) + field); }
    uint16_t analog(int p) { return sim::get16(view(), sim::pin_at(p) + sim::kPinAnalog); }
    void set_level(int p, uint8_t level) { sim::put8(view(), sim::pin_at(p) + sim::kPinLevel, level); }

    // After the program ended: version 0 in the mapping still held, no name left.
    void expect_released(const std::string& how) {
        ASSERT_NE(view(), nullptr) << how;
        EXPECT_EQ(sim::get8(view(), sim::kVersion), 0) << how;
        errno = 0;
        const int fd = shm_open(name_.c_str(), O_RDONLY, 0);
        EXPECT_LT(fd, 0) << how << ": the block's name is still there";
        if (fd >= 0) close(fd);
        EXPECT_EQ(errno, ENOENT) << how;
    }

    std::string name_;
    std::string folder_;
    SpawnedProgram vm_;
    kivo::SharedMemory peer_;
};

// The program's own lines: what it printed after the loader's last line.
std::string program_part(const std::string& output) {
    const std::string marker = "Checksum verified successfully\n";
    const size_t at = output.find(marker);
    return at == std::string::npos ? output : output.substr(at + marker.size());
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// Waits (bounded) until the simulator drives pin p to level.
std::string wait_pin(int p, int level) {
    const std::string n = "waited" + std::to_string(p);
    return "var " + n + " = 0;\nwhile (GPIO.read(" + std::to_string(p) + ") != " + std::to_string(level) + " and " + n +
           " < 6000)\n  pause(5);\n  " + n + " = " + n + " + 1;\nend\n";
}

}  // namespace

TEST_F(BoardPrograms, PinsPwmAndStripsAppearAndInputsAreRead) {
    ASSERT_NO_FATAL_FAILURE(compile("use GPIO\nuse LED\n"
            "GPIO.pinmode(2, GPIO.OUTPUT);\nGPIO.write(2, true);\n"
            "GPIO.pinmode(15, GPIO.PULLUP);\nGPIO.pinmode(16, GPIO.INPUT);\n"
            "GPIO.frequency(4, 1000);\nGPIO.awrite(4, 128);\n"
            "var a = LED.new(13, 4);\na.setPixel(1, 10, 20, 30);\na.setBrightness(50);\na.show();\n"
            "var b = LED.new(14, 2);\nb.fill(1, 2, 3);\nb.show();\n" +
            wait_pin(15, 0) + "println(\"button \", GPIO.read(15), \" analog \", GPIO.aread(34));\n"));
    start();
    ASSERT_NO_FATAL_FAILURE(attach());
    ASSERT_TRUE(wait_for([&] { return sim::get8(view(), sim::strip_at(1) + sim::kStripChanged) == 1; }));
    EXPECT_EQ(pin(2, sim::kPinMode), 2);
    EXPECT_EQ(pin(2, sim::kPinLevel), 1);
    EXPECT_EQ(pin(15, sim::kPinMode), 5);
    EXPECT_EQ(pin(15, sim::kPinLevel), 1);
    EXPECT_EQ(pin(16, sim::kPinMode), 1);
    EXPECT_EQ(pin(4, sim::kPinMode), 3);
    EXPECT_EQ(pin(4, sim::kPinChannel), 0);
    EXPECT_EQ(analog(4), 128);
    const std::size_t ch = sim::channel_at(0);
    EXPECT_EQ(sim::get32(view(), ch + sim::kChanFrequency), 1000u);
    EXPECT_EQ(sim::get8(view(), ch + sim::kChanResolution), 8);
    EXPECT_EQ(sim::get16(view(), ch + sim::kChanDuty), 128);
    EXPECT_EQ(sim::get8(view(), ch + sim::kChanPin), 4);

    const std::size_t a = sim::strip_at(0), b = sim::strip_at(1);
    EXPECT_EQ(sim::get8(view(), a + sim::kStripActive), 1);
    EXPECT_EQ(sim::get8(view(), a + sim::kStripPin), 13);
    EXPECT_EQ(sim::get16(view(), a + sim::kStripCount), 4);
    EXPECT_EQ(sim::get8(view(), a + sim::kStripBrightness), 50);
    EXPECT_EQ(sim::get8(view(), a + sim::kStripChanged), 1);
    EXPECT_EQ(sim::get16(view(), a + sim::kStripOffset), 0);
    EXPECT_EQ(sim::get8(view(), b + sim::kStripPin), 14);
    EXPECT_EQ(sim::get16(view(), b + sim::kStripOffset), 12);
    const uint8_t* pool = view() + sim::kPoolBase;
    EXPECT_EQ(std::vector<uint8_t>(pool, pool + 18),
              (std::vector<uint8_t>{0, 0, 0, 10, 20, 30, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1, 2, 3}));

    // The simulator's slider, then its button (pressed reads 0 in pull-up mode).
    sim::put16(view(), sim::pin_at(34) + sim::kPinAnalog, 3000);
    set_level(15, 0);
    ProgramRun run = finish();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(program_part(run.output), "button 0 analog 3000\n\n|    KIVO VM execution ended.    |\n");
    // The strips' finalizers ran before the block went.
    EXPECT_EQ(sim::get8(view(), a + sim::kStripActive), 0);
    EXPECT_EQ(sim::get8(view(), b + sim::kStripActive), 0);
    expect_released("normal end");
}

TEST_F(BoardPrograms, LevelChangesFireTheCallbacks) {
    // Each callback counts into pin 40's duty, so the simulator knows when it ran.
    ASSERT_NO_FATAL_FAILURE(compile("use GPIO\n"
            "var log = [];\nvar fired = 0;\n"
            "func on_pin(pin, level)\n  fired = fired + 1;\n"
            "  log.append(pin.toString() + \":\" + level.toString());\n  GPIO.awrite(40, fired);\nend\n"
            "class Watcher\n  def hit(pin, level)\n    on_pin(pin, level);\n  end\nend\n"
            "var w = Watcher();\n"
            "GPIO.onInterrupt(10, GPIO.RISING, on_pin);\n"
            "GPIO.onInterrupt(11, GPIO.FALLING, \"on_pin\");\n"
            "GPIO.onInterrupt(12, GPIO.CHANGE, on_pin);\n"
            "GPIO.onInterrupt(13, GPIO.ONLOW, on_pin);\n"
            "GPIO.onInterrupt(14, GPIO.ONHIGH, w.hit);\n"
            "GPIO.write(39, 1);\n" +
            wait_pin(38, 1) + "println(log);\n"));
    start();
    ASSERT_NO_FATAL_FAILURE(attach());
    ASSERT_TRUE(wait_for([&] { return pin(39, sim::kPinLevel) == 1; }));
    int acks = 0;
    // A change that fires: wait for the callback's count.
    auto fires = [&](int p, uint8_t level) {
        set_level(p, level);
        ++acks;
        ASSERT_TRUE(wait_for([&] { return analog(40) == acks; })) << "no callback for pin " << p << " level " << int(level);
    };
    // A change that must not fire: held long enough for the poller to see it.
    auto holds = [&](int p, uint8_t level) {
        set_level(p, level);
        std::this_thread::sleep_for(150ms);
    };
    ++acks;
    ASSERT_TRUE(wait_for([&] { return analog(40) == acks; })) << "ONLOW of a low pin fires at once";
    fires(10, 1);
    holds(10, 0);
    holds(11, 1);
    fires(11, 0);
    fires(12, 1);
    fires(12, 0);
    holds(13, 1);   // the latch opens while the pin is high
    fires(13, 0);
    fires(14, 1);
    holds(14, 0);
    fires(14, 1);
    set_level(38, 1);
    ProgramRun run = finish();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(program_part(run.output),
              "[13:0, 10:1, 11:0, 12:1, 12:0, 13:0, 14:1, 14:1]\n\n|    KIVO VM execution ended.    |\n");
    expect_released("interrupts");
}

TEST_F(BoardPrograms, EveryEndClearsTheVersion) {
    // The program holds its end until the test has seen the block (pin 16 driven
    // high), or a fast end could come before the test maps the block at all.
    const std::string published =
        "use GPIO\nGPIO.write(2, 1);\nGPIO.pinmode(16, GPIO.INPUT);\n" + wait_pin(16, 1);
    const std::string waits = "var n = 0;\nwhile (n < 6000)\n  pause(5);\n  n = n + 1;\nend\n";
    struct End {
        const char* how;
        std::string source;
        int signal_sent;       // sent once the block is published
        int exit_code;         // -1: ended by signal_ended
        int signal_ended;
        std::vector<std::string> env;
    };
    const End ends[] = {
        {"normal end", published + "println(\"done\");\n", 0, 0, 0, {}},
        {"uncaught error", published + "GPIO.write(1);\n", 0, 2, 0, {}},
        {"exit", published + "exit 3;\nprintln(\"not here\");\n", 0, 0, 0, {}},
        {"fatal error", published + "var l = [];\nwhile (true)\n  l.append(\"x\" + l.size().toString());\nend\n", 0, 1,
         0, {"KIVO_HEAP_LIMIT=16M", "KIVO_GC_STRESS=0"}},
        {"SIGTERM", published + waits, SIGTERM, -1, SIGTERM, {}},
        {"terminal closed", published + waits, SIGHUP, -1, SIGHUP, {}},
    };
    for (const End& e : ends) {
        SCOPED_TRACE(e.how);
        ASSERT_NO_FATAL_FAILURE(compile(e.source));
        start(e.env);
        ASSERT_NO_FATAL_FAILURE(attach());
        ASSERT_TRUE(wait_for([&] { return pin(2, sim::kPinLevel) == 1; }));
        set_level(16, 1);
        if (e.signal_sent) kill(vm_.pid, e.signal_sent);
        ProgramRun run = finish();
        if (e.exit_code >= 0) {
            EXPECT_EQ(run.exit_code, e.exit_code) << run.output;
        }
        EXPECT_EQ(run.signal, e.signal_ended) << run.output;
        EXPECT_EQ(run.output.find("not here"), std::string::npos);
        if (e.signal_sent) {
            EXPECT_NE(run.output.find("[SimBridge] Cerrando limpiamente...\n"), std::string::npos);
        }
        expect_released(e.how);
        kivo::shared_memory_close(&peer_);
    }
}

// Ctrl+C releases the block and the program runs on without it; a second
// Ctrl+C, with nothing left to release, ends it.
TEST_F(BoardPrograms, CtrlCReleasesTheBlockAndTheProgramRunsOn) {
    ASSERT_NO_FATAL_FAILURE(compile("use GPIO\nuse LED\nGPIO.write(2, 1);\n" + wait_pin(2, 0) +
            "println(\"released\");\n"
            "try\n  LED.new(1, 4);\ncatch (var e)\n  println(e.message);\nend\n"
            "GPIO.write(3, 1);\nprintln(GPIO.read(3));\n"
            "var n = 0;\nwhile (n < 6000)\n  pause(5);\n  n = n + 1;\nend\n"));
    start();
    ASSERT_NO_FATAL_FAILURE(attach());
    ASSERT_TRUE(wait_for([&] { return pin(2, sim::kPinLevel) == 1; }));
    kill(vm_.pid, SIGINT);
    if (!wait_for([&] { return sim::get8(view(), sim::kVersion) == 0; })) {
        kill(vm_.pid, SIGKILL);
        FAIL() << "Ctrl+C left the block alone\n" << finish().output;
    }
    // The program saw the block go (its reads give 0) and says so.
    std::this_thread::sleep_for(300ms);
    kill(vm_.pid, SIGINT);
    ProgramRun run = finish();
    EXPECT_EQ(run.signal, SIGINT) << run.output;
    const std::string own = program_part(run.output);
    EXPECT_NE(own.find("[SimBridge] Cerrando limpiamente...\nreleased\n"
                       "Could not allocate LED strip (pin:1, count:4). No free slots or pixel pool full.\n0\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(occurrences(own, "[SimBridge] Cerrando limpiamente...\n"), 2u) << run.output;
    EXPECT_EQ(pin(3, sim::kPinLevel), 0);
    expect_released("Ctrl+C");
}

// With no block to release (the one there is refused), Ctrl+C still says it
// and ends the program as it would anywhere else.
TEST_F(BoardPrograms, CtrlCWithNothingMappedEndsTheProgram) {
    const int fd = shm_open(name_.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 100), 0);
    close(fd);
    ASSERT_NO_FATAL_FAILURE(compile("use GPIO\nuse File\nvar f = File.open(\"flash:ready.txt\", \"w\");\nf.close();\n"
            "var n = 0;\nwhile (n < 6000)\n  pause(5);\n  n = n + 1;\nend\nprintln(\"ran on\");\n"));
    start();
    if (!wait_for([&] { return std::filesystem::exists(folder_ + "/ready.txt"); })) {
        kill(vm_.pid, SIGKILL);
        FAIL() << "the program never started\n" << finish().output;
    }
    kill(vm_.pid, SIGINT);
    ProgramRun run = finish();
    EXPECT_EQ(run.signal, SIGINT) << run.output;
    EXPECT_NE(run.output.find("[SimBridge] Shared memory '" + name_ + "' has the wrong size"), std::string::npos)
        << run.output;
    EXPECT_EQ(occurrences(run.output, "[SimBridge] Cerrando limpiamente...\n"), 1u) << run.output;
    EXPECT_EQ(run.output.find("ran on"), std::string::npos) << run.output;
}
