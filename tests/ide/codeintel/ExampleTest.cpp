// Go to definition over the example project: the cases a new user tries
// first, and every call of a function or class that another of its files
// declares, which must jump to that declaration.
#include "CodeIntelTestSupport.h"

#include <QRegularExpression>
#include <map>

namespace {

class ExampleTest : public CodeIntelFixture {
protected:
    void SetUp() override {
        CodeIntelFixture::SetUp();
        const QDir source(KIVO_EXAMPLES "/hopper");
        QStringList names = QDir(source.filePath("Code")).entryList({"*.kvo"}, QDir::Files);
        for (QString& name : names) name.prepend("Code/");
        // The project file is appended after the prefix loop because it lies beside the Code
        // folder, not in it.
        for (const QString& name : names << "hopper.kpr") {
            QFile f(source.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            write(name, f.readAll());
        }
        // The files have to be on disk before the project is loaded, and the nodes loaded before
        // they can be parsed.
        manager->LoadProjectFile("hopper.kpr");
        manager->ParseAllCodeNodes();
    }
    TCodeEditorTabData* openFile(const QString& name) {
        TCodeEditorTabData* tab = open(manager->FindNodeByFileName(name));
        window->RefreshCodeAnalysis();
        return tab;
    }
    // The mark on the first occurrence of a text on a line that holds another.
    bool markAt(TCodeEditorTabData* tab, const QByteArray& lineText, const QByteArray& at) {
        for (int l = 1; l <= tab->Editor->LineCount(); ++l) {
            const QByteArray bytes = tab->Editor->LineBytes(l);
            if (!bytes.contains(lineText)) continue;
            // The column counts bytes from 1, as StripMark does. The second text has to occur on
            // the line too: otherwise indexOf gives -1 and the column becomes 0, while the result
            // is still true.
            mark = {l, int(bytes.indexOf(at)) + 1};
            return true;
        }
        return false;
    }
};

TEST_F(ExampleTest, WhatANewUserClicks) {
    TCodeEditorTabData* tab = openFile("main.kvo");
    ASSERT_TRUE(markAt(tab, "this.hero = Hero(", "Hero("));
    EXPECT_EQ(definition(tab), "actors.kvo:24:class Hero");
    ASSERT_TRUE(markAt(tab, "this.level = Level()", "Level()"));
    EXPECT_EQ(definition(tab), "level.kvo:13:class Level");
}

TEST_F(ExampleTest, EveryCallOfAnotherFilesDeclarationJumpsToIt) {
    // Top-level functions and classes, by the file that declares them.
    std::map<std::string, std::pair<QString, int>> declared;
    for (TProjectNode* n : manager->NodesById) {
        const TSymbolNode* tree = uCodeIntel::TreeOf(n);
        // Nodes without a syntax tree have no declarations to collect.
        if (!tree) continue;
        for (const TSymbolNode* c : tree->Children)
            if ((c->Kind == ntFunction || c->Kind == ntClass) && c->Token)
                declared[c->Name] = {n->FileName, c->Token->Line};
    }
    // The character before the name may be neither a dot nor part of a word: Hero( matches, but
    // Display.open( does not, not even from its p onwards.
    const QRegularExpression call("(?<![.\\w])([A-Za-z_]\\w*)\\(");
    int checked = 0;
    for (const QString name : {"main.kvo", "actors.kvo", "level.kvo"}) {
        TCodeEditorTabData* tab = openFile(name);
        for (int l = 1; l <= tab->Editor->LineCount(); ++l) {
            const QString text = QString::fromUtf8(tab->Editor->LineBytes(l));
            if (text.trimmed().startsWith("//")) continue;
            for (auto it = call.globalMatch(text); it.hasNext();) {
                const auto m = it.next();
                const auto d = declared.find(m.captured(1).toStdString());
                // Names that no project file declares at top level are skipped, and so are those
                // of the open file, including its own declarations.
                if (d == declared.end() || d->second.first == name) continue;
                // The match position counts characters but the mark counts bytes: a name at index
                // 5 after one two-byte letter gets column 7.
                mark = {l, int(text.left(m.capturedStart(1)).toUtf8().size()) + 1};
                const std::string got = definition(tab);
                const std::string want = d->second.first.toStdString() + ":" + std::to_string(d->second.second) + ":";
                EXPECT_EQ(got.substr(0, want.size()), want) << name.toStdString() << ":" << l << " " << d->first;
                ++checked;
            }
        }
    }
    // Without a minimum the test would pass even if the pattern matched no call at all.
    EXPECT_GE(checked, 5);
}

}  // namespace
