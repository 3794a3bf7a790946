// Imports resolve as KivoCompiler resolves them, files are told apart by
// their resolved paths, and circular imports are reported at the clause that
// closes the circle.
#include "SemanticTestSupport.h"

#include <gtest/gtest.h>

using namespace langtest;

namespace {

class ImportCacheTest : public LanguageTest {};

TEST_F(ImportCacheTest, ResolvesFromTheImportingFolderWithTheCompilersExtensionRule) {
    struct Case {
        const char* Importer;
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"/p/Code/lib/a.kvo", "util.kvo", "/p/Code/lib/util.kvo"},
        {"/p/Code/lib/a.kvo", "util", "/p/Code/lib/util.kvo"},
        {"/p/Code/a.kvo", "lib\\util", "/p/Code/lib/util.kvo"},
        {"/p/Code/a.kvo", "../x.kvo", "/p/x.kvo"},
        {"/p/Code/a.kvo", "Util.KVO", "/p/Code/Util.KVO.kvo"},  // the extension is matched exactly
        {"/p/Code/a.kvo", ".kvo", "/p/Code/.kvo.kvo"},
        {"/p/Code/a.kvo", "/abs/u.kvo", "/abs/u.kvo"},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveImportPath(c.Importer, c.Name), c.Expected) << c.Name;
}

// The import graph is main to lib/a and b/util, lib/a to lib/util, and b/util to the util.kvo at
// the top of Code. The two remaining files import nothing.
TEST_F(ImportCacheTest, NestedFoldersAndFilesOfOneNameStayApart) {
    SourceProject p;
    p.Write("Code/main.kvo", "import \"lib/a.kvo\"\nimport \"b/util.kvo\"\n");
    p.Write("Code/lib/a.kvo", "import \"util.kvo\"\n");
    p.Write("Code/lib/util.kvo", "func fromLib()\nend\n");
    p.Write("Code/util.kvo", "func fromTop()\nend\n");
    p.Write("Code/b/util.kvo", "import \"../util.kvo\"\n");
    TSourceFile* main = p.Add("Code/main.kvo");
    TSourceFile* a = p.Add("Code/lib/a.kvo");
    TSourceFile* libUtil = p.Add("Code/lib/util.kvo");
    TSourceFile* topUtil = p.Add("Code/util.kvo");
    TSourceFile* bUtil = p.Add("Code/b/util.kvo");
    TImportCache cache;
    cache.Build(p.Files(), main);
    // Index 0 is the first import clause of lib/a.kvo. Its "util.kvo" means the neighbour in lib,
    // although Code/util.kvo has the same name.
    EXPECT_EQ(cache.ImportTarget(a, 0), libUtil);
    EXPECT_TRUE(cache.Reaches(a, libUtil));
    EXPECT_FALSE(cache.Reaches(a, topUtil));
    // Two files named util.kvo keep their own imports.
    EXPECT_TRUE(cache.Reaches(bUtil, topUtil));
    // lib/util.kvo has no import clause, so nothing follows from it. A graph keyed by bare file
    // name would give it the import of b/util.kvo and fail here.
    EXPECT_FALSE(cache.Reaches(libUtil, topUtil));
    // Reaches follows chains: main gets there in two steps, through b/util.kvo.
    EXPECT_TRUE(cache.Reaches(main, topUtil));
    // Everything the main file reaches sees everything else it reaches.
    EXPECT_TRUE(cache.IsReachable(libUtil, topUtil));
    // IsReachable is wider than Reaches, as the line above shows, but a file still does not count
    // as reachable from itself.
    EXPECT_FALSE(cache.IsReachable(libUtil, libUtil));
    p.Check();
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{});
}

