// The Bitmap module: loading with the colour key and the memory count, the
// texture cache, and the 24-bit writer (read back by the reader and by Pillow).
#include "media_test.h"

#include "media/bitmap.h"
#include "media/bmp_reader.h"

#include <sys/stat.h>
#include <cstdio>

namespace {

// Drives the Bitmap module through the VM as a program would, then checks the outcome from
// outside: in the bitmap record and its SDL surface, in the printed text, or in the bytes left in
// the flash folder. Loading starts from small files made by the tests' own writer; writing goes
// through a File object, which has to be closed before the test reads the bytes back. Textures
// depend on a renderer, so the loading test opens the display halfway through to see both states.
// Failures come back as error values, which raised() turns into text to compare.
class BitmapTest : public MediaTest {
protected:
    // The base set-up goes first: it registers the media subsystem and starts the VM, and use()
    // needs both to find the module.
    void SetUp() override {
        MediaTest::SetUp();
        bitmap_ = use("Bitmap");
    }
    Value bitmap(const char* name, std::initializer_list<Value> args) { return call(bitmap_, name, args); }
    // Calls a method of a core type through that type's method table, with the object as receiver,
    // where bitmap() calls a member of the module.
    Value method(Value receiver, TypeMethods type, const char* name, std::initializer_list<Value> args = {}) {
        return call_in(method_table(type), receiver, name, args);
    }
    Value open_file(const char* name, const char* mode) {
        return call(use("File"), "open", {str(name), str(mode)});
    }
    // A file that is missing gives an empty vector, just as an empty file does, so a test that
    // expects emptiness must know the file was created.
    std::vector<uint8_t> file_bytes(const std::string& name) {
        std::ifstream in(path(name), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    // Writes a 4x2 24-bit file of one colour: the writer takes its pixels modulo their count, so a
    // single entry fills all eight.
    void write_pixel_file(const char* name, uint32_t colour) {
        BmpWriter w;
        w.width = 4;
        w.height = 2;
        w.pixels = {colour};
        write_file(name, w.bytes());
    }
    ObjModule* bitmap_ = nullptr;
};

TEST_F(BitmapTest, LoadSetsTheColourKeyAndCountsItsMemory) {
    write_pixel_file("a.bmp", 0x00FF00);
    // Only the growth is checked, so whatever the count held before the load does not matter.
    const int32_t before = vm.bitmap_bytes;
    Value b = bitmap("load", {str("flash:a.bmp"), make_int(0x00FF00)});
    ASSERT_TRUE(is_obj_kind(ObjType::Bitmap, b)) << raised(b);
    ObjBitmap* bm = as<ObjBitmap>(b);
    EXPECT_EQ(bm->width, 4);
    EXPECT_EQ(bm->height, 2);
    EXPECT_EQ(bm->bpp, 16);
    // The size counts whole rows by the surface's pitch, two rows here, so any padding SDL adds is
    // included.
    EXPECT_EQ(bm->data_size, 2u * static_cast<uint32_t>(bitmap_surface(bm)->pitch));
    EXPECT_EQ(vm.bitmap_bytes - before, static_cast<int32_t>(bm->data_size) + kBitmapOverhead);
    uint32_t key = 0;
    ASSERT_EQ(SDL_GetColorKey(bitmap_surface(bm), &key), 0);
    // The key is kept in the surface's own format, not as the 0xRRGGBB given: in RGB565, 0x00FF00
    // is 0x07E0.
    EXPECT_EQ(key, SDL_MapRGB(bitmap_surface(bm)->format, 0, 0xFF, 0));
    EXPECT_EQ(bm->texture, nullptr);  // no renderer yet

    // The default key is black, and a key is always set.
    Value d = bitmap("load", {str("a.bmp")});
    ASSERT_TRUE(is_obj_kind(ObjType::Bitmap, d));
    ASSERT_EQ(SDL_GetColorKey(bitmap_surface(as<ObjBitmap>(d)), &key), 0);
    EXPECT_EQ(key, 0u);

    // The methods of the core read the record; tcolor goes through our hook.
    EXPECT_TRUE(is_int_value(method(b, TypeMethods::Bitmap, "size"), static_cast<int32_t>(bm->data_size)));
    // From here a renderer exists, so bitmap_texture() can build the texture that load had to
    // leave null.
    ASSERT_TRUE(is_true(display_open(64, 32)));
    ASSERT_NE(bitmap_texture(bm), nullptr);
    method(b, TypeMethods::Bitmap, "tcolor", {make_int(0xFF0000)});
    // A texture built with the old key would still show the old transparency, so changing the key
    // drops it; the next bitmap_texture() call builds a new one.
    EXPECT_EQ(bm->texture, nullptr);
    ASSERT_EQ(SDL_GetColorKey(bitmap_surface(bm), &key), 0);
    EXPECT_EQ(key, SDL_MapRGB(bitmap_surface(bm)->format, 0xFF, 0, 0));
    EXPECT_NE(bitmap_texture(bm), nullptr);

    // Loaded while a renderer exists: the texture comes at once.
    Value e = bitmap("load", {str("a.bmp")});
    EXPECT_NE(as<ObjBitmap>(e)->texture, nullptr);
}

TEST_F(BitmapTest, LoadMisuseAndMissingFiles) {
    EXPECT_EQ(raised(bitmap("load", {})), "ERR_INVALID_ARG_NUMBER: load() expects 1 or 2 arguments, got 0.");
    EXPECT_EQ(raised(bitmap("load", {str("a"), make_int(1), make_int(2)})),
              "ERR_INVALID_ARG_NUMBER: load() expects 1 or 2 arguments, got 3.");
    EXPECT_EQ(raised(bitmap("load", {make_int(1)})),
              "ERR_TYPE_MISMATCH: Argument 1 of load() must be a string (file name).");
    EXPECT_EQ(raised(bitmap("load", {str("a"), make_float(1.5)})),
              "ERR_TYPE_MISMATCH: Argument 2 of load() must be an integer (color).");
    // The capture must begin before the load, since the text is printed during the call.
    Captured out;
    EXPECT_EQ(raised(bitmap("load", {str("flash:missing.bmp")})),
              "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'flash:missing.bmp'.");
    const std::string host = path("missing.bmp");
    // The reason appears twice: the reader prints it first, then load repeats it in its own line.
    // Both name the host path, while the raised error keeps the name the program gave.
    EXPECT_EQ(out.text(), "[ERROR] File " + host + " could not be opened.\nFailed to load image '" + host +
                              "': [ERROR] File " + host + " could not be opened.\n");
    // A FIFO would block the program: refused as a file that cannot be opened.
    ASSERT_EQ(mkfifo(path("pipe.bmp").c_str(), 0600), 0);
    EXPECT_EQ(raised(bitmap("load", {str("pipe.bmp")})), "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'pipe.bmp'.");
}

TEST_F(BitmapTest, BitmapsOnTheSdUnitAndPathsOutsideAUnit) {
    // The helper joins the name to the flash folder on the host, so ".." reaches the sd folder
    // beside it; no storage unit rule applies to this write.
    write_pixel_file("../sd/b.bmp", 0xFFFFFF);
    EXPECT_TRUE(is_obj_kind(ObjType::Bitmap, bitmap("load", {str("sd:b.bmp")})));
    Captured out;
    EXPECT_EQ(raised(bitmap("load", {str("flash:../x.bmp")})), "ERR_FILE_NOT_FOUND: Cannot load bitmap file: 'flash:../x.bmp'.");
    EXPECT_NE(out.text().find("leads outside its storage unit"), std::string::npos);
}

TEST_F(BitmapTest, NewChecksItsArguments) {
    EXPECT_TRUE(is_nil(bitmap("new", {str("a"), str("b"), str("c")})));
    EXPECT_EQ(raised(bitmap("new", {str("a")})), "ERR_INVALID_ARG_NUMBER: new() expects 3 arguments, got 1.");
    EXPECT_EQ(raised(bitmap("new", {str("a"), str("b"), make_int(3)})), "ERR_TYPE_MISMATCH: Argument 3 of new() is invalid.");
    EXPECT_EQ(raised(bitmap("new", {make_int(1), str("b"), str("c")})), "ERR_TYPE_MISMATCH: Argument 1 of new() is invalid.");
}

TEST_F(BitmapTest, WrittenFilesReadBackWithTheSamePixels) {
    Value f = open_file("flash:out.bmp", "wb");
    ASSERT_TRUE(is_obj_kind(ObjType::File, f)) << raised(f);
    EXPECT_TRUE(is_nil(bitmap("writeHeader", {f, make_int(5), make_int(3), make_int(24)})));
    const uint32_t rows[3][5] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000},
                                 {0x123456, 0x808080, 0xF0F0F0, 0x0F0F0F, 0xABCDEF},
                                 {0x010203, 0xFEFDFC, 0x7F7F7F, 0x800000, 0x008000}};
    for (const auto& row : rows) {
        // The list is kept before it is filled, so that it stays reachable while further values
        // are allocated.
        Value list = keep(make_obj(new_list()));
        for (uint32_t c : row) list_append(as<ObjList>(list), make_int(static_cast<int32_t>(c)));
        EXPECT_TRUE(is_nil(bitmap("writeLine", {f, list})));
    }
    method(f, TypeMethods::File, "close");
    const std::vector<uint8_t> bytes = file_bytes("out.bmp");
    // Five 24-bit pixels take 15 bytes and one of padding, so a row is 16 bytes and three rows
    // follow the 54 bytes of headers.
    ASSERT_EQ(bytes.size(), 54u + 3 * 16);
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 54 + 48);   // file size
    EXPECT_EQ(bytes[34] | (bytes[35] << 8), 48);      // image size
    EXPECT_EQ(bytes[22], 0xFD);                       // -3: top-down

