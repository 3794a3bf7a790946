// get_open_file, get_diagnostics and apply_edit against an editor of ours that
// holds its tabs as UTF-8 bytes, as the real one does.
#include "../FullDisk.h"
#include "McpTestSupport.h"
#include "ai/uMcpFileTools.h"
#include "ai/uMcpTools.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"

#include <QFileInfo>

namespace {

// Stands in for the code editor behind ICodeEditorService. Tabs are held by value and lookups hand
// out copies, so a tool can change a tab's text only through ReplaceText, which is also where the
// undo step is recorded.
class FakeEditor : public ICodeEditorService {
public:
    // Compares full paths exactly, upper and lower case included, and leaves the caller's tab
    // untouched when nothing matches.
    bool FindTab(const QString& path, TTabState& tab) override {
        for (auto& t : tabs)
            if (t.Path == path) {
                tab = t;
                return true;
            }
        return false;
    }
    bool ActiveTab(TTabState& tab) override {
        for (auto& t : tabs)
            if (t.Active) {
                tab = t;
                return true;
            }
        return false;
    }
    void OpenNode(TProjectNode* node) override {
        TTabState probe;
        // Opening a file twice keeps the first tab. Reading it again would replace unsaved text
        // with the text on disk.
        if (FindTab(node->FullPath, probe)) return;
        QFile f(node->FullPath);
        // A file that cannot be read opens no tab, so a later FindTab for it returns false.
        if (!f.open(QIODevice::ReadOnly)) return;
        TTabState t;
        t.Path = node->FullPath;
        t.Text = f.readAll();
        tabs.push_back(t);
    }
    // Ranges are byte offsets into the UTF-8 text, from inclusive and to exclusive, all measured
    // before the edit. They have to come last first and not overlap, so that a replacement never
    // shifts a range still to be done. For "k\nk\n" with both k replaced, the ranges are (2,3) and
    // then (0,1).
    bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                     const QString& text) override {
        for (auto& t : tabs) {
            if (t.Path != path) continue;
            undo.push_back(t.Text);  // one step for the whole edit
            // Starting from the size of the text makes the first check also refuse a range that
            // runs past the end.
            std::int64_t previous = t.Text.size();
            for (const auto& [from, to] : ranges) {
                EXPECT_LE(to, previous);  // last first
                previous = from;
                t.Text.replace(from, to - from, text.toUtf8());
            }
            t.Unsaved = true;
            return true;
        }
        return false;
    }
    QList<TDiagnostic> Diagnostics() override { return diagnostics; }
    // Puts back the text saved by the latest ReplaceText. One stack serves all tabs, so call it
    // for the tab that was edited last.
    void Undo(const QString& path) {
        for (auto& t : tabs)
            if (t.Path == path && !undo.empty()) {
                t.Text = undo.back();
                undo.pop_back();
            }
    }
    // The marker "<not open>" keeps a missing tab apart from an open tab with no text.
    QByteArray TextOf(const QString& path) {
        TTabState t;
        return FindTab(path, t) ? t.Text : QByteArray("<not open>");
    }
    std::vector<TTabState> tabs;
    std::vector<QByteArray> undo;
    QList<TDiagnostic> diagnostics;
};

// Calls the tool by name through the dispatcher, so argument checks and error answers are tested
// along with the work itself.
McpJson Tool(const std::string& name, const McpJson& args) { return McpDispatchTool(name, args, nullptr); }

// Gives each test a project with a 2000-line file and a three-line file, both on disk and listed
// in the project but not open in the editor.
class McpFileToolsTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        editor = std::make_shared<FakeEditor>();
        ProvideService<ICodeEditorService>(editor);
        QByteArray big;
        for (int i = 1; i <= 2000; ++i) big += "line " + QByteArray::number(i) + "\n";
        longNode = manager->AddCodeFile(write("Code/long.kvo", big), root("Code")->ID);
        mainNode = manager->AddCodeFile(write("Code/main.kvo", "a\nb\nc\n"), root("Code")->ID);
    }
    void TearDown() override {
        // The service slot outlives the test, so the fake is taken out before the project it
        // refers to is torn down.
        ProvideService<ICodeEditorService>(nullptr);
        ProjectFixture::TearDown();
    }
    std::shared_ptr<FakeEditor> editor;
    TProjectNode *longNode = nullptr, *mainNode = nullptr;
};

