// The assets strip of the shown window: what it lists, the press that picks
// the Place tool's asset, the drag that only pictures and maps start, the
// double click of each kind (one undo step each) and the fold.
#include "SceneCanvasSupport.h"

#include "scenes/widgets/uScenePaletteWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QToolButton>

namespace {
class ScenePaletteStrip : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        strip = editor()->Palette;
        ASSERT_TRUE(strip);
        strip->StartDrag = [this](QMimeData* data) {
            dragged << QString::fromLatin1(data->data(ScenePaletteMime));
            delete data;
        };
    }
    QStringList names() {
        QStringList out;
        for (const TScenePaletteEntry& e : strip->Entries()) out << e.Name;
        return out;
    }
    QPoint tile(int index) {
        const uScenePalette::TPaletteCell c = uScenePalette::CellRect(strip->Grid(), index);
        return {(c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2};
    }
    int indexOf(const QString& name) { return static_cast<int>(names().indexOf(name)); }
    QWidget* box() { return strip->pbPalette; }
    TScenePaletteStrip* strip = nullptr;
    QStringList dragged;
};
}  // namespace

TEST_F(ScenePaletteStrip, ListsFiltersAndSearches) {
    EXPECT_EQ(names(), QStringList{});
    sprite("hero.spr", 16, 16);
    tilemap("cave.map", 2, 2);
    image("hero.png", 4, 4);
    write("Music/theme.kms", "{}");
    manager->AddMusicFile(path("Music/theme.kms"), root("Music")->ID);
    editor()->RebuildPalette();
    // Sprites, images, maps, music; two of one base name show their extensions.
    EXPECT_EQ(names(), (QStringList{"hero.spr", "hero-sheet", "cave-set", "hero.png", "cave", "theme"}));
    strip->cbPaletteFilter->setCurrentIndex(uScenePalette::pfSprites);
    EXPECT_EQ(names(), QStringList{"hero"});
    strip->cbPaletteFilter->setCurrentIndex(uScenePalette::pfAll);
    strip->edPaletteSearch->setText("ER");
    EXPECT_EQ(names(), (QStringList{"hero.spr", "hero-sheet", "hero.png"}));
    EXPECT_EQ(strip->lblPaletteCount->text(), "3 of 6");
    strip->edPaletteSearch->setText("zzz");
    EXPECT_TRUE(names().isEmpty());
    strip->edPaletteSearch->clear();
    EXPECT_EQ(strip->lblPaletteCount->text(), "6 assets");
}

TEST_F(ScenePaletteStrip, PressPicksAndOnlyPicturesAndMapsDrag) {
    TProjectNode* hero = sprite("hero.spr", 16, 16);
    write("Music/theme.kms", "{}");
    TProjectNode* theme = manager->AddMusicFile(path("Music/theme.kms"), root("Music")->ID);
    editor()->RebuildPalette();
    const struct {
        const char* name;
        TProjectNode* node;
        const char* hint;
        bool drags;
    } cases[] = {
        {"hero", hero, "hero.spr  ->  Place tool, or drag it onto the room.", true},
        {"theme", theme, "theme.kms  ->  double click to make it the room music.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dragged.clear();
        const QPoint at = tile(indexOf(c.name));
        QTest::mousePress(box(), Qt::LeftButton, {}, at);
        EXPECT_EQ(editor()->PaletteResource, c.node->ID);
        EXPECT_EQ(editor()->StatusText(), c.hint);
        QMouseEvent small(QEvent::MouseMove, at + QPoint(4, 4), box()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(box(), &small);
        EXPECT_TRUE(dragged.isEmpty()) << "4 px is not a drag yet";
        QMouseEvent far(QEvent::MouseMove, at + QPoint(5, 0), box()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(box(), &far);
        EXPECT_EQ(dragged, c.drags ? QStringList{QString::number(c.node->ID)} : QStringList{});
        QTest::mouseRelease(box(), Qt::LeftButton, {}, at);
    }
    // The Place tool puts down the picked asset.
    QTest::mousePress(box(), Qt::LeftButton, {}, tile(indexOf("hero")));
    editor()->SetTool(TFormSceneEditor::stPlace);
    click(onCanvas(100, 100));
    EXPECT_EQ(objects().elements.back()->resourceNodeID, hero->ID);
}

TEST_F(ScenePaletteStrip, DoubleClickOfEachKind) {
    TProjectNode* hero = sprite("hero.spr", 16, 16);
    TProjectNode* map = tilemap("cave.map", 2, 2);
    TProjectNode* sky = image("sky.png", 8, 8);
    write("Music/theme.kms", "{}");
    TProjectNode* theme = manager->AddMusicFile(path("Music/theme.kms"), root("Music")->ID);
    editor()->RebuildPalette();
    const auto activate = [&](const char* name) { QTest::mouseDClick(box(), Qt::LeftButton, {}, tile(indexOf(name))); };
    // A sprite on a tile layer is refused without a step.
    editor()->SetActiveLayer(0);
    QString before = doc().AsText();
    activate("hero");
    EXPECT_EQ(editor()->StatusText(), "The active layer takes no objects: pick an object layer.");
    EXPECT_EQ(doc().AsText(), before);
    EXPECT_EQ(steps(), 0);
    // On the object layer it lands at the middle of the view, selected.
    editor()->SetActiveLayer(1);
    before = doc().AsText();
    activate("hero");
    ASSERT_EQ(objects().elements.size(), 2u);
    EXPECT_EQ(objects().elements[1]->resourceNodeID, hero->ID);
    EXPECT_EQ(selection(), QList<std::int32_t>{objects().elements[1]->id});
    expectOneStep(before, 0);
    // Music becomes the room's.
    before = doc().AsText();
    activate("theme");
    EXPECT_EQ(doc().musicNodeID, theme->ID);
    expectOneStep(before, 1);
    // A tile map goes on a new tile layer, centred at the middle of the view.
    before = doc().AsText();
    activate("cave");
    ASSERT_EQ(doc().layers.size(), 3u);
    EXPECT_EQ(doc().layers[2]->tilemapNodeID, map->ID);
    expectOneStep(before, 2);
    // A picture on an image layer becomes its picture.
    doc().AddLayer("Sky", lkImage);
    editor()->SetActiveLayer(3);
    before = doc().AsText();
    activate("sky");
    EXPECT_EQ(doc().layers[3]->imageNodeID, sky->ID);
    expectOneStep(before, 3);
}

TEST_F(ScenePaletteStrip, FoldsToItsHeadAndBack) {
    QWidget* holder = editor()->pnAssets;
    EXPECT_EQ(holder->height(), 150);
    strip->btAssetsFold->click();
    EXPECT_EQ(holder->height(), 26);
    EXPECT_EQ(strip->btAssetsFold->text(), "+");
    strip->btAssetsFold->click();
    EXPECT_EQ(holder->height(), 150);
    EXPECT_EQ(strip->btAssetsFold->text(), "_");
    // A strip dragged lower than two heads comes back at 150.
    holder->setFixedHeight(40);
    strip->btAssetsFold->click();
    strip->btAssetsFold->click();
    EXPECT_EQ(holder->height(), 150);
}