    // Our reader, pixel by pixel.
    SDL_Surface* s = read_bmp(0, path("out.bmp").c_str(), nullptr);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t c = rows[y][x];
            // Cuts each component to its RGB565 width by dropping low bits: 0x123456 gives red 2,
            // green 13 and blue 10, packed as 0x11AA.
            const uint16_t want = static_cast<uint16_t>((((c >> 16) >> 3) << 11) | ((((c >> 8) & 0xFF) >> 2) << 5) | ((c & 0xFF) >> 3));
            EXPECT_EQ(reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch)[x], want);
        }
    SDL_FreeSurface(s);

    // And Pillow, with the very same 24-bit colours.
    const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    const std::string command = python + " " + KIVO_TEST_DATA "/bmp_fixtures.py dump " + path("out.bmp");
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int w = 0, h = 0;
    // Without the size line the script could not do its work, so the test is skipped, not failed;
    // the checks with our own reader have already run.
    if (std::fscanf(pipe, "%d %d", &w, &h) != 2) {
        pclose(pipe);
        GTEST_SKIP() << "Pillow missing";
    }
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            unsigned v = 0;
            ASSERT_EQ(std::fscanf(pipe, "%x", &v), 1);
            EXPECT_EQ(v, rows[y][x]) << x << "," << y;
        }
    pclose(pipe);
}