TEST_F(McpFileToolsTest, ReadsRangesFromDiskAndEditor) {
    struct Case {
        McpJson args;
        QString lines;
        QString first, last;
    } cases[] = {
        {{{"file", "Code/long.kvo"}, {"from_line", 10}, {"to_line", 5000}}, "Lines: 10 to 1509 of 2000",
         "   10  line 10", "(491 more lines: call again with from_line 1510)"},
        {{{"file", "long.kvo"}, {"from_line", "abc"}, {"to_line", 3}}, "Lines: 1 to 3 of 2000", "    1  line 1",
         "(1997 more lines: call again with from_line 4)"},
        {{{"file", "long.kvo"}, {"from_line", 1e20}}, "Lines: none (the file has 2000 lines)", "", ""},
        {{{"file", "Code/main.kvo"}}, "Lines: 3", "    1  a", "    3  c"},
    };
    for (const auto& c : cases) {
        const QStringList out = Text(Tool("get_open_file", c.args)).split('\n');
        // The answer has the file, the line count and a blank line before the text, so the text
        // starts at out[3]. This check also guards the indexing below.
        ASSERT_GE(out.size(), 3);
        EXPECT_TRUE(out[0].endsWith("  (not open in the editor: read from disk)")) << out[0].toStdString();
        EXPECT_EQ(out[1], c.lines);
        EXPECT_EQ(out.size() > 3 ? out[3] : QString(), c.first);
        EXPECT_EQ(out.back(), c.last.isEmpty() ? QString() : c.last);
    }

    // Open, active, with unsaved text and a selection that ends at the start of a line.
    FakeEditor::TTabState tab;
    tab.Path = mainNode->FullPath;
    tab.Active = true;
    tab.Unsaved = true;
    // Differs from the file on disk in both content and length, so an answer read from the disk
    // could not pass.
    tab.Text = "a\nB!\nc\nd\ne\n";
    tab.CaretLine = 2;
    tab.CaretColumn = 3;
    tab.SelStartLine = 3;
    tab.SelStartColumn = 1;
    tab.SelEndLine = 5;
    tab.SelEndColumn = 1;
    tab.SelectedText = "c\nd\n";
    editor->tabs.push_back(tab);
    // With no file argument the tool takes the active tab.
    EXPECT_EQ(Text(Tool("get_open_file", McpJson::object())),
              "File: Code/main.kvo  (has unsaved changes: this is the text in the editor)\nLines: 5\n"
              "Cursor: line 2, column 3\nSelected text (lines 3 to 4):\nc\nd\n\n(end of the selected text)\n\n"
              "    1  a\n    2  B!\n    3  c\n    4  d\n    5  e");
}

