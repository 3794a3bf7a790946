// The completion's window-free pieces: the vocabulary, the popup's rows and
// what accepting one inserts, the context before the caret, and the import map.
#include "../IdeTestSupport.h"

#include "editor/KIVOCompletionList.h"
#include "editor/uCodeCompletionCore.h"
#include "editor/uCodeCompletionManager.h"
#include "language/KIVOParser.h"

namespace {

// Exercises completion without opening an editor, mostly by running tables of cases through plain
// objects. Vocabulary items and popup rows are built in memory and compared as records. The
// context cases turn one line and a caret column into dotted parts, with no project behind them.
// The import cases do need a project: the fixture writes files and makes nodes, one refresh
// computes the lists, and the lists are then read back by file name.
TEST(CompletionVocabulary, AppendsItsGroupsWithTheirKindsAndPriorities) {
    TCompletionItems items;
    items.push_back(std::make_unique<TCompletionItem>("mine", "", "", "Variable", 100));
    TCodeCompletionCore::AddStdFunctions(items);
    TCodeCompletionCore::AddConstants(items);
    TCodeCompletionCore::AddKeywords(items);
    // One item is there beforehand and the three calls append 133, so any word gained or lost
    // changes this sum. The item already present must stay first.
    ASSERT_EQ(items.size(), 1u + 133u);
    EXPECT_EQ(items[0]->Name, "mine");
    // Returns the first item of that name and throws when there is none, so a missing word fails
    // the test instead of giving a reference to nothing.
    auto find = [&](const std::string& name) -> const TCompletionItem& {
        for (const auto& i : items)
            if (i->Name == name) return *i;
        throw std::out_of_range(name);
    };
    struct TCase {
        const char* Name;
        const char* Kind;
        int Priority;
    } cases[] = {{"println", "StdFunction", 50}, {"tFloat", "Constant", 40}, {"ERR_TIME_OUT", "Error code", 30},
                 {"HW_WEB", "Constant", 30},     {"PI", "Constant", 50},     {"and", "Keyword", 20}};
    for (const TCase& c : cases) {
        EXPECT_EQ(find(c.Name).Kind, c.Kind) << c.Name;
        EXPECT_EQ(find(c.Name).Priority, c.Priority) << c.Name;
    }
    EXPECT_EQ(find("and").Detail, "");
    EXPECT_EQ(find("random").Detail, "([max] | [min, max]) : number");
    // The texts of a renamed code stay with its meaning.
    EXPECT_EQ(find("ERR_TIME_OUT").Description, "Occurs when an operation exceeds the time limit");
    EXPECT_EQ(find("ERR_TYPE_MISMATCH").Detail, "Invalid type error");
}

TEST(CompletionRows, FilterByTheTypedTextAnywhereIgnoringCase) {
    struct TCase {
        const char* Typed;
        const char* Label;
        bool Kept;
    } cases[] = {{"Map", "GridMap", true}, {"map", "GridMap", true}, {"Map", "Math", false},
                 {"", "Math", true},       {"x", "", false}};
    for (const TCase& c : cases) {
        TKIVOCompletionList list;
        // The typed text is set before the item is added. "Map" occurs inside "GridMap" and leaves
        // one row; it does not occur in "Math", which leaves none. Empty text keeps any label in
        // the table.
        list.CurrentString = c.Typed;
        list.AddItem(c.Label, "Module", "", "");
        EXPECT_EQ(list.Rows().size(), c.Kept ? 1u : 0u) << c.Typed << " / " << c.Label;
    }
}

TEST(CompletionRows, DetailColumnKindStylesAndAcceptedText) {
    // Four spaces join the detail and the description. With an empty detail the description stands
    // alone, without a leading gap.
    EXPECT_EQ((TCompletionRow{"f", "Function", "(a)", "Adds.", false}).DetailColumn(), "(a)    Adds.");
    EXPECT_EQ((TCompletionRow{"f", "Function", "", "Adds.", false}).DetailColumn(), "Adds.");
    // A description holding " - " stays one column: rows are records.
    EXPECT_EQ((TCompletionRow{"f", "Function", "", "a - b", false}).DetailColumn(), "a - b");

    // The last two cases pin the fallback: "keyword" in lower case gets the same grey and icon 0
    // as "Struct", so kinds are matched with regard to case.
    struct TStyleCase {
        const char* Kind;
        int R, G, B, Icon;
    } styles[] = {{"Keyword", 198, 121, 255, 8}, {"Method", 255, 137, 0, 9},       {"Error code", 255, 48, 48, 7},
                  {"Enum Member", 249, 147, 189, 17}, {"Struct", 154, 160, 174, 0}, {"keyword", 154, 160, 174, 0}};
    for (const TStyleCase& s : styles) {
        const TCompletionKindStyle style = CompletionKindStyle(s.Kind);
        EXPECT_EQ((std::vector<int>{style.R, style.G, style.B, style.Icon}), (std::vector<int>{s.R, s.G, s.B, s.Icon}))
            << s.Kind;
    }

    TKIVOCompletionList list;
    list.AddItem("println", "StdFunction", "(value1, value2, ...)", "Prints");
    list.AddNoMatchesItem();
    // Both rows are added before these references are taken, so the list does not change while
    // they are in use.
    const TCompletionRow& println = list.Rows()[0];
    const TCompletionRow& none = list.Rows()[1];
    ASSERT_TRUE(none.NoMatch);
    EXPECT_EQ(TKIVOCompletionList::AcceptedText(println, "", "pri"), "println");
    // A row without a match gives back what was typed. Enter adds nothing to it, while a typed "("
    // is appended: "xyz" becomes "xyz(".
    EXPECT_EQ(TKIVOCompletionList::AcceptedText(none, "", "xyz"), "xyz");
    EXPECT_EQ(TKIVOCompletionList::AcceptedText(none, "\r", "xyz"), "xyz");
    EXPECT_EQ(TKIVOCompletionList::AcceptedText(none, "(", "xyz"), "xyz(");
}

TEST(CompletionContext, ReadsTheDottedExpressionBeforeTheCaret) {
    // Columns count from 1 and the caret stands before the byte at its column: " foo.ba" has 7
    // bytes, so 8 is its end. A column past the end, such as 40, reads the line as if the caret
    // stood at its end.
    struct TCase {
        const char* Line;
        int Column;
        std::vector<std::string> Parts;
        bool HasDot, EndsWithDot;
        const char* Qualifier;
    } cases[] = {
        {" foo.ba", 8, {"foo", "ba"}, true, false, "foo"},
        {"Display.", 9, {"Display"}, true, true, "Display"},
        {"x", 2, {"x"}, false, false, ""},
        {"a..b", 5, {"a", "b"}, true, false, "a"},
        {"abc", 1, {}, false, false, ""},
        {"", 1, {}, false, false, ""},
        {"foo.ba", 40, {"foo", "ba"}, true, false, "foo"},
        {"....", 5, {}, true, true, ""},
        {"print(\"Dis", 11, {"Dis"}, false, false, ""},
        // Bytes after a multi-byte character: "é" is two of them.
        {"s = \"\xC3\xA9\"; p.na", 17, {"p", "na"}, true, false, "p"},
        {"import Lib.", 12, {"Lib"}, true, true, "Lib"},
    };
    for (const TCase& c : cases) {
        TContextResolver r;
        r.Resolve(c.Line, c.Column, 1, nullptr);
        EXPECT_EQ(r.Parts, c.Parts) << c.Line;
        EXPECT_EQ(r.HasDot, c.HasDot) << c.Line;
        EXPECT_EQ(r.EndsWithDot, c.EndsWithDot) << c.Line;
        // The qualifier leaves out the part still being typed: "foo.ba" gives "foo". After a
        // closing dot nothing is being typed yet, so "Display." gives "Display".
        EXPECT_EQ(r.QualifierPath(), c.Qualifier) << c.Line;
        EXPECT_EQ(r.ScopeNode, nullptr);
    }
}

class ImportMapTest : public ProjectFixture {
protected:
    // Writes the file and adds its node below the folder named by the first piece of the path,
    // making that folder at the root on first use. Imports are separated by commas; an empty
    // string is skipped because splitting it would yield one empty name.
    TProjectNode* code(const QString& relative, const QString& imports) {
        const QString p = write(relative, "x = 1\n");
        const QString folder = relative.section('/', 0, 0);
        TProjectNode* parent = manager->FindFolderByName(folder);
        if (!parent) parent = manager->AddFolder(folder, -1);
        TProjectNode* n = manager->AddCodeFile(p, parent->ID);
        n->FilePathRelative = QString(relative).replace('/', '\\');
        if (!imports.isEmpty()) n->Imports = imports.split(',');
        return n;
    }
};

TEST_F(ImportMapTest, FollowsImportsOfImportsOnceAndEndsCycles) {
    TProjectNode* a = code("Code/a.kvo", "b.kvo,Lib\\util.kvo");
    TProjectNode* b = code("Code/b.kvo", "a.kvo,c.kvo");
    TProjectNode* c = code("Code/c.kvo", "c.kvo");
    TProjectNode* util = code("Lib/util.kvo", "");
    TImportManager map;
    map.RefreshImports({a, b, c, util});
    ASSERT_NE(map.GetImports(a->FileName), nullptr);
    // The walk goes depth first and lists each name once: b, then b's own imports a and c, then
    // a's second import. The starting file is listed when something imports it, but its imports
    // are not followed again.
    EXPECT_EQ(*map.GetImports(a->FileName), (QStringList{"b.kvo", "a.kvo", "c.kvo", "Lib/util.kvo"}));
    // From b the walk enters a, which names b and Lib/util, and only then reaches c.
    EXPECT_EQ(*map.GetImports(b->FileName), (QStringList{"a.kvo", "b.kvo", "Lib/util.kvo", "c.kvo"}));
    EXPECT_EQ(*map.GetImports(c->FileName), (QStringList{"c.kvo"}));
    ASSERT_NE(map.GetImports(util->FileName), nullptr) << "a file without imports has an empty list";
    EXPECT_TRUE(map.GetImports(util->FileName)->isEmpty());
    // Null means the file is unknown to the map, unlike the empty list of a file without imports.
    EXPECT_EQ(map.GetImports("nowhere.kvo"), nullptr);
    // A file outside Code/ is named by its path in the slash form.
    EXPECT_EQ(ImportNameOf(util), "Lib/util.kvo");
    EXPECT_EQ(ImportNameOf(a), "a.kvo");
}

}  // namespace