TEST_F(BitmapTest, HeaderAndRowSizes) {
    Value f = open_file("flash:sizes.bmp", "wb");
    bitmap("writeHeader", {f, make_int(10), make_int(2), make_int(24)});
    Value five = keep(make_obj(new_list()));
    Value four = keep(make_obj(new_list()));
    for (int i = 0; i < 5; ++i) list_append(as<ObjList>(five), make_int(i));
    for (int i = 0; i < 4; ++i) list_append(as<ObjList>(four), make_int(i));
    bitmap("writeLine", {f, five});
    bitmap("writeLine", {f, four});
    bitmap("writeLine", {f, keep(make_obj(new_list()))});  // writes nothing
    method(f, TypeMethods::File, "close");
    const std::vector<uint8_t> bytes = file_bytes("sizes.bmp");
    // The header promises two rows of 32 bytes, yet each row's length comes from its list: 16
    // bytes for five pixels, 12 for four, which need no padding.
    ASSERT_EQ(bytes.size(), 54u + 16 + 12);
    // Both sizes come from the 10x2 given to writeHeader, 54 + 64 and 64, whatever rows follow.
    EXPECT_EQ(bytes[2] | (bytes[3] << 8), 118);
    EXPECT_EQ(bytes[34] | (bytes[35] << 8), 64);
    EXPECT_EQ(bytes[54 + 15], 0);  // the one padding byte of five pixels
}

