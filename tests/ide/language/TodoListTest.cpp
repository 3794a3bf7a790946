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
        if (!c.Found) continue;
        EXPECT_EQ(tag, c.Tag) << c.Text;
        EXPECT_EQ(message, c.Message) << c.Text;
    }
}

TEST(TodoList, ScanSortsByPriorityAndCountsEveryKind) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("main.kvo").toStdString();
    std::ofstream(path) << "// TODO: one\nvar x = 1 /* NOTE check this */\n// FIXME broken\r\n";
    TTodoManager m;
    m.Refresh({{3, path}, {4, dir.filePath("missing.kvo").toStdString()}});
    ASSERT_EQ(m.Total(), 3);
    EXPECT_EQ(m.Records()[0].Tag, ttFixme);
    EXPECT_EQ(m.Records()[0].Line, 3);
    EXPECT_EQ(m.Records()[1].Tag, ttNote);
    EXPECT_EQ(m.Records()[1].Message, "check this");
    EXPECT_EQ(m.Records()[1].Column, 11);
    EXPECT_EQ(m.Records()[2].NodeId, 3);
    EXPECT_EQ(m.FilterByTags({ttTodo}).size(), 1u);
    EXPECT_EQ(m.StatusLine(), "TODO: 1  |  FIXME: 1  |  NOTE: 1  |  Total: 3");
    EXPECT_EQ(TTodoManager::TagName(42), "TODO");
    EXPECT_EQ(TTodoManager::TagPriority(42), 9);
}

}  // namespace
