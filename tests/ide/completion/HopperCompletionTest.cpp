// Over the example game: after every native module name and a dot in its
// sources, the popup lists exactly the documented members of that module.
#include "CompletionTestSupport.h"

#include <QRegularExpression>
#include <set>

namespace {

// Copies the example project into the test's folder, loads it and drives the real editor through
// three of its sources. Each line is searched for a documented module name followed by a dot; the
// caret is put behind that dot and the popup's labels are compared with the documentation. A final
// count makes sure the search found enough places.
class HopperCompletion : public CompletionTest {};

TEST_F(HopperCompletion, EveryModuleDotListsTheModulesMembers) {
    const QDir source(QStringLiteral(KIVO_EXAMPLES "/hopper"));
    ASSERT_TRUE(source.exists("hopper.kpr"));
    QStringList names = QDir(source.filePath("Code")).entryList({"*.kvo"}, QDir::Files);
    for (QString& name : names) name.prepend("Code/");
    QDir().mkpath(path("Code"));
    for (const QString& name : names << "hopper.kpr") ASSERT_TRUE(QFile::copy(source.filePath(name), path(name)));
    manager->LoadProjectFile(path("hopper.kpr"));
    manager->ParseAllCodeNodes();

    TModuleInfoManager docs;
    // Matches a capitalised word that does not continue another word or follow a dot: "Math."
    // matches at the start of a line, but not within "x.Math.".
    const QRegularExpression moduleDot(R"((?<![\w.])([A-Z]\w*)\.)");
    int checked = 0;
    for (const char* file : {"main.kvo", "actors.kvo", "level.kvo"}) {
        TProjectNode* node = manager->FindNodeByFileName(file);
        ASSERT_NE(node, nullptr) << file;
        TCodeEditorTabData* tab = open(node);
        ASSERT_NE(tab, nullptr);
        const int lines = tab->Editor->LineCount();
        for (int line = 1; line <= lines; ++line) {
            const QString text = QString::fromUtf8(tab->Editor->LineBytes(line));
            for (auto it = moduleDot.globalMatch(text); it.hasNext();) {
                const auto match = it.next();
                const std::string module = match.captured(1).toStdString();
                if (!docs.IsModule(module)) continue;
                // The caret column counts UTF-8 bytes from 1, while the match counts UTF-16 units,
                // so the text before the caret is converted first.
                const int column = int(text.left(match.capturedEnd()).toUtf8().size()) + 1;
                tab->Editor->SetCaret(line, column);
                ctrlSpace(tab);
                ASSERT_TRUE(tab->CompletionView->IsOpen());
                std::set<std::string> shown, documented;
                for (const std::string& l : labels(tab)) shown.insert(l);
                for (const TSymbolNode* m : docs.GetMembers(module)) documented.insert(m->Name);
                EXPECT_EQ(shown, documented) << file << ":" << line << " " << module;
                // Closes the popup so that the next place opens its own.
                QTest::keyClick(tab->Editor, Qt::Key_Escape);
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 50);
}

}  // namespace
