#include "Preprocessor.h"

#include "test_driver_support.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using kivotest::writeFile;

namespace {

class Prep : public kivotest::Scratch {
protected:
    // Runs phase 1 on main.kvo of the scratch folder; the units as
    // "path" (files) or "[Module]" (modules).
    bool runMain(std::vector<std::string>& units, std::string* printed = nullptr) {
        Preprocessor pre;
        testing::internal::CaptureStdout();
        bool ok = pre.run("main.kvo", dir);
        std::string out = testing::internal::GetCapturedStdout();
        if (printed) *printed = out;
        units.clear();
        for (const SourceUnit& u : pre.units()) units.push_back(u.module ? "[" + u.path + "]" : u.path);
        return ok;
    }
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const Diagnostic& d : errorList) out.push_back(d.message);
        return out;
    }
};

}  // namespace

TEST_F(Prep, DependenciesFirstEachFileOnce) {
    writeFile(path("main.kvo"), "import \"a\"\nimport \"sub\\\\b.kvo\"\nprintln(1)\n");
    writeFile(path("a.kvo"), "import \"sub/b\"\r\nvar a = 1\r\n");
    // Imports resolve against the importing file's folder.
    writeFile(path("sub/b.kvo"), "import \"c\"\n");
    writeFile(path("sub/c.kvo"), "var c = 3\n");
    std::vector<std::string> units;
    std::string printed;
    ASSERT_TRUE(runMain(units, &printed)) << errorReportText();
    EXPECT_EQ(units, (std::vector<std::string>{"sub/c.kvo", "sub/b.kvo", "a.kvo", "main.kvo"}));
    // A repeated import is listed again but not added again.
    EXPECT_EQ(printed,
              "[1] Dependency Verification:\n    - [main.kvo]\n    - [a.kvo]\n    - [sub/b.kvo]\n"
              "    - [sub/c.kvo]\n    - [sub/b.kvo]\n");
}

TEST_F(Prep, KeepsTheTokensOfEachFileForTheParser) {
    writeFile(path("main.kvo"), "use Display\nimport \"a\"\nprintln(a)\n");
    writeFile(path("a.kvo"), "var a = \"x\";\n");
    Preprocessor pre;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(pre.run("main.kvo", dir)) << errorReportText();
    testing::internal::GetCapturedStdout();
    // Files only, each as it was read; a module's text is scanned on its own.
    const TokenTape* tokens = pre.tokensOf("a.kvo", "var a = \"x\";\n");
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(tokens->size(), 6u);  // var a = "x" ; and the end
    Token last;
    tokens->read(5, last);
    EXPECT_EQ(last.type, TOKEN_EOF);
    EXPECT_NE(pre.tokensOf("main.kvo", "use Display\nimport \"a\"\nprintln(a)\n"), nullptr);
    EXPECT_EQ(pre.tokensOf("Display", "use Draw\n"), nullptr);
    // A file that changed since is scanned again.
    EXPECT_EQ(pre.tokensOf("a.kvo", "var a = 2;\n"), nullptr);
    // The parser takes the text that was scanned instead of reading the file again.
    writeFile(path("a.kvo"), "var a = 2;\n");
    std::string text = "before";
    EXPECT_EQ(pre.takeScan("Display", text), nullptr);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(pre.takeScan("a.kvo", text), tokens);
    EXPECT_EQ(text, "var a = \"x\";\n");
    // Taken once: its text has moved out, so nothing answers for it again.
    EXPECT_EQ(pre.tokensOf("a.kvo", "var a = \"x\";\n"), nullptr);
    EXPECT_EQ(pre.takeScan("a.kvo", text), nullptr);
    EXPECT_EQ(tokens->size(), 6u);  // the tokens stay until released
    pre.releaseTokens();
    EXPECT_EQ(pre.tokensOf("main.kvo", "use Display\nimport \"a\"\nprintln(a)\n"), nullptr);
    EXPECT_EQ(pre.takeScan("main.kvo", text), nullptr);
}

TEST_F(Prep, CircularImports) {
    writeFile(path("main.kvo"), "import \"a\"\n");
    writeFile(path("a.kvo"), "import \"b\"\n");
    writeFile(path("b.kvo"), "import \"a\"\n");
    std::vector<std::string> units;
    EXPECT_FALSE(runMain(units));
    EXPECT_EQ(messages(), (std::vector<std::string>{"In " + path("b.kvo") +
                                                    ", circular import: 'a.kvo' imports this file, directly or "
                                                    "through other imports"}));
    EXPECT_EQ(errorList.front().tag, "Preprocesor");

    clean();
    writeFile(path("main.kvo"), "import \"main.kvo\"\n");
    EXPECT_FALSE(runMain(units));
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].find("circular import: 'main.kvo'"), std::string::npos);
}

