/*
 * Drives DebugGenerator directly and compares the debug file it writes with the expected text. A
 * generator takes sources, then function entries with mappings and locals, and puts the file out
 * in writeFile(). The tests cover which names count as sources, nested functions with separate
 * local lists, rejected calls, unwritable paths and number formatting. The last one checks that
 * writing entries early gives the same file as keeping them in memory.
 */
#include "DebugGenerator.h"

#include "test_driver_support.h"

using kivotest::readFile;

namespace {
class DebugInfo : public kivotest::Scratch {};
}  // namespace

TEST_F(DebugInfo, SourcesCountOnlyExactKvoNames) {
    DebugGenerator gen(path("p.kxd"));
    EXPECT_EQ(gen.addSource("main.kvo"), 0);
    EXPECT_EQ(gen.addSource("sub/util.kvo"), 1);
    EXPECT_EQ(gen.addSource("main.kvo"), 0);
    // The extension has to be .kvo in lower case at the very end of the name. Other names get -1
    // and take no index.
    EXPECT_EQ(gen.addSource("SHOUT.KVO"), -1);
    EXPECT_EQ(gen.addSource("Display"), -1);
    EXPECT_EQ(gen.addSource("x.kvo.bak"), -1);
    EXPECT_EQ(gen.sourceCount(), 2u);
}