TEST_F(BitmapTest, WriterMisuse) {
    Value f = open_file("flash:w.bmp", "wb");
    Value list = keep(make_obj(new_list()));
    list_append(as<ObjList>(list), make_int(1));
    // The float sits after a valid colour, so the refusal has to name index 1 and must not leave
    // the first pixel in the file.
    list_append(as<ObjList>(list), make_float(2.0));
    const Value i1 = make_int(1), i24 = make_int(24);
    struct Case {
        const char* member;
        std::vector<Value> args;
        const char* raised;
    };
    // The 65536x65536 case passes the sign checks but needs 196608 bytes a row, about 12.9 billion
    // in all, beyond the 32-bit size field of a BMP header.
    const std::vector<Case> cases = {
        {"writeHeader", {f, i1, i1}, "ERR_INVALID_ARG_NUMBER: writeHeader() expects 4 arguments (file, width, height, bpp), but got 3."},
        {"writeHeader", {i1, i1, i1, i24}, "ERR_TYPE_MISMATCH: First argument for writeHeader() must be a file object."},
        {"writeHeader", {f, make_float(1.0), i1, i24}, "ERR_TYPE_MISMATCH: Arguments width, height, and bpp for writeHeader() must be integers."},
        {"writeHeader", {f, i1, i1, make_int(16)}, "ERR_INVALID_VALUE: writeHeader() only supports 24 bpp, got 16."},
        {"writeHeader", {f, make_int(0), i1, i24}, "ERR_INVALID_VALUE: writeHeader() width and height must be positive."},
        {"writeHeader", {f, i1, make_int(-2), i24}, "ERR_INVALID_VALUE: writeHeader() width and height must be positive."},
        {"writeHeader", {f, make_int(65536), make_int(65536), i24}, "ERR_INVALID_VALUE: writeHeader() image of 65536x65536 is too large for a BMP file."},
        {"writeLine", {f}, "ERR_INVALID_ARG_NUMBER: writeLine() expects 2 arguments (file, list), but got 1."},
        {"writeLine", {i1, list}, "ERR_TYPE_MISMATCH: First argument for writeLine() must be a file object."},
        {"writeLine", {f, i1}, "ERR_TYPE_MISMATCH: Second argument for writeLine() must be a list of colors."},
        {"writeLine", {f, list}, "ERR_TYPE_MISMATCH: writeLine() list element at index 1 is not an integer."},
    };
    // The arguments are in a vector, which cannot become the initializer list bitmap() takes, so
    // the call is laid out by hand: the callee's slot first, then the arguments, with the native
    // given their count and the start of the slots.
    for (const Case& c : cases) {
        Value* slots = vm.stack_top;
        push(make_obj(bitmap_));
        for (Value a : c.args) push(a);
        Value native = NIL_VAL;
        table_get(&bitmap_->members, make_obj(copy_string(c.member)), &native);
        Value result = as<ObjNative>(native)->function(static_cast<int>(c.args.size()), slots);
        // The stack is reset before the result is kept; done afterwards, it would drop the result
        // as well.
        vm.stack_top = slots;
        EXPECT_EQ(raised(keep(result)), c.raised);
    }
    method(f, TypeMethods::File, "close");
    EXPECT_TRUE(file_bytes("w.bmp").empty());  // nothing was written by a refused call
    EXPECT_EQ(raised(bitmap("writeHeader", {f, i1, i1, i24})), "ERR_FILE_WRITE_FAIL: File is not open.");
    // The list still holds its float, so this also shows that the closed file is noticed before
    // the elements are checked.
    EXPECT_EQ(raised(bitmap("writeLine", {f, list})), "ERR_FILE_WRITE_FAIL: File is not open.");
}

}  // namespace