TEST_F(Prep, MissingAndMisspelledImports) {
    // The disk is case-sensitive: a name differing in case is not the file.
    writeFile(path("util.kvo"), "var u = 1\n");
    writeFile(path("main.kvo"), "import \"Util\"\nimport \"UTIL.KVO\"\nimport 5\n");
    std::vector<std::string> units;
    EXPECT_FALSE(runMain(units));
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Fatal Error: Imported file not found: " + path("Util.kvo"),
                              "Fatal Error: Imported file not found: " + path("UTIL.KVO.kvo"),
                              "In " + path("main.kvo") + " expected filename in import",
                          }));
}

TEST_F(Prep, UseClausesAndImpliedModules) {
    writeFile(path("main.kvo"), "use Draw, Display\nuse Draw\nuse Foo\n");
    std::vector<std::string> units;
    ASSERT_TRUE(runMain(units)) << errorReportText();
    EXPECT_EQ(units, (std::vector<std::string>{"[Bitmap]", "[Draw]", "[Display]", "[Foo]", "main.kvo"}));

    clean();
    writeFile(path("main.kvo"), "use Display\n");
    Preprocessor pre;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(pre.run("main.kvo", dir));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(pre.units().size(), 4u);
    EXPECT_EQ(pre.units()[1].text, "use Bitmap\n");
    EXPECT_EQ(pre.units()[2].text, "use Draw\n");
}

TEST_F(Prep, MalformedUse) {
    writeFile(path("main.kvo"), "use Math, 5\nuse 7\n");
    std::vector<std::string> units;
    EXPECT_FALSE(runMain(units));
    std::string file = path("main.kvo");
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "In " + file + " an identifier was expected after the comma in the 'use' clause",
                              "In " + file + " failed to process 'use' clause",
                              "In " + file + " expected module name in 'use' clause",
                          }));
}

TEST_F(Prep, EmptyOrMissingMainFile) {
    writeFile(path("main.kvo"), "");
    std::vector<std::string> units;
    EXPECT_FALSE(runMain(units));
    EXPECT_TRUE(errorList.empty());

    std::filesystem::remove(path("main.kvo"));
    EXPECT_FALSE(runMain(units));
    ASSERT_EQ(errorList.size(), 1u);
    EXPECT_EQ(errorList[0].tag, "Preprocessor");
}

TEST(PrepNames, ExtensionsAndModules) {
    EXPECT_EQ(addSourceExtension("util"), "util.kvo");
    EXPECT_EQ(addSourceExtension("util.kvo"), "util.kvo");
    EXPECT_EQ(addSourceExtension(".kvo"), ".kvo.kvo");
    EXPECT_EQ(findNativeModule("Math"), 0);
    EXPECT_EQ(findNativeModule("math"), -1);
    EXPECT_EQ(relativePath("/x/y/../z/a.kvo", "/x"), "z/a.kvo");
}

// A source is read at its size when it is a regular file; anything else (a
// folder named like a source) must fail to read, not be sized.
TEST(ReadTextFile, FilesAndFolders) {
    const std::string dir = testing::TempDir() + "/read-text-file";
    std::filesystem::create_directories(dir + "/folder.kvo");
    writeFile(dir + "/crlf.kvo", "a\r\nb\rc\r\n");
    writeFile(dir + "/empty.kvo", "");
    std::string text = "stale";
    EXPECT_TRUE(readTextFile(dir + "/crlf.kvo", text));
    EXPECT_EQ(text, "a\nb\rc\n");
    EXPECT_TRUE(readTextFile(dir + "/empty.kvo", text));
    EXPECT_EQ(text, "");
    text.clear();
    readTextFile(dir + "/folder.kvo", text);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(readTextFile(dir + "/missing.kvo", text));
    std::filesystem::remove_all(dir);
}

// What would block the build or fill the memory is refused, unread, with the
// reason: a FIFO, a link to a device, a source larger than the bound.
TEST(ReadTextFile, OnlyBoundedRegularFiles) {
    const std::string dir = testing::TempDir() + "/read-text-bounded";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(mkfifo((dir + "/fifo.kvo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir + "/zero.kvo");
    {
        std::ofstream sparse(dir + "/sparse.kvo", std::ios::binary);
    }
    std::filesystem::resize_file(dir + "/sparse.kvo", std::uintmax_t{1} << 30);
    struct Case {
        const char* name;
        const char* reason;
    };
    for (const Case& c : {Case{"fifo.kvo", "it is not a regular file"}, Case{"zero.kvo", "it is not a regular file"},
                          Case{"sparse.kvo", "the file is larger than 64 MiB"}}) {
        std::string text, reason;
        EXPECT_FALSE(readTextFile(dir + "/" + c.name, text, &reason)) << c.name;
        EXPECT_EQ(reason, c.reason) << c.name;
    }
    // The main source is read as an import is: refused with its reason.
    errorList.clear();
    Preprocessor preprocessor;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(preprocessor.run("fifo.kvo", dir));
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(errorList.size(), 1u);
    EXPECT_NE(errorList[0].message.find("fifo.kvo (it is not a regular file)"), std::string::npos) << errorList[0].message;
    errorList.clear();
    std::filesystem::remove_all(dir);
}
