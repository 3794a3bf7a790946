// Project nodes dropped from the explorer onto code, through a real QDropEvent
// with the explorer's type, and the drop menus' insertions.
#include "EditorTestSupport.h"

#include <QMenu>
#include <QToolButton>
#include <QMimeData>

namespace {

class DropTest : public EditorFixture {
protected:
    // Drops the node at the start of a 1-based line; false when refused.
    bool drop(TCodeEdit* e, TProjectNode* node, int line, int column = 1) {
        QMimeData mime;
        mime.setData("application/x-kivo-explorer-row", QByteArray::number(node->ID));
        const long pos = e->PositionOf(line, column);
        const QPoint at(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos)) + 1,
                        int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos)) + 2);
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e->viewport(), &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent dropped(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e->viewport(), &dropped);
        return dropped.isAccepted();
    }
    int folder(const QString& name) {
        TProjectNode* f = manager->FindFolderByName(name);
        // Beside Code when the project has no such folder.
        return f ? f->ID : manager->AddFolder(name, manager->FindFolderByName("Code")->Parent->ID)->ID;
    }
};

TEST_F(DropTest, NodesAndMenuChoices) {
    const int code = manager->FindFolderByName("Code")->ID;
    TProjectNode* sub = manager->AddFolder("lib", code);
    ASSERT_NE(sub, nullptr);
    struct Case {
        const char* name;
        std::function<TProjectNode*()> node;
        int choice;   // a drop menu's item, -1 for none
        QByteArray lineText, expected;
    };
    const Case cases[] = {
        {"code", [&] { return manager->AddCodeFile(write("Code/util.kvo", "x = 1\n"), code); }, -1, "",
         "import \"util.kvo\"\n"},
        {"code in a subfolder", [&] { return manager->AddCodeFile(write("Code/lib/m.kvo", "x = 1\n"), sub->ID); }, -1,
         "", "import \"lib/m.kvo\"\n"},
        {"image as bitmap", [&] { return manager->AddImageFile(write("Images/hero.png", "png"), folder("Images")); },
         TFormSourceCode::dcBitmap, "", "Bitmap.load(\"Images/hero.bmp\")"},
        {"tile map as cells", [&] { return manager->AddTilemapFile(write("Maps/level1.map", "m"), folder("Maps")); },
         TFormSourceCode::dcCells, "", "GridMap.load(\"Maps/level1_cells.gmap\")"},
        {"music load and play, indented",
         [&] { return manager->AddMusicFile(write("Music/song.kmusic", "m"), folder("Music")); },
         TFormSourceCode::dcMusicLoadPlay, "    ",
         "    if (Sound.loadMusic(\"Music/song.kmu\")) then\n        Sound.playMusic(true)\n    end"},
    };
    int n = 0;
    for (const QByteArray& eol : {QByteArray("\n"), QByteArray("\r\n")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (eol.size() == 2 ? " (CR LF)" : " (LF)"));
            TProjectNode* node = c.node();
            ASSERT_NE(node, nullptr);
            TCodeEditorTabData* tab = open(codeNode(QString("t%1.kvo").arg(++n), c.lineText + eol + "end" + eol));
            TCodeEdit* e = tab->Editor;
            ASSERT_TRUE(drop(e, node, 1, c.lineText.size() + 1));
            if (c.choice >= 0) window->InsertDroppedReference(TFormSourceCode::TDropChoice(c.choice));
            QByteArray want = c.expected;
            want.replace("\n", eol);
            EXPECT_EQ(e->Bytes(), want + eol + "end" + eol);
            // The remembered node is used once.
            window->InsertDroppedReference(TFormSourceCode::dcBitmap);
        }
    }
}

TEST_F(DropTest, FoldersTextsAndScenesAreRefused) {
    TCodeEditorTabData* tab = open(codeNode("a.kvo", "x\n"));
    const TProjectNode* refused[] = {
        manager->FindFolderByName("Code"),
        manager->AddTextFile(write("Code/n.txt", "t"), manager->FindFolderByName("Code")->ID),
        manager->AddSceneFile(write("Scenes/s.kscene", "{}"), folder("Scenes")),
    };
    for (const TProjectNode* node : refused) {
        if (!node) continue;
        EXPECT_FALSE(drop(tab->Editor, const_cast<TProjectNode*>(node), 1)) << node->Name.toStdString();
    }
    EXPECT_EQ(tab->Editor->Bytes(), "x\n");
}

TEST_F(DropTest, TheFileButtonReleasesTheEditButton) {
    window->ShowButtonMenu(window->BCButtonMenuEdit);
    EXPECT_TRUE(window->BCButtonMenuEdit->isDown());
    EXPECT_TRUE(window->pmEdit->isVisible());
    window->ShowButtonMenu(window->BCButtonMenuFile);
    EXPECT_FALSE(window->BCButtonMenuEdit->isDown());
    EXPECT_FALSE(window->pmEdit->isVisible());
    EXPECT_TRUE(window->BCButtonMenuFile->isDown());
    EXPECT_TRUE(window->pmFile->isVisible());
    window->pmFile->hide();
    EXPECT_FALSE(window->BCButtonMenuFile->isDown());
    QStringList items;
    for (QAction* a : window->pmEdit->actions()) items << a->text();
    EXPECT_EQ(items, (QStringList{"Copy", "Cut", "Paste", "Select All"}));
}

}  // namespace