TEST_F(DebugInfo, FileIsStrictSingleLineJsonWithMappingsAndLocals) {
    const std::string file = path("p.kxd");
    {
        DebugGenerator gen(file);
        int main = gen.addSource("main.kvo");
        gen.setFileIndex(main);
        // The script holds a block local; f (nested) has a parameter and a
        // local of its own; neither list leaks into the other.
        gen.addLocal(1, 1, "outer", 3);
        // Opens a separate list for the nested function while that of the script, already holding
        // "outer", is kept aside. It comes before beginFunction because the locals are known
        // before the entry is written.
        gen.openLocals();
        gen.addLocal(1, 1, "p", 0);
        gen.addLocal(2, 2, "tab\there", 4);
        // The local is found by index, depth and name together, and its end offset changes from 0
        // to 9.
        gen.endLocal(2, 2, "tab\there", 9);
        gen.endLocal(7, 2, "nobody", 9);  // no match: nothing changes
        gen.beginFunction(1, "f\x01");
        gen.addMapping(0, 5);
        gen.addMapping(1, 6);
        gen.endFunction();
        // endFunction has closed the list of f, so this reaches the script's list again and can
        // still find "outer".
        gen.endLocal(1, 1, "outer", 12);
        gen.beginFunction(2, "<main>");
        gen.addMapping(0, 1);
        ASSERT_TRUE(gen.writeFile());  // finishes the open entry
    }
    std::string text = readFile(file);
    // Searching backwards from position 0 can match just at the start, so this tests the prefix of
    // the file.
    EXPECT_EQ(text.rfind("{ \"header\": { \"format\": \"KXRDEBUG\", \"language\": \"KIVO\", \"version\": 1, \"timestamp\": ", 0), 0u);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_NE(text.find("\"sources\": [ \"main.kvo\" ]"), std::string::npos);
    // p was never ended, so its endOffset stays at 0. The control byte in the function name and
    // the tab in the local's name must both come out escaped.
    EXPECT_NE(text.find("{ \"id\": 1, \"name\": \"f\\u0001\", \"mappings\": [ { \"offset\": 0, \"line\": 5, \"fileIndex\": 0 }, "
                        "{ \"offset\": 1, \"line\": 6, \"fileIndex\": 0 } ], \"locals\": [ "
                        "{ \"index\": 1, \"scopeDepth\": 1, \"name\": \"p\", \"startOffset\": 0, \"endOffset\": 0 }, "
                        "{ \"index\": 2, \"scopeDepth\": 2, \"name\": \"tab\\there\", \"startOffset\": 4, \"endOffset\": 9 } ] }"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{ \"id\": 2, \"name\": \"<main>\", \"mappings\": [ { \"offset\": 0, \"line\": 1, \"fileIndex\": 0 } ], "
                        "\"locals\": [ { \"index\": 1, \"scopeDepth\": 1, \"name\": \"outer\", \"startOffset\": 3, \"endOffset\": 12 } ] }"),
              std::string::npos)
        << text;
    // An independent parser confirms that the whole file is valid JSON; this needs python3 on the
    // machine.
    EXPECT_EQ(kivotest::run({"python3", "-m", "json.tool", file}), 0);
}

TEST_F(DebugInfo, BadMappingsAreReportedAndRepaired) {
    DebugGenerator gen(path("p.kxd"));
    testing::internal::CaptureStderr();
    gen.addMapping(0, 1);  // no open entry
    gen.addSource("A.KVO");
    // The rejected index leaves the current one at 0, so the mappings that follow still carry a
    // usable fileIndex.
    gen.setFileIndex(-1);
    gen.beginFunction(1, "<main>");
    gen.addMapping(0, 1);
    gen.addMapping(1, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Intentando añadir mapeo sin función activa"), std::string::npos);
    EXPECT_NE(err.find("Error: Índice de archivo inválido: -1"), std::string::npos);
    EXPECT_EQ(gen.fileIndex(), 0);
    ASSERT_TRUE(gen.writeFile());
    std::string text = readFile(path("p.kxd"));
    EXPECT_NE(text.find("\"mappings\": [ { \"offset\": 0, \"line\": 1, \"fileIndex\": 0 }, { \"offset\": 1"), std::string::npos);
    EXPECT_NE(text.find("\"locals\": []"), std::string::npos);
}

TEST_F(DebugInfo, UnwritablePathIsReported) {
    // The missing folder isn't noticed until writeFile(), which has to return false as well as
    // print the error.
    DebugGenerator gen(path("missing/p.kxd"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gen.writeFile());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error: No se pudo abrir el archivo para escritura: "),
              std::string::npos);
}

// Offsets are counted on in place and the text after them reused: carries,
// jumps back and changes of line or file must still read as written.
TEST_F(DebugInfo, MappingRecordsFollowOffsetsLinesAndFiles) {
    const std::string file = path("p.kxd");
    std::string expected;
    {
        DebugGenerator gen(file);
        gen.addSource("main.kvo");
        gen.addSource("lib.kvo");
        gen.beginFunction(1, "<main>");
        // Each run covers four offsets. 8 to 11, 98 to 101 and 999 to 1002 gain a digit on the
        // way, 5 jumps back without a change of line, and -2 to 1 passes from negative numbers
        // through zero.
        const std::vector<std::pair<int, int>> runs = {{0, 1}, {8, 1}, {98, 2}, {999, 3}, {5, 3}, {-2, 4}};
        for (const auto& [first, line] : runs) {
            for (int offset = first; offset < first + 4; ++offset) {
                // One record in the middle of a run switches to the other file and the next one
                // switches back, while the line stays the same.
                const int fileIndex = offset == 100 ? 1 : 0;
                gen.setFileIndex(fileIndex);
                gen.addMapping(offset, line);
                expected += (expected.empty() ? "[ " : ", ") + std::string("{ \"offset\": ") + std::to_string(offset) +
                            ", \"line\": " + std::to_string(line) + ", \"fileIndex\": " + std::to_string(fileIndex) + " }";
            }
        }
        ASSERT_TRUE(gen.writeFile());
    }
    std::string text = readFile(file);
    EXPECT_NE(text.find("\"mappings\": " + expected + " ]"), std::string::npos) << text;
}

// A redirected generator writes entry text out as it comes, cut wherever it
// passes the spill size (each function's 6,000 records here are larger than
// that, so cuts fall inside entries too); a source added after that makes it
// write the file again. Either way the file is the one a generator holding
// everything in memory writes.
TEST_F(DebugInfo, EntriesWrittenEarlyGiveTheSameFile) {
    auto produce = [](DebugGenerator& gen, bool lateSource) {
        gen.setFileIndex(gen.addSource("main.kvo"));
        for (uint32_t id = 1; id <= 3; ++id) {
            // By the third function earlier text has already been written out with a single
            // source, so this late one changes the part of the file that lists the sources.
            if (lateSource && id == 3) gen.setFileIndex(gen.addSource("late.kvo"));
            gen.beginFunction(id, "f" + std::to_string(id));
            for (int offset = 0; offset < 6000; ++offset) gen.addMapping(offset, offset / 7 + 1);
            gen.endFunction();
        }
        return gen.writeFile();
    };
    auto withoutTimestamp = [](std::string text) {
        const std::size_t at = text.find("\"timestamp\": ");
        // 13 is the length of the key with its quotes, colon and space, so the search finds the
        // space after the number. The time has to go because the two files are written at
        // different moments.
        const std::size_t end = text.find(' ', at + 13);
        return text.erase(at, end - at);
    };
    for (bool lateSource : {false, true}) {
        DebugGenerator whole(path("whole.kxd"));
        ASSERT_TRUE(produce(whole, lateSource));
        DebugGenerator streamed(path("streamed.kxd"));
        streamed.setWritePath(path("streamed.tmp"));
        ASSERT_TRUE(produce(streamed, lateSource));
        const std::string expected = readFile(path("whole.kxd"));
        // Guards the test itself: a smaller file might never spill, and the comparison would then
        // prove nothing.
        ASSERT_GT(expected.size(), 2u * 256 * 1024);
        EXPECT_EQ(withoutTimestamp(readFile(path("streamed.tmp"))), withoutTimestamp(expected)) << lateSource;
        // The redirected generator writes to the temporary path alone and leaves the path from its
        // constructor untouched.
        EXPECT_FALSE(kivotest::exists(path("streamed.kxd")));
    }
}
