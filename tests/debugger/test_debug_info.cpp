// The .kxd loader and its offset-to-line tables.
#include "debugger/DebugInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes .kxd texts into a temporary folder made anew for each test, runs DebugLoader on them and
// checks the DebugInfo it fills or the message it prints on stderr. The file helper wraps raw JSON
// lists in a header, write stores the text, and the loader gets the path. Successful loads are
// checked through lookup_location and the public tables. Refused loads are checked through
// captured stderr, which must be taken after the loader call and before the next capture begins.
class DebugInfoFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/kivo-debuginfo-test-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // Repeated calls in one test overwrite the same p.kxd, so a text must be loaded before the
    // next one is written.
    std::string write(const std::string& text) {
        const std::string path = (folder_ / "p.kxd").string();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the loader opens the path.
        std::ofstream(path) << text;
        return path;
    }
    // Both lists are pasted in as raw JSON: the caller supplies the quotes, commas and escapes,
    // and an empty text gives an empty list.
    static std::string file(const std::string& sources, const std::string& functions,
                            const std::string& format = "KXRDEBUG") {
        return "{\"header\":{\"format\":\"" + format + "\",\"language\":\"KIVO\",\"version\":1,\"timestamp\":5},"
               "\"sources\":[" + sources + "],\"functions\":[" + functions + "]}";
    }
    std::filesystem::path folder_;
};

TEST_F(DebugInfoFile, SparseMappingsFillTheTableUpToTheLastOffset) {
    DebugInfo info;
    ASSERT_TRUE(DebugLoader(write(file("\"C:\\\\p\\\\main.kvo\",\"sub/x.kvo\"",
                                       "{\"id\":3,\"name\":\"f\",\"mappings\":[{\"offset\":0,\"line\":3,\"fileIndex\":0},"
                                       "{\"offset\":4,\"line\":5,\"fileIndex\":1},{\"offset\":9,\"line\":8,\"fileIndex\":7}]},"
                                       "{\"id\":4,\"name\":\"g\",\"mappings\":[]}")),
                            info));
    struct Case {
        uint32_t offset;
        bool found;
        int line;
        const char* file;
    };
    const Case cases[] = {{0, true, 3, "C:\\p\\main.kvo"}, {3, true, 3, "C:\\p\\main.kvo"},
                          {4, true, 5, "sub/x.kvo"},       {8, true, 5, "sub/x.kvo"},
                          {9, true, 8, "<archivo desconocido>"}, {10, false, 0, ""}};
    for (const Case& c : cases) {
        int line = 0;
        const char* name = "";
        EXPECT_EQ(info.lookup_location(3, c.offset, &line, &name), c.found) << c.offset;
        if (c.found) {
            EXPECT_EQ(line, c.line) << c.offset;
            EXPECT_STREQ(name, c.file);
        }
    }
    int line = 0;
    const char* name = nullptr;
    EXPECT_FALSE(info.lookup_location(4, 0, &line, &name));  // no mappings
    // Lookups go by the id written in the file, not by position in the list: 3 was found above
    // although only two functions exist, and 99 matches none.
    EXPECT_FALSE(info.lookup_location(99, 0, &line, &name));
    // The base name is cut at a backslash as well as at a slash, and the value is the index into
    // the sources list.
    EXPECT_EQ(info.sources_by_base_name.at("main.kvo"), 0);
    EXPECT_EQ(info.sources_by_base_name.at("x.kvo"), 1);
}

TEST_F(DebugInfoFile, DamagedFilesAreRefusedWithTheirMessage) {
    struct Case {
        std::string text;
        const char* message;
    };
    // The text with only sources lacks functions too, but the header is what gets reported. The
    // format must match exactly: a single trailing space is enough to refuse it.
    const Case cases[] = {
        {"", "Error: No se pudo leer el archivo JSON"},
        {"{not json", "Error: JSON inválido o mal formado"},
        {"{\"sources\":[]}", "Error: No se encontró la cabecera en el JSON"},
        {file("", "", "KXRDEBUG "), "Error: Formato de archivo inválido: KXRDEBUG "},
        {"{\"header\":{\"format\":\"KXRDEBUG\"},\"functions\":[]}", "Error: No se encontró la lista de archivos fuente"},
        {"{\"header\":{\"format\":\"KXRDEBUG\"},\"sources\":[]}", "Error: No se encontró la lista de funciones"},
        // An offset of gigabytes is refused, not allocated.
        {file("\"a.kvo\"", "{\"id\":1,\"name\":\"f\",\"mappings\":[{\"offset\":4294967295,\"line\":1,\"fileIndex\":0}]}"),
         "offset fuera"},
    };
    for (const Case& c : cases) {
        DebugInfo info;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(DebugLoader(write(c.text), info));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        int line = 0;
        const char* name = nullptr;
        // A refused file must leave nothing to look up, even in the last case, where the text does
        // define function 1.
        EXPECT_FALSE(info.lookup_location(1, 0, &line, &name));
    }
}

TEST_F(DebugInfoFile, MissingFileNamesThePath) {
    DebugInfo info;
    ::testing::internal::CaptureStderr();
    // A failed open is reported twice: first with the path, then with the general message that the
    // JSON could not be read.
    EXPECT_FALSE(DebugLoader((folder_ / "none.kxd").string(), info));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: No se pudo abrir el archivo: " + (folder_ / "none.kxd").string()), std::string::npos);
    EXPECT_NE(err.find("Error: No se pudo leer el archivo JSON"), std::string::npos);
}

// A FIFO would block the VM, a link to /dev/zero fill its memory, a sparse
// file past the bound be read whole: each refused unread, with the reason.
TEST_F(DebugInfoFile, OnlyBoundedRegularFilesAreRead) {
    const std::string fifo = (folder_ / "pipe.kxd").string(), zero = (folder_ / "zero.kxd").string(),
                      big = (folder_ / "big.kxd").string();
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait forever
    // and hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::ofstream(big).close();
    // One byte past the bound is the smallest size that must be refused. Resizing sets the size
    // without writing that much data.
    std::filesystem::resize_file(big, kDebugInfoMaxBytes + 1);
    for (const auto& [path, reason] : {std::pair{fifo, std::string("it is not a regular file")},
                                       std::pair{zero, std::string("it is not a regular file")},
                                       std::pair{big, std::string("the file is larger than 256 MiB")}}) {
        DebugInfo info;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(DebugLoader(path, info));
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Error: No se pudo abrir el archivo: " + path + " (" + reason + ")"), std::string::npos) << err;
    }
}

TEST_F(DebugInfoFile, EmptyFunctionNameIsReported) {
    DebugInfo info;
    ::testing::internal::CaptureStderr();
    // An empty name is only reported: the load succeeds and the function keeps its place in the
    // list with the empty name.
    EXPECT_TRUE(DebugLoader(write(file("\"a.kvo\"", "{\"id\":1,\"name\":\"\",\"mappings\":[]}")), info));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Error: Puntero de string inválido o longitud sospechosa"),
              std::string::npos);
    ASSERT_EQ(info.functions.size(), 1u);
    EXPECT_EQ(info.functions[0].name, "");
}

}  // namespace
