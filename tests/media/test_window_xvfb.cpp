// The real window: KivoVM runs a program under an Xvfb server of the test's
// own; a screenshot taken with ImageMagick's import shows the view, the skin
// and the background; a key pressed with xdotool reaches Input.pressed; the
// window manager's close message ends the program with exit code 0 through
// the VM's teardown.
#include "media_test.h"

#include "xvfb_harness.h"

namespace {

using namespace xvfb;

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

    XServer server;
    ASSERT_GT(server.pid, 0);
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const std::string display = server.display;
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
    int wx = 0, wy = 0;
    unsigned int ww = 0, wh = 0;
    window_geometry(display, window, &wx, &wy, &ww, &wh);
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
