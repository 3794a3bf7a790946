/*
 * Tests markers in comments from the parser up to the window. ParseComment judges the text of a
 * single comment, Refresh scans files from a temporary folder into sorted records, and the window
 * groups those records under file rows. The window asks its Sources callback for the files and
 * reports an opened row through OnOpen. In each window test the manager is declared before the
 * window, so it outlives it.
 */
#include "language/uTodoManager.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace {

TEST(TodoList, MarkersInComments) {
    struct Case {
        const char* Text;
        bool Found;
        TTodoTag Tag;
        const char* Message;
    } cases[] = {
        {" TODO: tidy up", true, ttTodo, "tidy up"},
        {" todo tidy up", false, ttTodo, ""},
        {" FIXME TODO later", true, ttFixme, "TODO later"},
        {" TODO later, FIXME now", true, ttFixme, "now"},
        {" TODOS", false, ttTodo, ""},
        {" MYTODO", false, ttTodo, ""},
        {" TODO_1", false, ttTodo, ""},
        {" TODO:", true, ttTodo, ""},
    };
    for (const Case& c : cases) {
        TTodoTag tag = ttTodo;
        std::string message;
        EXPECT_EQ(TTodoManager::ParseComment(c.Text, tag, message), c.Found) << c.Text;
        // Rows without a marker carry filler for tag and message, so only the result is compared
        // there.
        if (!c.Found) continue;
        EXPECT_EQ(tag, c.Tag) << c.Text;
        EXPECT_EQ(message, c.Message) << c.Text;
    }
}

TEST(TodoList, ScanSortsByPriorityAndCountsEveryKind) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("main.kvo").toStdString();
    // The unnamed stream closes at the end of the statement, so the text is on disk before Refresh
    // reads it.
    std::ofstream(path) << "// TODO: one\nvar x = 1 /* NOTE check this */\n// FIXME broken\r\n";
    TTodoManager m;
    // The second source does not exist; it adds no records and does not stop the scan of the
    // first.
    m.Refresh({{3, path}, {4, dir.filePath("missing.kvo").toStdString()}});
    ASSERT_EQ(m.Total(), 3);
    EXPECT_EQ(m.Records()[0].Tag, ttFixme);
    EXPECT_EQ(m.Records()[0].Line, 3);
    EXPECT_EQ(m.Records()[1].Tag, ttNote);
    EXPECT_EQ(m.Records()[1].Message, "check this");
    // The column is where the comment opens, not where the word NOTE stands: "var x = 1 " takes 10
    // columns, so the comment starts at 11.
    EXPECT_EQ(m.Records()[1].Column, 11);
    EXPECT_EQ(m.Records()[2].NodeId, 3);
    EXPECT_EQ(m.FilterByTags({ttTodo}).size(), 1u);
    // Kinds that were not found are left out of the status line.
    EXPECT_EQ(m.StatusLine(), "TODO: 1  |  FIXME: 1  |  NOTE: 1  |  Total: 3");
    // A value outside the enumeration still gets a name and a priority.
    EXPECT_EQ(TTodoManager::TagName(42), "TODO");
    EXPECT_EQ(TTodoManager::TagPriority(42), 9);
}

}  // namespace

#include "language/widgets/uFormTodoWindow.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QToolButton>

#include <QLabel>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

TEST(TodoList, WindowGroupsByFileAndShowsOnlyVisibleKinds) {
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.kvo").toStdString(), b = dir.filePath("b.kvo").toStdString();
    std::ofstream(a) << "// TODO: tidy up\n// BUG x\n";
    std::ofstream(b) << "// HACK only\n";
    TTodoManager m;
    TFormTodoWindow w(m);
    w.Sources = [&] { return std::vector<TTodoSource>{{1, a}, {2, b}}; };
    std::vector<std::tuple<int, int, int>> opened;
    w.OnOpen = [&](std::int32_t id, std::int32_t line, std::int32_t col) { opened.emplace_back(id, line, col); };
    w.RefreshTodos();
    // The status counts hidden kinds too: the total is 3 while the tree shows one marker.
    EXPECT_EQ(w.Status()->text(), "TODO: 1  |  HACK: 1  |  BUG: 1  |  Total: 3");
    // Only TODO at first: b.kvo, whose only marker is hidden, has no row.
    ASSERT_EQ(w.Model()->rowCount(), 1);
    const QStandardItem* file = w.Model()->item(0);
    EXPECT_EQ(file->text(), "a.kvo");
    ASSERT_EQ(file->rowCount(), 1);
    EXPECT_EQ(file->child(0)->text(), "[TODO] Line 1: tidy up");
    w.OpenRow(file->child(0)->index());
    EXPECT_EQ(opened, (std::vector<std::tuple<int, int, int>>{{1, 1, 1}}));
    // A toggle rebuilds the rows at once, with no new call to RefreshTodos.
    w.ToggleTag(ttBug);
    // The BUG marker sorts first, so its file row holds it first.
    ASSERT_EQ(w.Model()->rowCount(), 1);
    EXPECT_EQ(w.Model()->item(0)->child(0)->text(), "[BUG] Line 2: x");
    w.ToggleTag(ttHack);
    EXPECT_EQ(w.Model()->rowCount(), 2);
}

// The kinds are told apart by their pictures, not by a letter (TODO and TEMP
// both begin with T); the buttons have the theme's tab look.
TEST(TodoList, CategoryButtonsArePicturesWithTheTabLook) {
    TDataModule1 icons(nullptr, KIVO_SOURCE_DIR "/ide");
    DataModule1 = &icons;
    QTemporaryDir dir;
    const std::string a = dir.filePath("a.kvo").toStdString();
    std::ofstream(a) << "// TODO one\n// TEMP two\n";
    TTodoManager m;
    TFormTodoWindow w(m);
    w.Sources = [&] { return std::vector<TTodoSource>{{1, a}}; };
    // TEMP is hidden at first; without this toggle the file row below would have one child, not
    // two.
    w.ToggleTag(ttTemp);
    w.RefreshTodos();
    QList<QImage> pictures;
    for (int t = 0; t < kTodoTagCount; ++t) {
        QToolButton* b = w.CategoryButton(TTodoTag(t));
        SCOPED_TRACE(b->toolTip().toStdString());
        EXPECT_TRUE(b->text().isEmpty());
        ASSERT_FALSE(b->icon().isNull());
        const QImage picture = b->icon().pixmap(20, 20).toImage();
        // Each picture is compared with those of all earlier kinds, so any equal pair is caught.
        EXPECT_FALSE(pictures.contains(picture)) << "a picture of its own";
        pictures << picture;
        uIDETheme::TButtonLook look;
        ASSERT_TRUE(uIDETheme::ButtonLookOf(b, look));
        const uIDETheme::TButtonLook tab = uIDETheme::ButtonLook(4, t == ttTodo || t == ttTemp);
        EXPECT_EQ(look.Normal.Background, tab.Normal.Background);
    }
    const QStandardItem* file = w.Model()->item(0);
    ASSERT_EQ(file->rowCount(), 2);
    EXPECT_FALSE(file->icon().isNull());
    EXPECT_NE(file->child(0)->icon().pixmap(20, 20).toImage(), file->child(1)->icon().pixmap(20, 20).toImage());
    // The icons object ends with this test, so the global pointer must not keep its address.
    DataModule1 = nullptr;
}

}  // namespace
