// The BMP reader: every pixel form against files from real encoders and from
// the tests' own writer, and every failure with its line.
#include "media_test.h"

#include "media/bmp_reader.h"

#include <functional>

namespace {

uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}
// What an X1R5G5B5 pixel of those 8-bit components becomes: green widened
// from 5 to 6 bits by repeating its top bit.
uint16_t from555(uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t g5 = g >> 3;
    return static_cast<uint16_t>(((r >> 3) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (b >> 3));
}
uint16_t pixel_of(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// The pattern of bmp_fixtures.py.
constexpr int kW = 5, kH = 3;
void pattern(int x, int y, uint32_t* r, uint32_t* g, uint32_t* b) {
    *r = (x * 48 + 8) & 0xF8;
    *g = (y * 64 + x * 16) & 0xF8;
    *b = (255 - x * 40) & 0xF8;
}

std::string python() { return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }
std::string fixture_script() { return std::string(KIVO_TEST_DATA) + "/bmp_fixtures.py"; }

class BmpReaderTest : public MediaTest {
protected:
    SDL_Surface* read(const std::string& name, int* status = nullptr, std::string* printed = nullptr) {
        Captured out;
        SDL_Surface* s = read_bmp(0, path(name).c_str(), status);
        if (printed) *printed = out.text();
        surfaces_.push_back(s);
        return s;
    }
    void TearDown() override {
        for (SDL_Surface* s : surfaces_) SDL_FreeSurface(s);
        MediaTest::TearDown();
    }
    // Every pixel of a read surface against the pattern, mapped by expected.
    // reference: 0xRRGGBB by pixel as another decoder reads the file; the
    // pattern when empty.
    void expect_pattern(SDL_Surface* s, const std::function<uint16_t(uint32_t, uint32_t, uint32_t)>& expected,
                        const std::string& what, const std::vector<uint32_t>& reference = {}) {
        ASSERT_NE(s, nullptr) << what << ": " << SDL_GetError();
        ASSERT_EQ(s->w, kW) << what;
        ASSERT_EQ(s->h, kH) << what;
        EXPECT_EQ(s->format->format, static_cast<uint32_t>(SDL_PIXELFORMAT_RGB565)) << what;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint32_t r, g, b;
                pattern(x, y, &r, &g, &b);
                if (!reference.empty()) {
                    const uint32_t c = reference[static_cast<size_t>(y * kW + x)];
                    r = c >> 16;
                    g = (c >> 8) & 0xFF;
                    b = c & 0xFF;
                }
                EXPECT_EQ(pixel_of(s, x, y), expected(r, g, b)) << what << " at " << x << "," << y;
            }
    }
    // The pattern in the tests' writer, rows in file order.
    BmpWriter pattern_file(uint16_t bpp, bool top_down, const std::function<uint32_t(uint32_t, uint32_t, uint32_t)>& pack) {
        BmpWriter w;
        w.width = kW;
        w.height = top_down ? -kH : kH;
        w.bpp = bpp;
        for (int row = 0; row < kH; ++row) {
            const int y = top_down ? row : kH - 1 - row;
            for (int x = 0; x < kW; ++x) {
                uint32_t r, g, b;
                pattern(x, y, &r, &g, &b);
                w.pixels.push_back(pack(r, g, b));
            }
        }
        return w;
    }
    std::vector<SDL_Surface*> surfaces_;
};

// Pillow's reading of a file: 0xRRGGBB by pixel from the top, empty on failure.
std::vector<uint32_t> pillow_pixels(const std::string& file) {
    const std::string command = python() + " " + fixture_script() + " dump " + file;
    std::vector<uint32_t> pixels;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return pixels;
    int w = 0, h = 0;
    if (std::fscanf(pipe, "%d %d", &w, &h) == 2)
        for (unsigned v = 0; static_cast<int>(pixels.size()) < w * h && std::fscanf(pipe, "%x", &v) == 1;)
            pixels.push_back(v);
    pclose(pipe);
    return pixels;
}

TEST_F(BmpReaderTest, FilesOfRealEncodersReadPixelForPixel) {
    const std::string command = python() + " " + fixture_script() + " make " + folder_;
    if (std::system(command.c_str()) != 0) GTEST_SKIP() << "Pillow or ImageMagick missing: " << command;
    const auto same = [](uint32_t r, uint32_t g, uint32_t b) { return rgb565(r, g, b); };
    expect_pattern(read("p24.bmp"), same, "Pillow 24-bit");
    expect_pattern(read("p32.bmp"), same, "Pillow 32-bit");
    std::string printed;
    // ImageMagick scales components to 5 and 6 bits its own way: the
    // reference is what Pillow reads from its files (its 8-bit values keep
    // the stored fields in their top bits).
    expect_pattern(read("m565.bmp", nullptr, &printed), same, "ImageMagick RGB565 bit fields",
                   pillow_pixels(path("m565.bmp")));
    EXPECT_EQ(printed, "[DEBUG] Masks: R=0x0000F800 G=0x000007E0 B=0x0000001F\n");
    // A 5-bit field by its mask is widened by a shift alone: green keeps a 0 low bit.
    const auto masked555 = [](uint32_t r, uint32_t g, uint32_t b) {
        return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 3) << 6) | (b >> 3));
    };
    expect_pattern(read("m555.bmp"), masked555, "ImageMagick RGB555 bit fields", pillow_pixels(path("m555.bmp")));
    expect_pattern(read("m32.bmp", nullptr, &printed), same, "ImageMagick 32-bit bit fields");
    EXPECT_EQ(printed, "[DEBUG] Masks: R=0x00FF0000 G=0x0000FF00 B=0x000000FF\n");
}