TEST_F(McpFileToolsTest, RefusalsAndTheEmptyEditorSlot) {
    QTemporaryDir elsewhere;
    QFile secret(elsewhere.path() + "/secret.kvo");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret\n");
    secret.close();
    // The file is added as an ordinary one and only then swapped for a link, so the project lists
    // a path inside its folder while the content lies outside. A check on the path alone would let
    // it through.
    manager->AddCodeFile(write("Code/link.kvo"), root("Code")->ID);
    ASSERT_TRUE(QFile::remove(path("Code/link.kvo")));
    ASSERT_TRUE(QFile::link(secret.fileName(), path("Code/link.kvo")));
    const QString outside = "\"Code/link.kvo\" lies outside the project folder (a link that points out of it): KIVO IDE "
                            "does not read or change it through the AI tools.";
    // Wrong types are refused, not converted: new_text given as 5 counts as missing, and
    // whole_file given as "yes" does not count as true. Paths that climb out of the project get
    // the same answer as unknown files, while the listed link gets its own.
    struct Case {
        const char* tool;
        McpJson args;
        QString expected;
    } cases[] = {
        {"get_open_file", {{"file", "../outside.kvo"}}, "The project has no file \"../outside.kvo\". Call project_info to see its files."},
        {"get_open_file", {{"file", "/etc/passwd"}}, "The project has no file \"/etc/passwd\". Call project_info to see its files."},
        {"get_open_file", {{"file", "Code/link.kvo"}}, outside},
        {"apply_edit", {{"file", "Code/link.kvo"}, {"old_text", "secret"}, {"new_text", "x"}}, outside},
        {"apply_edit", {{"file", "Code/../../x.kvo"}, {"old_text", "a"}, {"new_text", "x"}},
         "The project has no file \"Code/../../x.kvo\". Call project_info to see its files, or create_file to add a new one."},
        {"apply_edit", {{"file", "main.kvo"}, {"old_text", "a"}, {"new_text", 5}}, "apply_edit needs \"new_text\"."},
        {"apply_edit", {{"file", "main.kvo"}, {"old_text", "a"}}, "apply_edit needs \"new_text\"."},
        {"apply_edit", {{"file", "main.kvo"}, {"new_text", "x"}, {"whole_file", "yes"}},
         "apply_edit needs \"old_text\" (the text to replace), or whole_file set to true to replace all the text of the file."},
        {"apply_edit", {{"file", "main.kvo"}, {"old_text", "a"}, {"new_text", "a"}},
         "old_text and new_text are the same: nothing to change."},
        {"apply_edit", {{"new_text", "a"}}, "apply_edit needs \"file\": the path of the file, as project_info lists it."},
    };
    for (const auto& c : cases) {
        McpJson r = Tool(c.tool, c.args);
        EXPECT_TRUE(IsError(r)) << c.tool;
        EXPECT_EQ(Text(r), c.expected) << c.tool;
    }
    EXPECT_EQ(read("Code/main.kvo"), "a\nb\nc\n");
    // The refusals come before the file is opened, so no tab appears for an edit that was not
    // made.
    EXPECT_TRUE(editor->tabs.empty());

    // An empty slot is a state the tools have to expect. The edit asked for here is valid, so the
    // missing editor is the only reason left to refuse it.
    ProvideService<ICodeEditorService>(nullptr);
    McpJson r = Tool("apply_edit", {{"file", "main.kvo"}, {"old_text", "a"}, {"new_text", "x"}});
    EXPECT_EQ(Text(r), "The code editor of KIVO IDE is not ready.");
    EXPECT_EQ(Text(Tool("get_open_file", McpJson::object())), "The code editor of KIVO IDE is not ready.");
}