TEST_F(ImportCacheTest, WithoutAMainFileOnlyImportsMakeFilesVisible) {
    SourceProject p;
    p.Write("Code/a.kvo", "import \"b.kvo\"\n");
    p.Write("Code/b.kvo", "var x = 1\n");
    p.Write("Code/c.kvo", "var y = 1\n");
    TSourceFile* a = p.Add("Code/a.kvo");
    TSourceFile* b = p.Add("Code/b.kvo");
    TSourceFile* c = p.Add("Code/c.kvo");
    TImportCache cache;
    // Without a main file there is no common set whose members see each other. What remains is the
    // one edge from a to b, which does not work backwards, and c stands alone.
    cache.Build(p.Files(), nullptr);
    EXPECT_TRUE(cache.IsReachable(a, b));
    EXPECT_FALSE(cache.IsReachable(b, a));
    EXPECT_FALSE(cache.IsReachable(a, c));
}

TEST_F(ImportCacheTest, LetterCaseOfAnImportCountsAsOnTheDisk) {
    SourceProject p;
    // Both clauses aim at util.kvo. The first differs from it in one letter's case and fails; the
    // second gets its extension appended and is found, so one diagnostic is expected. Column 9 is
    // the first character inside the quotes.
    p.Write("Code/main.kvo", "import \"Util.kvo\"\nimport \"util\"\n");
    p.Write("Code/util.kvo", "var u = 1\n");
    p.Add("Code/main.kvo");
    p.Add("Code/util.kvo");
    p.Check();
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{"main.kvo:1:9 Import file not found: \"Util.kvo\""});
}

// A ring of n files gives n diagnostics, one for each clause on it. Every route starts at the file
// that the reported clause imports: the clause in b.kvo imports a.kvo, so its route reads a, b, a.
// The extra first line in b.kvo of the second case proves that the place is that of the clause and
// not simply the top of the file.
TEST_F(ImportCacheTest, CircularImportsAreReportedWithTheirRoute) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> Files;
        std::vector<std::string> Expected;
    } cases[] = {
        {{{"a.kvo", "import \"a.kvo\"\n"}}, {"a.kvo:1:9 Circular import detected: a.kvo -> a.kvo"}},
        {{{"a.kvo", "import \"b.kvo\"\n"}, {"b.kvo", "var v = 0\nimport \"a.kvo\"\n"}},
         {"b.kvo:2:9 Circular import detected: a.kvo -> b.kvo -> a.kvo",
          "a.kvo:1:9 Circular import detected: b.kvo -> a.kvo -> b.kvo"}},
        {{{"a.kvo", "import \"b.kvo\"\n"}, {"b.kvo", "import \"c.kvo\"\n"}, {"c.kvo", "import \"a.kvo\"\n"}},
         {"c.kvo:1:9 Circular import detected: a.kvo -> b.kvo -> c.kvo -> a.kvo",
          "a.kvo:1:9 Circular import detected: b.kvo -> c.kvo -> a.kvo -> b.kvo",
          "b.kvo:1:9 Circular import detected: c.kvo -> a.kvo -> b.kvo -> c.kvo"}},
    };
    for (const Case& c : cases) {
        // The fixture is set up once for the whole test, so errors of the previous case would
        // otherwise be counted again in this one.
        ErrorManager().ClearErrors();
        SourceProject p;
        for (const auto& [name, text] : c.Files) p.Write(std::string("Code/") + name, text);
        for (const auto& [name, text] : c.Files) p.Add(std::string("Code/") + name);
        p.Check();
        // The number of files, 1 to 3, tells which case failed.
        EXPECT_EQ(StageDiagnostics(dsSemantic), c.Expected) << c.Files.size();
    }
}

// An empty list proves two things at once: helper(1) found its function in the shared file, and
// the unknown call inside that function was not reported.
TEST_F(ImportCacheTest, AFileOutsideTheProjectIsSeenButNotChecked) {
    SourceProject p;
    p.Write("Code/main.kvo", "import \"../shared/lib.kvo\"\nhelper(1)\n");
    p.Write("shared/lib.kvo", "func helper(a)\n  undefinedThing()\nend\n");
    p.Add("Code/main.kvo");
    // The second argument marks the file as lying outside the project; the other files of these
    // tests are added without it.
    p.Add("shared/lib.kvo", true);
    p.Check();
    EXPECT_EQ(StageDiagnostics(dsSemantic), std::vector<std::string>{});
}

}  // namespace
