// End to end: KivoVM draws a grid map that scrolls and wraps, in a real
// window under Xvfb; the screenshot shows the map where the last scroll put it.
#include "media_test.h"

#include "xvfb_harness.h"

namespace {

using namespace xvfb;

// A 12 x 9 map of 16-pixel tiles: tile (c + r) mod 3 of red, green, blue,
// with cell (0, 0) empty. It scrolls left 2 pixels a frame for 40 frames and
// wraps, so it rests at x = -80.
const char* const kProgram = R"(use Display
use Draw
use GridMap
use Bitmap
Display.open(320, 240);
var tiles = Bitmap.load("tiles.bmp");
var map = GridMap.new(12, 9);
for (var r = 0; r < 9; r++)
  for (var c = 0; c < 12; c++)
    map.set(c, r, (c + r) % 3);
  end
end
map.set(0, 0, 255);
map.tSize(16, 16);
map.tileset = tiles;
map.wrapX = true;
Display.fps = 60;
var frames = 0;
while (frames < 40)
  frames = frames + 1;
  map.x = 0 - frames * 2;
  Draw.tilemap(map);
  Display.update();
end
println("scrolled ", map.x);
frames = 0;
while (frames < 3000)
  Draw.tilemap(map);
  Display.update();
  frames = frames + 1;
end
)";

class MapWindowTest : public MediaTest {};

TEST_F(MapWindowTest, AScrolledWrappingMapOnScreen) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string folder = folder_;
    std::ofstream(path("main.kvo")) << kProgram;
    BmpWriter tiles;
    tiles.width = 48;
    tiles.height = 16;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 48; ++x) tiles.pixels.push_back(x < 16 ? 0xFF0000 : x < 32 ? 0x00FF00 : 0x0000FF);
    write_file("tiles.bmp", tiles.bytes());
    ASSERT_EQ(run({KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"}, {}, folder), 0);

    XServer server;
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    const std::vector<std::string> x_env = {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11"};
    std::vector<std::string> vm_env = x_env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    vm_env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    const std::string out = path("vm.out");
    pid_t vm_pid = spawn({KIVO_VM_BINARY, "main.kxr"}, vm_env, out, -1, folder);
    ASSERT_GT(vm_pid, 0);
    struct Reap {
        pid_t pid;
        ~Reap() { wait_for(pid, std::chrono::seconds(0)); }
    } reap{vm_pid};
    ASSERT_TRUE(wait_for_text(out, "scrolled -80", std::chrono::seconds(30))) << read_text(out);

    const std::string ids = path("ids.txt");
    ASSERT_EQ(wait_for(spawn({"xdotool", "search", "--sync", "--class", "KivoVM"}, x_env, ids), std::chrono::seconds(20)), 0);
    int wx = 0, wy = 0;
    unsigned ww = 0, wh = 0;
    window_geometry(server.display, std::stoul(read_text(ids)), &wx, &wy, &ww, &wh);
    ASSERT_EQ(ww, 320u);
    ASSERT_EQ(run({"import", "-display", server.display, "-window", "root", "-depth", "8", path("shot.ppm")}, x_env), 0);
    Picture shot;
    ASSERT_TRUE(read_ppm(path("shot.ppm"), &shot));
    // KIVO_KEEP_SHOT=FILE keeps the screenshot for a look.
    if (const char* keep = std::getenv("KIVO_KEEP_SHOT")) std::filesystem::copy_file(path("shot.ppm"), keep,
                                                                                      std::filesystem::copy_options::overwrite_existing);
    // The map is 192 pixels wide: at x = -80 view x 0 shows column 5, and
    // column 0 comes back at view x 112, its empty cell (0, 0) black.
    // Each channel snapped to 0 or 255: the tiles pass through RGB565.
    auto at = [&](int x, int y) {
        const uint32_t p = shot.at(wx + x, wy + y);
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) out |= ((p >> shift) & 0xFF) >= 0x80 ? 0xFFu << shift : 0;
        return out;
    };
    const uint32_t colour[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    for (int vx : {0, 40, 100, 130, 200, 300})
        for (int vy : {4, 40, 130}) {
            const int c = ((vx + 80) / 16) % 12, r = vy / 16;
            const uint32_t expected = (c == 0 && r == 0) ? 0x000000 : r >= 9 ? 0x000000 : colour[(c + r) % 3];
            EXPECT_EQ(at(vx, vy), expected) << vx << "," << vy;
        }
    EXPECT_EQ(at(120, 4), 0x000000u);   // the empty cell, wrapped in
    EXPECT_EQ(at(20, 200), 0x000000u);  // below the map's 9 rows
}

}  // namespace