TEST_F(McpFileToolsTest, ApplyEditCases) {
    // Matches are found from the left and do not overlap, so "aa" occurs once in "aaa" and gives
    // "Xa". A line break in new_text goes in as given, even into a file with \r\n. In the accented
    // case é takes 2 bytes and the emoji 4, which puts "t = 1" at byte 14 but at QString index 11;
    // mixing the two would replace the wrong bytes. Replacing the whole file with "1\n2\n3" adds
    // the final line break.
    struct Case {
        QByteArray disk;
        McpJson args;
        // Since empty stands for a refusal, this table cannot hold an edit that leaves a file
        // empty.
        QByteArray after;  // empty: refused
        QString firstLine;
    } cases[] = {
        {"aaa\n", {{"old_text", "aa"}, {"new_text", "X"}}, "Xa\n", "Edited Code/edit.kvo: 1 replacement(s)."},
        {"aaa\n", {{"old_text", "aa"}, {"new_text", "X"}, {"replace_all", true}}, "Xa\n", "Edited Code/edit.kvo: 1 replacement(s)."},
        {"x = 1;\r\ny = 2;\r\n", {{"old_text", "x = 1;\r\ny"}, {"new_text", "x = 3;\nz"}}, "x = 3;\nz = 2;\r\n",
         "Edited Code/edit.kvo: 1 replacement(s)."},
        {"s = \"\xc3\xa9\xf0\x9f\x98\x80\"; t = 1;\n", {{"old_text", "t = 1"}, {"new_text", "t = 22"}},
         "s = \"\xc3\xa9\xf0\x9f\x98\x80\"; t = 22;\n", "Edited Code/edit.kvo: 1 replacement(s)."},
        {"k\nk\n", {{"old_text", "k"}, {"new_text", "m"}}, "", "old_text appears 2 times in Code/edit.kvo. Add lines around it until it is unique, or set replace_all to true."},
        {"k\nk\n", {{"old_text", "k"}, {"new_text", "m"}, {"replace_all", "TRUE"}}, "m\nm\n", "Edited Code/edit.kvo: 2 replacement(s)."},
        {"k\n", {{"old_text", "q"}, {"new_text", "m"}}, "", "old_text is not in Code/edit.kvo. It has to match the file exactly, spaces and line breaks included. Read the file again with get_open_file and copy the text from there (without the line numbers)."},
        {"one\ntwo\n", {{"whole_file", true}, {"new_text", "1\n2\n3"}}, "1\n2\n3\n", "Replaced all the text of Code/edit.kvo: it now has 3 lines."},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a file of its own, because a tab left open by an earlier case would be
        // edited instead of the new content on disk.
        const QString name = QString("Code/edit%1.kvo").arg(n++);
        TProjectNode* node = manager->AddCodeFile(write(name, c.disk), root("Code")->ID);
        McpJson args = c.args;
        args["file"] = name.toStdString();
        McpJson r = Tool("apply_edit", args);
        QString expected = c.firstLine;
        // The table writes Code/edit.kvo for every case; the numbered name is put in here.
        expected.replace("Code/edit.kvo", name);
        EXPECT_EQ(Text(r).split('\n')[0], expected) << name.toStdString();
        EXPECT_EQ(IsError(r), c.after.isEmpty());
        // Holds for accepted edits as well: they change only the tab, and saving is left to the
        // user or to a build.
        EXPECT_EQ(read(name), c.disk);  // the disk is never written
        if (!c.after.isEmpty()) {
            EXPECT_EQ(editor->TextOf(node->FullPath), c.after) << name.toStdString();
            // One step undoes the whole edit.
            editor->Undo(node->FullPath);
            // The tab was filled from disk when the edit opened it, so a single undo has to give
            // back those exact bytes, even after several replacements.
            EXPECT_EQ(editor->TextOf(node->FullPath), c.disk);
        }
    }
}

// Two files whose names differ only in case hold the same text, so an edit to the wrong one would
// succeed without any error. Having both needs a file system that tells upper and lower case
// apart.
TEST_F(McpFileToolsTest, ApplyEditEditsTheExactCaseFileAndShowsContext) {
    TProjectNode* lower = manager->AddCodeFile(write("Code/enemy.kvo", "hp = 1;\n"), root("Code")->ID);
    TProjectNode* upper = manager->AddCodeFile(write("Code/Enemy.kvo", "hp = 1;\n"), root("Code")->ID);
    McpJson r = Tool("apply_edit", {{"file", "Code/Enemy.kvo"}, {"old_text", "hp = 1"}, {"new_text", "hp = 2"}});
    EXPECT_EQ(Text(r), "Edited Code/Enemy.kvo: 1 replacement(s).\nNot saved: the tab is marked as modified, and the user "
                       "can undo it with Ctrl+Z. build and run save it before compiling.\n\nAs it is now:\n    1  hp = 2;");
    EXPECT_EQ(editor->TextOf(upper->FullPath), "hp = 2;\n");
    // Still not open: the lookup did not even load the other file on its way to the right one.
    EXPECT_EQ(editor->TextOf(lower->FullPath), "<not open>");
    EXPECT_TRUE(Text(Tool("get_open_file", {{"file", "Code/Enemy.kvo"}}))
                    .startsWith("File: Code/Enemy.kvo  (has unsaved changes: this is the text in the editor)"));

    // A long file: context from two lines before to two after, at most 41 lines.
    McpJson big = Tool("apply_edit", {{"file", "Code/long.kvo"}, {"old_text", "line 100\n"},
                                      {"new_text", QString("x\n").repeated(60).toStdString()}});
    const QStringList out = Text(big).split('\n');
    EXPECT_EQ(out[4], "   98  line 98");
    // Four lines come before the context: the result, the note on saving, a blank line and "As it
    // is now:".
    EXPECT_EQ(out.size(), 4 + 41);
}

