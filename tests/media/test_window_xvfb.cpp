// The real window: KivoVM runs a program under an Xvfb server of the test's
// own; a screenshot taken with ImageMagick's import shows the view, the skin
// and the background; a key pressed with xdotool reaches Input.pressed; the
// window manager's close message ends the program with exit code 0 through
// the VM's teardown.
#include "media_test.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

bool on_path(const char* tool) {
    const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Starts argv with the test's environment plus extra entries; standard output
// and error to out_file (or /dev/null); fd 3 of the child is extra_fd when given.
pid_t spawn(std::vector<std::string> argv, const std::vector<std::string>& extra, const std::string& out_file = "",
            int extra_fd = -1, const std::string& folder = "") {
    std::vector<std::string> env = extra;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& x : extra)
            if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> envp, args;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string out = out_file.empty() ? "/dev/null" : out_file;
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The exit code, or -1 when it did not end in time (it is then killed).
int wait_for(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

int run(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& folder = "") {
    pid_t pid = spawn(std::move(argv), env, "", -1, folder);
    return pid < 0 ? -1 : wait_for(pid, std::chrono::seconds(60));
}

std::string read_text(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool wait_for_text(const std::string& file, const std::string& text, std::chrono::seconds limit) {
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        if (read_text(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A binary PPM (P6, maxval 255) as 0xRRGGBB by pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

bool read_ppm(const std::string& file, Picture* p) {
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p->width >> p->height >> maxval;
    if (magic != "P6" || maxval != 255 || p->width <= 0 || p->height <= 0) return false;
    in.get();
    std::vector<unsigned char> rgb(static_cast<size_t>(p->width * p->height * 3));
    if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return false;
    for (size_t i = 0; i < rgb.size(); i += 3) p->pixels.push_back((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
    return true;
}

// What a window manager sends when its close button is pressed.
bool send_close(const std::string& display, unsigned long window) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(x, window, False, NoEventMask, &event) != 0;
    XFlush(x);
    XCloseDisplay(x);
    return sent;
}

const char* const kProgram = R"(use Display
use Input
Display.viewWidth = 200;
Display.viewHeight = 150;
Display.open(320, 240);
Display.loadTFT("skin.bmp");
Display.loadBG("flash:bg.bmp");
Display.showBG = true;
Display.posBG = [10, 5];
Display.fps = 60;
Input.map(0, "A");
var frames = 0;
while (frames < 5)
  Display.update();
  frames = frames + 1;
end
println("drawn");
frames = 0;
while (Input.pressed(0) == false and frames < 1200)
  Display.update();
  frames = frames + 1;
end
println("pressed ", Input.pressed(0));
frames = 0;
while (frames < 1200)
  Display.update();
  frames = frames + 1;
end
println("not closed");
)";

class WindowTest : public MediaTest {};

TEST_F(WindowTest, TheRealWindowUnderXvfb) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string folder = folder_;
    std::ofstream(path("main.kvo")) << kProgram;
    BmpWriter skin;
    skin.width = 320;
    skin.height = 240;
    skin.pixels = {0x0000FF};
    write_file("skin.bmp", skin.bytes());
    BmpWriter bg;
    bg.width = 50;
    bg.height = 40;
    bg.pixels = {0xFF0000};
    write_file("bg.bmp", bg.bytes());
    ASSERT_EQ(run({KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"}, {}, folder), 0);

    // Xvfb picks a free display itself and writes its number to fd 3.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t xvfb = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, {}, "", fds[1]);
    close(fds[1]);
    ASSERT_GT(xvfb, 0);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stop_xvfb{xvfb};
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    const std::vector<std::string> x_env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11"};

    const std::string out = path("vm.out");
    std::vector<std::string> vm_env = x_env;
    // The system's X11 libraries that SDL loads and unloads keep memory
    // for the process, which a leak check cannot name once they are gone;
    // every other check of a sanitizer build stays on. KivoVM's own leaks
    // are checked by the dummy-driver runs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    vm_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    pid_t vm_pid = spawn({KIVO_VM_BINARY, "main.kxr"}, vm_env, out, -1, folder);
    ASSERT_GT(vm_pid, 0);
    struct Reap {
        pid_t pid;
        bool done = false;
        ~Reap() {
            if (!done) wait_for(pid, std::chrono::seconds(0));
        }
    } reap{vm_pid};
    ASSERT_TRUE(wait_for_text(out, "drawn\n", std::chrono::seconds(30))) << read_text(out);

    // The window and where it is on the screen.
    const std::string ids = path("ids.txt");
    pid_t search = spawn({"xdotool", "search", "--sync", "--class", "KivoVM"}, x_env, ids);
    ASSERT_EQ(wait_for(search, std::chrono::seconds(20)), 0);
    const unsigned long window = std::stoul(read_text(ids));
    Window root, child;
    int wx = 0, wy = 0;
    unsigned int ww = 0, wh = 0, border = 0, depth = 0;
    {
        Display* x = XOpenDisplay(display.c_str());
        ASSERT_NE(x, nullptr);
        XGetGeometry(x, window, &root, &wx, &wy, &ww, &wh, &border, &depth);
        XTranslateCoordinates(x, window, root, 0, 0, &wx, &wy, &child);
        XCloseDisplay(x);
    }
    EXPECT_EQ(ww, 320u);
    EXPECT_EQ(wh, 240u);

    ASSERT_EQ(run({"import", "-display", display, "-window", "root", "-depth", "8", path("shot.ppm")}, x_env), 0);
    Picture shot;
    ASSERT_TRUE(read_ppm(path("shot.ppm"), &shot));
    ASSERT_EQ(shot.width, 640);
    auto at = [&](int x, int y) { return shot.at(wx + x, wy + y); };
    EXPECT_EQ(at(5, 5), 0x0000FFu);       // skin around the view
    EXPECT_EQ(at(300, 230), 0x0000FFu);
    EXPECT_EQ(at(59, 100), 0x0000FFu);
    EXPECT_EQ(at(65, 48), 0x000000u);     // the view, cleared with colorBG
    EXPECT_EQ(at(255, 190), 0x000000u);
    EXPECT_EQ(at(70, 50), 0xFF0000u);     // background at the view's origin + (10, 5)
    EXPECT_EQ(at(119, 89), 0xFF0000u);
    EXPECT_EQ(at(120, 89), 0x000000u);

    // A real key press, held for a few frames.
    EXPECT_EQ(run({"xdotool", "mousemove", std::to_string(wx + 100), std::to_string(wy + 100)}, x_env), 0);
    EXPECT_EQ(run({"xdotool", "windowfocus", std::to_string(window)}, x_env), 0);
    EXPECT_EQ(run({"xdotool", "keydown", "a"}, x_env), 0);
    const bool pressed = wait_for_text(out, "pressed true\n", std::chrono::seconds(20));
    EXPECT_EQ(run({"xdotool", "keyup", "a"}, x_env), 0);
    EXPECT_TRUE(pressed) << read_text(out);

    // The close button: exit code 0, after the VM's own end line.
    ASSERT_TRUE(send_close(display, window));
    const int code = wait_for(vm_pid, std::chrono::seconds(20));
    reap.done = true;
    const std::string text = read_text(out);
    EXPECT_EQ(code, 0) << text;
    EXPECT_EQ(text.find("not closed"), std::string::npos);
    EXPECT_NE(text.find("|    KIVO VM execution ended.    |"), std::string::npos) << text;
}

}  // namespace