TEST_F(BmpReaderTest, FormsOfTheTestsWriterReadPixelForPixel) {
    const auto same = [](uint32_t r, uint32_t g, uint32_t b) { return rgb565(r, g, b); };
    const auto bgr = [](uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; };
    const auto x555 = [](uint32_t r, uint32_t g, uint32_t b) { return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3); };
    const auto p565 = [](uint32_t r, uint32_t g, uint32_t b) { return static_cast<uint32_t>(rgb565(r, g, b)); };
    for (bool top_down : {true, false}) {
        const std::string order = top_down ? " top-down" : " bottom-up";
        write_file("a.bmp", pattern_file(24, top_down, bgr).bytes());
        expect_pattern(read("a.bmp"), same, "24-bit" + order);
        write_file("b.bmp", pattern_file(32, top_down, [&](uint32_t r, uint32_t g, uint32_t b) {
                       return 0xAB000000u | bgr(r, g, b);  // the fourth byte is ignored
                   }).bytes());
        expect_pattern(read("b.bmp"), same, "32-bit" + order);
        write_file("c.bmp", pattern_file(16, top_down, x555).bytes());
        expect_pattern(read("c.bmp"), from555, "16-bit X1R5G5B5" + order);

        // Bit fields right after a 40-byte header.
        BmpWriter f = pattern_file(16, top_down, p565);
        f.compression = 3;
        f.masks = {0xF800, 0x07E0, 0x001F};
        write_file("d.bmp", f.bytes());
        expect_pattern(read("d.bmp"), same, "16-bit RGB565 bit fields" + order);
        f = pattern_file(16, top_down, x555);
        f.compression = 3;
        f.masks = {0x7C00, 0x03E0, 0x001F};
        write_file("e.bmp", f.bytes());
        expect_pattern(read("e.bmp"), same, "16-bit RGB555 bit fields" + order);
        f = pattern_file(32, top_down, [&](uint32_t r, uint32_t g, uint32_t b) { return (b << 24) | (g << 16) | (r << 8); });
        f.compression = 3;
        f.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
        write_file("f.bmp", f.bytes());
        expect_pattern(read("f.bmp"), same, "32-bit bit fields in another order" + order);
    }
}

TEST_F(BmpReaderTest, SinglePixelsOfTheFormsEdgeCases) {
    struct Case {
        uint16_t bpp;
        uint32_t compression;
        std::vector<uint32_t> masks;
        uint32_t raw;
        uint16_t expected;
    };
    const Case cases[] = {
        {24, 0, {}, 0xFF8010, 0xFC02},                 // blue 0x10, green 0x80, red 0xFF
        {16, 0, {}, 0x7FFF, 0xFFFF},                   // white in X1R5G5B5
        {16, 0, {}, 0x03E0, 0x07E0},                   // pure green
        {16, 3, {0xF800, 0x07E0, 0x001F}, 0x1234, 0x1234},  // RGB565 copied as it is
        {32, 3, {0x00FF0000, 0x0000FF00, 0x000000FF}, 0x00FF8010, 0xFC02},
        {32, 3, {0, 0x0000FF00, 0x000000FF}, 0x00FF8010, 0xFC02},  // no red mask: default order
        {16, 3, {0, 0, 0}, 0xFFFF, 0x0000},            // zero masks give zero components
    };
    for (const Case& c : cases) {
        BmpWriter w;
        w.bpp = c.bpp;
        w.compression = c.compression;
        w.masks = c.masks;
        w.pixels = {c.raw};
        write_file("one.bmp", w.bytes());
        SDL_Surface* s = read("one.bmp");
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(pixel_of(s, 0, 0), c.expected) << c.bpp << " bpp raw 0x" << std::hex << c.raw;
    }
}

TEST_F(BmpReaderTest, RowsArePaddedAndOrderedByTheHeightsSign) {
    // 3 pixels of 24 bits: 9 bytes and 3 of padding a row. Rows 0xRRGGBB by row.
    for (int32_t height : {2, -2}) {
        BmpWriter w;
        w.width = 3;
        w.height = height;
        w.pixels = {0xFF0000, 0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF};
        const std::vector<uint8_t> bytes = w.bytes();
        ASSERT_EQ(bytes.size(), 54u + 2 * 12);
        write_file("rows.bmp", bytes);
        int status = -1;
        SDL_Surface* s = read("rows.bmp", &status);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(status, BMP_OK);
        // Top-down: the first stored row is the top one; bottom-up: the bottom one.
        const uint16_t red = 0xF800, blue = 0x001F;
        EXPECT_EQ(pixel_of(s, 2, 0), height < 0 ? red : blue);
        EXPECT_EQ(pixel_of(s, 0, 1), height < 0 ? blue : red);
    }
}