// A bare file name as filter matches in every folder, so Enemy.kvo selects the one in Code and the
// one in Code/Enemies, but nothing of main.kvo.
TEST_F(McpFileToolsTest, DiagnosticsWithFilterAndBuildSection) {
    TProjectNode* other = manager->AddFolder("Enemies", root("Code")->ID);
    manager->AddCodeFile(write("Code/Enemies/Enemy.kvo", "x"), other->ID);
    // The fields are path, severity, line, column and message; severity 1 is shown as error and 2
    // as warning. The line break inside "bad\nthing" has to come out as a space, because the
    // answer gives each problem one line.
    editor->diagnostics = {{path("Code/Enemy.kvo"), 1, 3, 4, "bad\nthing"},
                           {path("Code/Enemies/Enemy.kvo"), 2, 1, 1, "hm"},
                           {path("Code/main.kvo"), 1, 1, 1, "other"},
                           {path("Code/main.kvo"), 0, 1, 1, "none"}};
    // Plays a whole build through the hooks in the order start, message, finish, and the tool
    // reports on it afterwards.
    McpOnBuildStarted();
    McpOnBuildMessage("Error", path("Code/main.kvo"), 2, 5, "oops");
    McpOnBuildFinished(false, 1, 0);
    const QString text = Text(Tool("get_diagnostics", {{"file", "Enemy.kvo"}}));
    EXPECT_TRUE(text.startsWith("Project: Demo\nOnly the problems of: Enemy.kvo\n\n## Problems the code editor marks\n"
                                "error  Code/Enemy.kvo (3:4): bad thing\nwarning  Code/Enemies/Enemy.kvo (1:1): hm\n"
                                "(line:column."))
        << text.toStdString();
    // The filter hides the message, which belongs to main.kvo, but not the result: the totals
    // still count the whole build, so a filtered answer cannot look like a success.
    EXPECT_TRUE(text.contains("it FAILED, with 1 error(s) and 0 warning(s).\nNo messages for that file.\n"
                              "(the code may have changed since that build)"))
        << text.toStdString();
    // A file outside the project: the answer says so, not a clean list alone.
    for (const char* outside : {"../../../outside/secret.kvo", "/etc/secret.kvo"}) {
        const QString answer = Text(Tool("get_diagnostics", {{"file", outside}}));
        EXPECT_TRUE(answer.startsWith("Project: Demo\n\"" + QString(outside) +
                                      "\" lies outside the project folder: get_diagnostics lists only the problems of "
                                      "the project's own files, so none are listed for it.\n"))
            << answer.toStdString();
    }
    // With no filter the build message comes back, with its own line and column.
    EXPECT_TRUE(Text(Tool("get_diagnostics", McpJson::object())).contains("error  Code/main.kvo (2:5): oops"));
}

// A node the project file places outside is no link, and is not called one.
TEST(McpOutsideText, SaysWhatTakesTheFileOut) {
    // The reason is worked out from the path text alone. A path that neither climbs with .. nor
    // starts at the root can only leave the project through a link.
    EXPECT_TRUE(McpOutsideProjectText("Code/link.kvo").contains("(a link that points out of it)"));
    // Backslashes count as separators too, so "Code\\..\\..\\x.kvo" is seen to climb out on any
    // platform.
    for (const char* placed : {"../elsewhere/x.kvo", "Code\\..\\..\\x.kvo", "/etc/x.kvo"})
        EXPECT_TRUE(McpOutsideProjectText(placed).contains("(the project file places it there)")) << placed;
}

// As build's report: the first 200, and how many there are.
TEST_F(McpFileToolsTest, DiagnosticsAreCapped) {
    editor->diagnostics.clear();
    // Each problem sits on its own line number, so finding 200:1 right before the notice proves
    // that the first 200 were kept, in order.
    for (int i = 1; i <= 5000; ++i) editor->diagnostics.push_back({path("Code/main.kvo"), 1, i, 1, "bad"});
    const QString text = Text(Tool("get_diagnostics", McpJson::object()));
    EXPECT_EQ(text.count("error  Code/main.kvo ("), 200);
    EXPECT_TRUE(text.contains("error  Code/main.kvo (200:1): bad\n(the first 200 of 5000 problems: fix these first"))
        << text.left(300).toStdString();
    // A line here takes about 33 characters, so 200 make some 6,600, while all 5000 would go far
    // past the limit.
    EXPECT_LT(text.size(), 20000);
}

}  // namespace

