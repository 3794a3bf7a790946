// KivoVM opens SDL2 and SDL2_gfx at its first call into them instead of
// linking them: a console program never loads them, a drawing one still draws.
#include "run_program.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string command_output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
        pclose(pipe);
    }
    return text;
}

// A symbol of SDL2 or SDL2_gfx.
bool is_sdl_name(const std::string& name) {
    return name.starts_with("SDL_") || (name.ends_with("RGBA") && name.find('_') == std::string::npos);
}

// A call into SDL that is not forwarded gets the library linked back in
// without a word from the linker; an exported forwarder would catch SDL2_gfx's
// own calls into SDL (and SDL's into itself, without end).
TEST(SdlLink, KivoVmNeitherNeedsNorExportsSdl) {
    const std::string dynamic = command_output("readelf -dW '" KIVO_VM_BINARY "'");
    ASSERT_NE(dynamic.find("(NEEDED)"), std::string::npos) << "readelf gave: " << dynamic;
    EXPECT_EQ(dynamic.find("libSDL2"), std::string::npos) << dynamic;

    std::istringstream symbols(command_output("nm -D --defined-only '" KIVO_VM_BINARY "' 2>/dev/null"));
    std::string line;
    while (std::getline(symbols, line)) {
        const std::string name = line.substr(line.rfind(' ') + 1);
        EXPECT_FALSE(is_sdl_name(name)) << "exported: " << line;
    }
}

class SdlOnDemand : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-sdl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }

    void compile(const std::string& source) {
        std::ofstream(folder_ + "/main.kvo") << source;
        const ProgramRun compiled =
            run_program(folder_, {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"});
        ASSERT_EQ(compiled.exit_code, 0) << compiled.output;
    }
    ProgramRun run_vm(std::vector<std::string> env) {
        env.insert(env.end(), {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
        return run_program(folder_, {KIVO_VM_BINARY, "main.kxr"}, env);
    }

    std::string folder_;
};

// What the dynamic loader reports loading (LD_DEBUG=files): a library that a
// program loads is named in a "file=" line.
bool loaded(const std::string& output, const char* soname) {
    return output.find(std::string("file=") + soname + " ") != std::string::npos;
}

// The output without the loader's lines ("  PID:\t..."), which come in the
// middle of the program's own wherever a library is opened or closed.
std::string program_text(const std::string& output) {
    std::istringstream lines(output);
    std::string text, line;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(":\t");
        const size_t digits = line.find_first_not_of(' ');
        if (colon != std::string::npos && digits < colon &&
            line.find_first_not_of("0123456789", digits) == colon)
            continue;
        text += line + "\n";
    }
    return text;
}

TEST_F(SdlOnDemand, OnlyAProgramThatDrawsLoadsSdl) {
    struct {
        const char* source;
        bool sdl;
        const char* output;
    } const cases[] = {
        {"println(\"hi\");\n", false, "hi\n"},
        // Naming the media modules and reading their settings opens nothing.
        {"use Display\nuse Draw\nuse Sound\nuse Input\nuse Timer\nuse Sprite\nuse Scene\n"
         "println(Display.width, \" \", Sound.SAMPLE_RATE);\n",
         false, "320 22050\n"},
        // Outlines are SDL2_gfx's, read back through SDL: both reached for real.
        {"use Display\nuse Draw\nDisplay.open(64, 48);\nDraw.color = 0x00FF00;\n"
         "Draw.rect(2, 2, 20, 10, false);\nprintln(Draw.getPixel(2, 5), \" \", Draw.getPixel(10, 5));\n",
         true, "65280 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        compile(c.source);
        const ProgramRun run = run_vm({"LD_DEBUG=files"});
        EXPECT_EQ(run.exit_code, 0) << run.output;
        EXPECT_NE(program_text(run.output).find(std::string("Checksum verified successfully\n") + c.output +
                                                "\n|    KIVO VM execution ended.    |\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(loaded(run.output, "libSDL2-2.0.so.0"), c.sdl);
        EXPECT_EQ(loaded(run.output, "libSDL2_gfx-1.0.so.0"), c.sdl);
    }
}

// A library that will not open, or lacks a function: one line and exit code
// 1 at the first call, not a crash at some later one.
TEST_F(SdlOnDemand, MissingLibraryEndsTheRunWithOneLine) {
    // A real library under SDL2_gfx's name (the C library: already loaded, so
    // it opens), without SDL2_gfx's functions.
    Dl_info libc{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &libc), 0);
    struct {
        const char* soname;
        std::string stand_in;  // a file of its own when empty
        const char* line;
    } const cases[] = {
        {"libSDL2-2.0.so.0", "", "KivoVM: cannot open libSDL2-2.0.so.0: "},
        {"libSDL2_gfx-1.0.so.0", libc.dli_fname, "KivoVM: cannot find a function in libSDL2_gfx-1.0.so.0: "},
    };
    compile("use Display\nprintln(\"before\");\nDisplay.open(64, 48);\nprintln(\"after\");\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soname);
        const std::string libraries = folder_ + "/lib";
        fs::remove_all(libraries);
        fs::create_directory(libraries);
        if (c.stand_in.empty())
            std::ofstream(libraries + "/" + c.soname) << "not a library\n";
        else
            fs::create_symlink(c.stand_in, libraries + "/" + c.soname);
        const ProgramRun run = run_vm({"LD_LIBRARY_PATH=" + libraries});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_NE(run.output.find(std::string("before\n") + c.line), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("after"), std::string::npos) << run.output;
    }
}

}  // namespace