TEST_F(BmpReaderTest, EveryFailureGivesItsLine) {
    auto with = [](const std::function<void(BmpWriter&)>& change) {
        BmpWriter w;
        w.width = 2;
        w.height = 2;
        change(w);
        return w.bytes();
    };
    std::vector<uint8_t> truncated = with([](BmpWriter&) {});
    truncated.resize(truncated.size() - 3);
    // A header claiming 60000 x 60000 pixels in a file of a few bytes.
    std::vector<uint8_t> huge = with([](BmpWriter&) {});
    const uint8_t big[4] = {0x60, 0xEA, 0, 0};
    std::copy(big, big + 4, huge.begin() + 18);
    std::copy(big, big + 4, huge.begin() + 22);
    std::vector<uint8_t> short_header = {'B', 'M', 0, 0, 0};
    std::vector<uint8_t> far_pixels = with([](BmpWriter&) {});
    far_pixels[10] = 0xFF;  // pixel data offset past the end
    far_pixels[11] = 0xFF;

    struct Case {
        std::vector<uint8_t> bytes;
        const char* line;  // %s is the path
    };
    const Case cases[] = {
        {with([](BmpWriter&) {}), nullptr},
        {{'B', 'X', 0, 0}, "[ERROR] File %s is not a valid BMP\n"},
        {with([](BmpWriter& w) { w.width = 0; }), "[ERROR] Invalid dimensions 0x2 in %s\n"},
        {with([](BmpWriter& w) { w.width = -4; }), "[ERROR] Invalid dimensions -4x2 in %s\n"},
        {with([](BmpWriter& w) { w.height = 0; }), "[ERROR] Invalid dimensions 2x0 in %s\n"},
        {with([](BmpWriter& w) { w.width = 70000; w.height = -1; }), "[ERROR] Invalid dimensions 70000x1 in %s\n"},
        {with([](BmpWriter& w) { w.planes = 2; }), "[ERROR] Invalid planes in %s\n"},
        {with([](BmpWriter& w) { w.bpp = 8; }), "[ERROR] Unsupported BMP format: 8 bpp in %s\n"},
        {with([](BmpWriter& w) { w.compression = 1; }), "[ERROR] Unsupported compression 1 in %s\n"},
        {truncated, "[ERROR] File %s ends before its pixel data\n"},
        {huge, "[ERROR] File %s ends before its pixel data\n"},
        {short_header, "[ERROR] File %s ends before its pixel data\n"},
        {far_pixels, "[ERROR] File %s ends before its pixel data\n"},
    };
    for (const Case& c : cases) {
        write_file("bad.bmp", c.bytes);
        int status = -1;
        std::string printed;
        SDL_Surface* s = read("bad.bmp", &status, &printed);
        if (!c.line) {
            EXPECT_NE(s, nullptr);
            EXPECT_EQ(status, BMP_OK);
            continue;
        }
        char expected[512];
        std::snprintf(expected, sizeof expected, c.line, path("bad.bmp").c_str());
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(status, BMP_FAILED) << expected;
        EXPECT_EQ(printed, expected);
        // The caller's report carries the reason as SDL's error text.
        EXPECT_EQ(std::string(SDL_GetError()) + "\n", expected);
    }

    int status = -1;
    std::string printed;
    EXPECT_EQ(read("missing.bmp", &status, &printed), nullptr);
    EXPECT_EQ(printed, "[ERROR] File " + path("missing.bmp") + " could not be opened.\n");
    EXPECT_EQ(status, BMP_FAILED);
    {
        Captured out;
        EXPECT_EQ(read_bmp(2, path("missing.bmp").c_str(), nullptr), nullptr);
        EXPECT_EQ(out.text(), "[ERROR] Invalid drive 2\n");
    }
}

TEST_F(BmpReaderTest, TheMemoryReaderReadsWhatTheFileReaderReads) {
    BmpWriter w;
    w.width = 2;
    w.height = -1;
    w.pixels = {0xFF8010, 0x00FF00};
    const std::vector<uint8_t> bytes = w.bytes();
    int status = -1;
    SDL_Surface* s = read_bmp_memory(bytes.data(), bytes.size(), "mem", &status);
    ASSERT_NE(s, nullptr);
    surfaces_.push_back(s);
    EXPECT_EQ(status, BMP_OK);
    EXPECT_EQ(pixel_of(s, 0, 0), 0xFC02);
    EXPECT_EQ(pixel_of(s, 1, 0), 0x07E0);
    Captured out;
    EXPECT_EQ(read_bmp_memory(bytes.data(), 40, "mem", &status), nullptr);
    EXPECT_EQ(out.text(), "[ERROR] File mem ends before its pixel data\n");
}

}  // namespace