#include "ai/uMcpFileChanges.h"
#include "shell/UtilsIDE.h"
#include "shell/uExplorerModel.h"

namespace {

// Adds what creating, deleting and renaming need beyond the editor: an explorer model with its
// commands, and a main file for the project.
class McpFileChangesTest : public McpFileToolsTest {
protected:
    void SetUp() override {
        McpFileToolsTest::SetUp();
        // Without a main file set, delete_file would have no reason to refuse Code/main.kvo.
        manager->MainFileID = mainNode->ID;
        model = std::make_unique<TExplorerTreeModel>();
        // The commands work on the model by reference, so the model is made first and has to
        // outlive them.
        commands = std::make_unique<TExplorerCommands>(*model);
        McpSetExplorer(commands.get());
    }
    void TearDown() override {
        // The tools hold a plain pointer to the commands, so it is cleared before they are
        // destroyed; then come the commands, then the model.
        McpSetExplorer(nullptr);
        commands.reset();
        model.reset();
        McpFileToolsTest::TearDown();
    }
    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
};

TEST_F(McpFileChangesTest, CreateFileNamesAndContent) {
    const QString invalid = " is not a valid name for a new code file. Use letters, digits and _ only, starting with a "
                            "letter, with no folders and ending in .kvo: for example \"Enemy.kvo\". A name ending in .txt "
                            "or .md makes a text document instead.";
    for (const char* bad : {"2Enemy", "_Enemy", "Enemy.old.kvo", "Code/Enemy", "../Enemy.kvo"}) {
        McpJson r = Tool("create_file", {{"name", bad}});
        // A name with no dot gets .kvo before it is checked, and the refusal quotes that longer
        // form: "2Enemy" is reported as "2Enemy.kvo".
        EXPECT_EQ(Text(r), "\"" + QString(bad) + (QString(bad).contains('.') ? "" : ".kvo") + "\"" + invalid) << bad;
    }
    // The limit of 64 counts the extension: 62 letters make 66 and are refused, 60 make exactly 64
    // and pass.
    EXPECT_TRUE(IsError(Tool("create_file", {{"name", QString(62, 'a').toStdString()}})));  // 66 with .kvo
    EXPECT_FALSE(IsError(Tool("create_file", {{"name", QString(60, 'a').toStdString()}})));
    EXPECT_TRUE(IsError(Tool("create_file", {{"name", "My Notes.md"}})));

    // A file on disk that the project does not list is never replaced.
    write("Code/Stray.kvo", "keep me");
    McpJson r = Tool("create_file", {{"name", "Stray"}, {"content", "x"}});
    // The check looks at the disk as well as the project, so the answer is the same for a file
    // that only lies in the folder.
    EXPECT_EQ(Text(r), "The project already has a file called \"Stray.kvo\". create_file never overwrites: change that "
                       "one with apply_edit, or choose another name.");
    EXPECT_EQ(read("Code/Stray.kvo"), "keep me");

    r = Tool("create_file", {{"name", "Enemy"}, {"content", "a\r\nb\nc"}});
    EXPECT_EQ(Text(r), "Created Code/Enemy.kvo (3 lines) and added it to the project. It is open in the editor. To use "
                       "it from another file, that file needs: import \"Enemy.kvo\"");
    // Line breaks are all written as \r\n. The one that was already \r\n is not doubled, the lone
    // \n is converted and the last line gets its own, which makes 3 lines.
    EXPECT_EQ(read("Code/Enemy.kvo"), "a\r\nb\r\nc\r\n");
    EXPECT_NE(manager->FindNodeByFileName("Enemy.kvo"), nullptr);
    EXPECT_NE(editor->TextOf(path("Code/Enemy.kvo")), "<not open>");

    r = Tool("create_file", {{"name", "Notes.md"}, {"content", "# Notes"}});
    EXPECT_TRUE(Text(r).startsWith("Created Notes.md (1 lines) at the root of the project, as a text document"))
        << Text(r).toStdString();
    EXPECT_EQ(read("Notes.md"), "# Notes\r\n");
    QDir code(path("Code"));
    // New files are written under a temporary hidden name first; none may remain after the calls
    // above.
    EXPECT_TRUE(code.entryList({".kivo-new-*"}, QDir::Hidden | QDir::Files).isEmpty());

    // A full disk: the reason, and nothing left behind.
    for (const char* name : {"Full", "Full.md"}) {
        {
            // The limit lasts only as long as this object, so it ends before the checks and before
            // the next name is tried.
            TFullDisk full;
            r = Tool("create_file", {{"name", name}, {"content", "a line"}});
        }
        EXPECT_TRUE(IsError(r)) << name;
        EXPECT_TRUE(Text(r).startsWith("KIVO IDE could not create \"" + QString(name) + (QString(name).contains('.') ? "" : ".kvo") +
                                       "\". Could not write "))
            << Text(r).toStdString();
        EXPECT_TRUE(Text(r).endsWith(": File too large")) << Text(r).toStdString();
        // A file cut short must not stay behind under its final name, or the next try would be
        // refused as already existing.
        EXPECT_FALSE(QFileInfo::exists(path("Code/Full.kvo")) || QFileInfo::exists(path("Full.md"))) << name;
    }
    EXPECT_TRUE(code.entryList({"*.kivo-save"}, QDir::Hidden | QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(path("")).entryList({"*.kivo-save"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(McpFileChangesTest, DeleteGoesToTheTrashOrNowhere) {
    // The sprite can be referred to in two ways, by file name in code and by node id in scenes,
    // and the search has to cover both.
    TProjectNode* sprite = manager->AddSpriteFile(write("Sprites/hero.spr", "s"), root("Sprites")->ID);
    ASSERT_NE(sprite, nullptr);
    // 15 code files name the sprite's file; one scene holds its id, another only 170.
    for (int i = 0; i < 15; ++i)
        manager->AddCodeFile(write(QString("Code/u%1.kvo").arg(i, 2, 10, QChar('0')), "load(\"hero.spr\")"), root("Code")->ID);
    const QString id = QString::number(sprite->ID);
    TProjectNode* scenes = root("Scenes");
    ASSERT_NE(scenes, nullptr);
    manager->AddSceneFile(write("Scenes/a.scn", ("{\"nodeid\" : " + id + ",").toUtf8()), scenes->ID);
    // This number is the id with a 0 added, so 17 would become 170. Only a match on the whole
    // number keeps this scene out of the list.
    manager->AddSceneFile(write("Scenes/b.scn", ("{\"nodeid\" : " + id + "0,").toUtf8()), scenes->ID);

    McpJson r = Tool("delete_file", {{"file", "Code/main.kvo"}});
    EXPECT_TRUE(Text(r).startsWith("Code/main.kvo is the main file of the project and cannot be deleted"));
    r = Tool("delete_file", {{"file", "Code"}});
    EXPECT_EQ(Text(r), "Code is a folder: only files can be deleted.");

    const QStringList before = TrashedNames();
    r = Tool("delete_file", {{"file", "Sprites/hero.spr"}});
    EXPECT_FALSE(IsError(r)) << Text(r).toStdString();
    EXPECT_TRUE(Text(r).startsWith("Deleted Sprites/hero.spr: it is no longer in the project, and the file is in the "
                                   "trash, where the user can restore it.\nThese files still name or use it: "))
        << Text(r).toStdString();
    // 15 code files and one scene make 16 users; 12 are named and the other 4 only counted.
    EXPECT_TRUE(Text(r).contains(" and 4 more. Change them")) << Text(r).toStdString();  // 16 files, 12 named
    // The order of the list is not fixed here, so the scene may be among the names or among those
    // counted.
    EXPECT_TRUE(Text(r).contains("Scenes/a.scn") || Text(r).contains(" more"));
    EXPECT_FALSE(Text(r).contains("Scenes/b.scn"));
    EXPECT_FALSE(exists("Sprites/hero.spr"));
    // Exactly one new entry shows that the sprite was moved to the trash and not simply removed.
    EXPECT_EQ(TrashedNames().size(), before.size() + 1);

    // No trash to be had: nothing is deleted.
    TProjectNode* other = manager->AddCodeFile(write("Code/other.kvo", "o"), root("Code")->ID);
    const QString trash = QString(qgetenv("XDG_DATA_HOME")) + "/Trash";
    QDir(trash).removeRecursively();
    // A plain file where the trash folder belongs keeps that folder from being made again.
    WriteFileAtomically(trash, "not a folder");
    r = Tool("delete_file", {{"file", "Code/other.kvo"}});
    EXPECT_TRUE(IsError(r));
    EXPECT_TRUE(exists("Code/other.kvo"));
    // The project entry has to survive too. Taking the node out before the move to the trash
    // succeeds would leave a file that the project no longer lists.
    EXPECT_EQ(manager->FindNodeById(other->ID), other);
}

TEST_F(McpFileChangesTest, RenameNeverReplaces) {
    manager->AddCodeFile(write("Code/Hero.kvo", "h"), root("Code")->ID);
    manager->AddCodeFile(write("Code/user.kvo", "import \"Hero.kvo\""), root("Code")->ID);
    // Only on disk, so a check against the project alone would miss it and the rename would
    // replace it.
    write("Code/Taken.kvo", "not in the project");
    // The order of the checks shows in the answers. A folder part is reported before a wrong
    // extension, so "..\\x.txt" gets the folder message and "Player.txt" the one about the
    // extension. "hero" differs from Hero only in case and counts as the same name.
    struct Case {
        const char* newName;
        QString expected;
    } refusals[] = {
        {"Player.txt", "The extension of a file cannot change: Hero.kvo stays a .kvo file. Give the new name with no extension."},
        {"hero", "Code/Hero.kvo is already called that."},
        {"Lib/Player", "\"Lib/Player\" is not a valid new name: it names a folder, and rename_file does not move a file to another folder. Give the new name alone, with letters, digits and _ only, starting with a letter."},
        // The folder part is the fault, whatever the extension after it.
        {"../../../outside/evil", "\"../../../outside/evil\" is not a valid new name: it names a folder, and rename_file does not move a file to another folder. Give the new name alone, with letters, digits and _ only, starting with a letter."},
        {"..\\x.txt", "\"..\\x.txt\" is not a valid new name: it names a folder, and rename_file does not move a file to another folder. Give the new name alone, with letters, digits and _ only, starting with a letter."},
        {"bad name", "\"bad name.kvo\" is not a valid new name. Use letters, digits and _ only, starting with a letter and with no folders: rename_file does not move a file to another folder."},
        {"Taken", "There is already a file called \"Taken.kvo\" in that folder. rename_file never overwrites."},
        {"main", "There is already a file called \"main.kvo\" in that folder. rename_file never overwrites."},
    };
    // All refusals aim at the same file, so one that renamed it by mistake would make the
    // following cases fail as well.
    for (const auto& c : refusals) {
        McpJson r = Tool("rename_file", {{"file", "Code/Hero.kvo"}, {"new_name", c.newName}});
        EXPECT_TRUE(IsError(r)) << c.newName;
        EXPECT_EQ(Text(r), c.expected) << c.newName;
    }
    EXPECT_EQ(read("Code/Taken.kvo"), "not in the project");
    // user.kvo still imports the old name. The tool finds and names such files but leaves them as
    // they are, so the caller has to update them.
    McpJson r = Tool("rename_file", {{"file", "Code/Hero.kvo"}, {"new_name", "Player"}});
    EXPECT_EQ(Text(r), "Renamed Code/Hero.kvo to Code/Player.kvo.\nA file that imports it now needs: import "
                       "\"Player.kvo\"\nThese files still name it by its old name: Code/user.kvo. Nothing was changed "
                       "in them: change them yourself.");
    EXPECT_TRUE(exists("Code/Player.kvo"));
    EXPECT_FALSE(exists("Code/Hero.kvo"));
}

}  // namespace
