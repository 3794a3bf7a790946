// The sprite editor window on real widgets: its tabs and what a switch
// writes, the questions before closing, the keys, zoom and the status texts,
// and its layout: the status pane, the inspector, the options and the actor bar.
#include "../FullDisk.h"
#include "SpriteTestSupport.h"
#include "assets/uAssetEditorWindows.h"
#include "assets/widgets/ImageGridComponent.h"
#include "assets/widgets/uSpriteEditor.h"
#include "assets/widgets/uSpritePreview.h"
#include "assets/widgets/uSpriteStrip.h"
#include "shell/uPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

namespace {

class SpriteEditorWindowTest : public SpriteFixture {
protected:
    void SetUp() override {
        SpriteFixture::SetUp();
        QImage sheet(64, 32, QImage::Format_ARGB32);
        sheet.fill(0xFFFF00FF);
        for (int x = 0; x < 64; x += 16) sheet.setPixel(x + 3, 3, 0xFF000000);
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(sheet.save(path("Images/sheet.png")));
        image = manager->AddImageFile(path("Images/sheet.png"), root("Images")->ID);
        a = addSprite("a.spr", "", "", 2);
        b = addSprite("b.spr", "", "", 1);
        window = std::make_unique<TFormSpriteEditor>();
        window->resize(1200, 800);
        window->show();
    }
    void TearDown() override {
        window.reset();
        uPrompts::SetAskHandler(nullptr);
        uPrompts::SetInputHandler(nullptr);
        SpriteFixture::TearDown();
    }
    TSpriteEditorTabData* current() { return window->GetCurrentTabData(); }
    // A sprite cut from the sheet's first columns, magenta keyed out: one drawn pixel a frame.
    TProjectNode* onSheet(const QString& name, int frames, std::int32_t pivotY = -1) {
        TSpriteDoc doc;
        doc.State.Actor = "Hero";
        doc.State.ImageNodeID = image->ID;
        doc.State.ImageRelativePath = "Images\\sheet.png";
        doc.State.BackgroundColor = 0xFF00FF;
        for (int i = 0; i < frames; ++i) doc.AddRegion(i * 16, 0, 16, 16);
        if (pivotY >= 0) {
            doc.State.HasPivot = true;
            doc.State.PivotX = 8;
            doc.State.PivotY = pivotY;
        }
        QString error;
        EXPECT_TRUE(doc.SaveToFile(path("Sprites/" + name), error));
        return manager->AddSpriteFile(path("Sprites/" + name), root("Sprites")->ID);
    }
    void typeActor(const QString& text) {
        window->edActor->setFocus();
        window->edActor->selectAll();
        QTest::keyClicks(window->edActor, text);
    }

    TProjectNode *image = nullptr, *a = nullptr, *b = nullptr;
    std::unique_ptr<TFormSpriteEditor> window;
};

TEST_F(SpriteEditorWindowTest, SwitchWritesOnlyChangesAndNeverAStaleCopy) {
    window->OpenSprite(a);
    window->OpenSprite(b);
    const QByteArray aBytes = read("Sprites/a.spr");
    // A was unchanged: nothing written; now A is edited and left.
    window->OpenSprite(a);
    EXPECT_EQ(read("Sprites/a.spr"), aBytes);
    typeActor("Hero");
    EXPECT_TRUE(current()->Doc.Modified);
    EXPECT_TRUE(window->btnUndo->isEnabled());
    EXPECT_EQ(window->btnSave->text(), QString::fromUtf8("Save \u25CF"));
    window->OpenSprite(b);
    EXPECT_TRUE(read("Sprites/a.spr").contains("\"actor\":\"Hero\""));
    EXPECT_FALSE(window->btnUndo->isEnabled());  // B was read again: no history
    // Another program changes B while its tab is shown unmodified, then A is shown:
    // B writes nothing, and is read again when shown.
    saveSprite("b.spr", "Other", "", 1);
    const QByteArray other = read("Sprites/b.spr");
    window->OpenSprite(a);
    EXPECT_EQ(read("Sprites/b.spr"), other);
    window->OpenSprite(b);
    EXPECT_EQ(current()->Doc.State.Actor, "Other");
    EXPECT_EQ(window->edActor->text(), "Other");
}

TEST_F(SpriteEditorWindowTest, FailedSaveKeepsTheTabsEditsAcrossASwitch) {
    window->OpenSprite(a);
    typeActor("Kept");
    // The file's place becomes a folder: the save must fail.
    ASSERT_TRUE(QFile::remove(path("Sprites/a.spr")));
    ASSERT_TRUE(QDir().mkpath(path("Sprites/a.spr")));
    window->OpenSprite(b);
    EXPECT_TRUE(log.filter("Error saving sprite: ").size() == 1) << log.join('\n').toStdString();
    window->OpenSprite(a);
    EXPECT_EQ(current()->Doc.State.Actor, "Kept");
    EXPECT_TRUE(current()->Doc.Modified);
    EXPECT_TRUE(current()->Doc.CanUndo());
}

TEST_F(SpriteEditorWindowTest, ASaveOnAFullDiskTellsTheUserAndKeepsTheFileAndTheMark) {
    window->OpenSprite(a);
    const QByteArray before = read("Sprites/a.spr");
    typeActor("Kept");
    {
        TFullDisk full;
        EXPECT_FALSE(window->SaveCurrentTab());
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Error saving sprite: Could not write " + path("Sprites/a.spr") + ": File too large"))
        << messages[0].toStdString();
    EXPECT_EQ(read("Sprites/a.spr"), before);
    EXPECT_TRUE(current()->Doc.Modified);
    EXPECT_EQ(window->btnSave->text(), QString::fromUtf8("Save \u25CF"));
    EXPECT_TRUE(QDir(path("Sprites")).entryList({"*.kivo-save"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(SpriteEditorWindowTest, CloseAsksYesNoCancel) {
    uPrompts::TAnswer answer = uPrompts::TAnswer::Cancel;
    QStringList asked;
    uPrompts::SetAskHandler([&](const QString& title, const QString& text) {
        asked << title + ": " + text;
        return answer;
    });
    window->OpenSprite(a);
    typeActor("Hero");
    window->CloseCurrentTab();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Unsaved changes: There are unsaved changes in the sprite \"a.spr\". Do you want to save before closing?");
    EXPECT_EQ(window->TabCount(), 1);
    answer = uPrompts::TAnswer::No;
    window->CloseCurrentTab();
    EXPECT_EQ(window->TabCount(), 0);
    EXPECT_FALSE(read("Sprites/a.spr").contains("Hero"));
    EXPECT_FALSE(window->PageControl1->isVisible());  // the empty state
    window->OpenSprite(a);
    typeActor("Hero");
    answer = uPrompts::TAnswer::Yes;
    window->CloseCurrentTab();
    EXPECT_TRUE(read("Sprites/a.spr").contains("Hero"));
    // Closing the window with a modified tab asks; Cancel keeps it open.
    window->OpenSprite(b);
    typeActor("Bat");
    answer = uPrompts::TAnswer::Cancel;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(asked.last().left(15), "Unsaved changes");
    // In its dock, as the IDE shows it: closing the dock asks the same.
    QDockWidget dock;
    dock.setWidget(window.get());
    dock.show();
    const int before = int(asked.size());
    EXPECT_FALSE(dock.close());
    EXPECT_EQ(int(asked.size()), before + 1);
    EXPECT_EQ(window->TabCount(), 1);
    dock.setWidget(nullptr);
    window->setParent(nullptr);
}

TEST_F(SpriteEditorWindowTest, QuerySaveAllStopsAtAFailedSave) {
    QStringList asked;
    uPrompts::SetAskHandler([&](const QString&, const QString& text) {
        asked << text;
        return uPrompts::TAnswer::Yes;
    });
    window->OpenSprite(a);
    typeActor("One");
    window->OpenSprite(b);
    typeActor("Two");
    // A is saved already by the switch; make it modified again in memory.
    window->OpenSprite(a);
    typeActor("Uno");
    window->OpenSprite(b);
    typeActor("Dos");
    ASSERT_TRUE(QFile::remove(path("Sprites/b.spr")));
    ASSERT_TRUE(QDir().mkpath(path("Sprites/b.spr")));
    EXPECT_FALSE(window->QuerySaveAll());
    EXPECT_TRUE(messages.filter("Could not save the sprite \"b.spr\" (the reason is in Output).").size() == 1)
        << messages.join('\n').toStdString();
    EXPECT_TRUE(window->IsSpriteModified(b->ID));
    EXPECT_FALSE(window->IsSpriteModified(12345));
}

TEST_F(SpriteEditorWindowTest, KeysZoomAndUndoFromAField) {
    window->OpenSprite(a);
    window->SetZoom(100);
    EXPECT_DOUBLE_EQ(current()->View->ZoomFactor, 32);
    EXPECT_EQ(window->edZoom2->text(), "3200%");
    window->SetZoom(0.1);
    EXPECT_DOUBLE_EQ(current()->View->ZoomFactor, 0.25);
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(current()->View->ZoomFactor, 1);
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(current()->View->ZoomFactor, 1.2);
    QTest::keyClick(window.get(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(current()->View->ZoomFactor, 1);
    // Ctrl+Z from a number field undoes; Delete there does not delete frames.
    window->edFps->setFocus();
    window->edFps->setValue(30);
    EXPECT_TRUE(current()->Doc.CanUndo());
    QTest::keyClick(window->edFps, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current()->Doc.State.Fps, 8);
    EXPECT_EQ(window->edFps->value(), 8);
    QTest::keyClick(window->edFps, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(current()->Doc.State.Fps, 30);
    window->Strip->MarkOnly(0);
    QTest::keyClick(window->edFps, Qt::Key_Delete);
    EXPECT_EQ(current()->Doc.RegionCount(), 2);
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Delete);
    EXPECT_EQ(current()->Doc.RegionCount(), 1);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(current()->Doc.Modified);
    EXPECT_EQ(window->btnSave->text(), "Save");
    EXPECT_EQ(TFormSpriteEditor::FrameIntervalMs(0), 67);
    EXPECT_EQ(TFormSpriteEditor::FrameIntervalMs(25), 40);
    EXPECT_EQ(TFormSpriteEditor::FrameIntervalMs(120), 8);
}

TEST_F(SpriteEditorWindowTest, SheetInfoWarningsAndTheRemovedImage) {
    TSpriteDoc doc;
    for (int i = 0; i < 3; ++i) doc.AddRegion(i * 16, 0, 16, 16);
    doc.AddRegion(48, 0, 16, 20);
    doc.State.ImageNodeID = 4242;  // no such node
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/a.spr"), error));
    window->OpenSprite(a);
    EXPECT_EQ(window->lblSheetInfo->text(),
              QString::fromUtf8("4 frames  \u00B7  16x20  \u00B7  ~2.5 KB on board (16 bpp)   [frames of different sizes: padded]"));
    EXPECT_TRUE(log.contains("Warning: The image associated with the sprite was removed from the project.")) << log.join('\n').toStdString();
    EXPECT_EQ(current()->Doc.State.ImageNodeID, -1);
    EXPECT_EQ(window->pnInfoSelection->text(), "1/4  16x16  @0,0");
    const QStringList warnings = window->CollectWarnings(current());
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_EQ(warnings.last(), "Frames are not all 16x20: padding wastes ~0.4 KB of the exported sprite.");
}

TEST_F(SpriteEditorWindowTest, ChoosingAnImageIsSavedAndCutAllCuts) {
    window->OpenSprite(b);
    current()->Doc.ClearRegions();
    window->cbImageSelect1->setCurrentIndex(window->cbImageSelect1->findData(image->ID));
    window->ImageSelected(window->cbImageSelect1->currentIndex());
    EXPECT_TRUE(current()->Doc.Modified);
    EXPECT_EQ(current()->View->ImageWidth(), 64);
    window->CutAll();
    EXPECT_EQ(current()->Doc.RegionCount(), 4);
    EXPECT_TRUE(log.contains("Cut sheet: 4 frame(s) added.")) << log.join('\n').toStdString();
    window->CloseAll();
    EXPECT_EQ(window->TabCount(), 0);
}

TEST_F(SpriteEditorWindowTest, RenameCloseAndNewSpriteOverAFile) {
    window->OpenSprite(a);
    window->OpenSprite(b);
    a->Name = "renamed.spr";
    window->NodeRenamed(a);
    EXPECT_EQ(window->PageControl1->tabText(0), "renamed.spr");
    EXPECT_EQ(current()->Node, b);
    window->CloseSprite(b->ID);
    window->CloseSprite(a->ID);
    EXPECT_EQ(window->TabCount(), 0);
    window->CloseSprite(999);
    // A sprite file on disk that the project does not list is not replaced.
    write("Sprites/ghost.spr", "{}");
    uPrompts::SetInputHandler([](const QString&, const QString&, QString& value) {
        value = "ghost";
        return true;
    });
    window->NewSprite();
    EXPECT_TRUE(messages.contains("New Sprite: The sprite already exists in the selected project folder."))
        << messages.join('\n').toStdString();
    EXPECT_EQ(read("Sprites/ghost.spr"), "{}");
    EXPECT_EQ(window->TabCount(), 0);
}

TEST_F(SpriteEditorWindowTest, ActorBarGhostFloorAndNewPose) {
    // A one-pose actor shows its bar without ghost buttons.
    TProjectNode* idle = addSprite("idle.spr", "Hero & Co", "idle", 1);
    window->OpenSprite(idle);
    EXPECT_TRUE(window->pnActorBar->isVisible());
    EXPECT_EQ(window->lblActorName->text(), "Hero & Co");
    EXPECT_FALSE(window->lblGhostCaption->isVisible());
    // A second pose whose floor sits 4 px nearer its pivot than the centred idle one.
    TSpriteDoc doc;
    doc.State.Actor = "Hero & Co";
    doc.State.Pose = "run";
    doc.AddRegion(0, 0, 16, 16);
    doc.State.HasPivot = true;
    doc.State.PivotX = 8;
    doc.State.PivotY = 12;
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/run.spr"), error));
    TProjectNode* run = manager->AddSpriteFile(path("Sprites/run.spr"), root("Sprites")->ID);
    SpriteCatalog::Invalidate({});
    window->OpenSprite(run);
    ASSERT_TRUE(window->lblGhostCaption->isVisible());
    QToolButton* ghost = nullptr;
    for (QToolButton* b : window->GhostButtons)
        if (b->isVisible() && b->text() == "idle") ghost = b;
    ASSERT_TRUE(ghost);
    // The alignment row, once shown, pushes the sections below it 40 pixels down.
    QLabel* collider = nullptr;
    for (QLabel* l : window->sbInspector->widget()->findChildren<QLabel*>())
        if (l->text() == "COLLIDER") collider = l;
    ASSERT_TRUE(collider);
    const int colliderY = collider->y(), contentHeight = window->sbInspector->widget()->height();
    ghost->click();
    EXPECT_EQ(collider->y(), colliderY + 40);
    EXPECT_EQ(window->sbInspector->widget()->height(), contentHeight + 40);
    EXPECT_EQ(window->lblFrameBottom->y(), 46 + 312);
    std::int32_t px = 0, py = 0;
    ASSERT_TRUE(current()->Doc.GetPivot(px, py));
    int delta = 0, suggested = 0;
    ASSERT_TRUE(window->GetFrameBottomDelta(delta, suggested));
    EXPECT_EQ(delta, -4);
    EXPECT_EQ(suggested, 8);
    EXPECT_EQ(window->lblFrameBottom->text(), "Frame bottom is 4 px above \"idle\".");
    EXPECT_EQ(window->btnSetY->text(), "Set Y to " + QString::number(suggested));
    window->btnSetY->click();
    ASSERT_TRUE(current()->Doc.GetPivot(px, py));
    EXPECT_EQ(py, suggested);
    EXPECT_TRUE(current()->Doc.Modified);
    EXPECT_EQ(window->lblFrameBottom->text(), "Frame bottom matches \"idle\".");
    EXPECT_FALSE(window->btnSetY->isVisible());
    // The picker escapes "&"; a new pose over an existing file is refused.
    QMenu* menu = window->ActorPickerMenu();
    QStringList captions;
    for (QAction* a : menu->actions()) captions << a->text();
    EXPECT_TRUE(captions.contains("New pose of Hero && Co...")) << captions.join('|').toStdString();
    QString shown;
    uDialogs::SetMessageHandler([&](const QString&, const QString& text, TMsgDlgType) { shown = text; });
    window->NewPoseSprite("idle");
    uDialogs::SetMessageHandler(nullptr);
    EXPECT_EQ(shown, "The sprite already exists in the Sprites folder.");
}

TEST_F(SpriteEditorWindowTest, ColliderFitCoversEveryPoseOnThePivot) {
    // Two poses of one actor on the sheet, each with one drawn pixel at (3, 3);
    // the second's pivot sits 4 px lower, so the first lands 4 px lower on it.
    onSheet("p1.spr", 1, 8);
    TProjectNode* p2 = onSheet("p2.spr", 1, 12);
    SpriteCatalog::Invalidate({});
    window->OpenSprite(p2);
    TCutRect bounds;
    ASSERT_FALSE(current()->Frames.empty());
    ASSERT_TRUE(window->FitColliderBounds(bounds));
    EXPECT_EQ(bounds.Left, 3);
    EXPECT_EQ(bounds.Top, 3);
    EXPECT_EQ(bounds.Right, 4);
    EXPECT_EQ(bounds.Bottom, 8);
}

TEST_F(SpriteEditorWindowTest, InspectorPivotColliderAndTrimNote) {
    // No regions: everything off and at 0, no tags, no note.
    TProjectNode* empty = addSprite("empty.spr", "", "", 0);
    window->OpenSprite(empty);
    EXPECT_FALSE(window->edPivotX->isEnabled());
    EXPECT_FALSE(window->btnColRect->isEnabled());
    EXPECT_EQ(window->edPivotX->value(), 0);
    EXPECT_TRUE(window->lblPivotTag->isHidden());
    EXPECT_TRUE(window->lblColliderTag->isHidden());
    EXPECT_TRUE(window->lblTrimSaving->text().isEmpty());
    // Two 16x16 frames each with one drawn pixel: the trim would save 1020 bytes, too little to show.
    window->OpenSprite(onSheet("two.spr", 2));
    EXPECT_TRUE(window->lblTrimSaving->text().isEmpty()) << window->lblTrimSaving->text().toStdString();
    // No pivot: the centre and its tag; typing digits makes one undo step and drops the tag.
    EXPECT_EQ(window->edPivotX->value(), 8);
    EXPECT_EQ(window->edPivotY->value(), 8);
    EXPECT_FALSE(window->lblPivotTag->isHidden());
    const std::size_t steps = current()->Doc.UndoStack.size();
    window->edPivotY->setFocus();
    window->edPivotY->selectAll();
    QTest::keyClicks(window->edPivotY, "12");
    EXPECT_TRUE(current()->Doc.State.HasPivot);
    EXPECT_EQ(current()->Doc.State.PivotY, 12);
    EXPECT_EQ(current()->Doc.UndoStack.size(), steps + 1);
    EXPECT_TRUE(window->lblPivotTag->isHidden());
    // The default collider: Rect does nothing, Whole frame is off.
    EXPECT_FALSE(window->lblColliderTag->isHidden());
    EXPECT_FALSE(window->btnColWhole->isEnabled());
    window->btnColRect->click();
    EXPECT_EQ(current()->Doc.State.ColliderType, 0);
    EXPECT_EQ(current()->Doc.UndoStack.size(), steps + 1);
    // Circle fits the content; Whole frame goes back to the default and keeps the circle's values.
    window->btnColCircle->click();
    EXPECT_EQ(current()->Doc.State.ColliderType, 2);
    EXPECT_TRUE(window->btnColCircle->isChecked());
    EXPECT_TRUE(window->edColR->isEnabled());
    EXPECT_FALSE(window->edColW->isEnabled());
    const int cx = current()->Doc.State.ColliderX;
    window->btnColWhole->click();
    EXPECT_EQ(current()->Doc.State.ColliderType, 0);
    EXPECT_EQ(current()->Doc.State.ColliderX, cx);
    EXPECT_EQ(window->edColW->value(), 16);
    // A third frame brings the estimate to 1530 bytes.
    window->OpenSprite(onSheet("three.spr", 3));
    EXPECT_EQ(window->lblTrimSaving->text(), "would save ~1.5 KB");
    window->chkTrim->click();
    EXPECT_EQ(window->lblTrimSaving->text(), "trimmed");
}

TEST_F(SpriteEditorWindowTest, StripDoubleClickOpensTheSheet) {
    window->OpenSprite(b);
    QTest::mouseDClick(window->Strip, Qt::LeftButton);
    EXPECT_TRUE(log.contains("This sprite has no source image assigned yet.")) << log.join('\n').toStdString();
    window->cbImageSelect1->setCurrentIndex(window->cbImageSelect1->findData(image->ID));
    window->ImageSelected(window->cbImageSelect1->currentIndex());
    // The sheet goes to whichever editor opens pictures.
    struct TOpenedImages : IImageEditorWindow {
        std::vector<std::int32_t> Opened;
        void OpenImageNode(TProjectNode* node) override { Opened.push_back(node->ID); }
    };
    auto images = std::make_shared<TOpenedImages>();
    ProvideService<IImageEditorWindow>(images);
    QTest::mouseDClick(window->Strip, Qt::LeftButton);
    ProvideService<IImageEditorWindow>(nullptr);
    EXPECT_EQ(images->Opened, std::vector<std::int32_t>{image->ID});
    const auto removed = manager->RemoveNodeTree(image);
    QTest::mouseDClick(window->Strip, Qt::LeftButton);
    EXPECT_TRUE(log.contains("The source image of this sprite is no longer in the project.")) << log.join('\n').toStdString();
}

// Where a widget lies in the window's own coordinates.
QRect inWindow(const QWidget* w, const QWidget* window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

// The labels of a panel whose texts are among the wanted ones, top to bottom.
QStringList labelsTopDown(const QWidget* panel, const QStringList& wanted) {
    QList<QLabel*> found;
    for (QLabel* l : panel->findChildren<QLabel*>())
        if (wanted.contains(l->text())) found << l;
    std::sort(found.begin(), found.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList texts;
    for (QLabel* l : found) texts << l->text();
    return texts;
}

TEST_F(SpriteEditorWindowTest, StatusPaneSitsAtTheBottomWithItsThreePartsPlacedByWidth) {
    window->OpenSprite(a);
    struct Case {
        int width, infoWidth, r;
    };
    // R = min(W / 2, 460); the information label is W - R - 300 wide while W - R >= 380, else 80.
    for (const Case c : {Case{1200, 440, 460}, Case{740, 80, 370}}) {
        window->resize(c.width, 800);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->pnStatus->width() == c.width; })) << c.width;
        QWidget* pane = window->pnStatus;
        EXPECT_EQ(inWindow(pane, window.get()), QRect(0, 800 - 30, c.width, 30)) << c.width;
        for (QWidget* part : {static_cast<QWidget*>(window->lblSheetInfo), static_cast<QWidget*>(window->lblWarnings),
                              static_cast<QWidget*>(window->pnInfoSelection)})
            EXPECT_EQ(part->parentWidget(), pane);
        EXPECT_EQ(window->lblSheetInfo->geometry(), QRect(14, 5, c.infoWidth, 20)) << c.width;
        EXPECT_EQ(window->pnInfoSelection->geometry(), QRect(14 + c.infoWidth + 12, 3, 260, 24)) << c.width;
        EXPECT_EQ(window->lblWarnings->geometry(), QRect(c.width - c.r - 14, 5, c.r, 20)) << c.width;
    }
    EXPECT_EQ(window->pnInfoSelection->text(), "1/2  16x16  @0,0");
}

TEST_F(SpriteEditorWindowTest, InspectorColumnSectionsAndTheCuttingRows) {
    auto* handle = window->findChild<QWidget*>("spInspector");
    ASSERT_TRUE(handle);
    QWidget* inspector = window->pnInspector;
    EXPECT_EQ(inspector->objectName(), "pnInspector");
    // The splitter lies right beside the column, which ends at the window's right edge.
    const QRect h = inWindow(handle, window.get()), i = inWindow(inspector, window.get());
    EXPECT_EQ(h.width(), 8);
    EXPECT_EQ(h.right() + 1, i.left());
    EXPECT_EQ(i.right() + 1, window->width());
    EXPECT_EQ(i.width(), 380);
    EXPECT_EQ(inspector->minimumWidth(), 360);
    // The sections in order inside the scrolling part, below the preview and its play controls.
    QWidget* content = window->sbInspector->widget();
    EXPECT_EQ(labelsTopDown(content, {"ACTOR", "ANIMATION", "PIVOT", "COLLIDER", "EXPORT"}),
              QStringList({"ACTOR", "ANIMATION", "PIVOT", "COLLIDER", "EXPORT"}));
    EXPECT_EQ(window->sbInspector->parentWidget(), inspector);
    EXPECT_GE(window->sbInspector->y(), window->AnimationPreview->height() + 43);
    EXPECT_EQ(labelsTopDown(window->pnOptions, {"SOURCE SHEET", "CUT MODE", "BACKGROUND", "VIEW"}),
              QStringList({"SOURCE SHEET", "CUT MODE", "BACKGROUND", "VIEW"}));
    for (const char* old : {"Width:", "Heigth:", "Pad X:", "Pan X:", "Image Select:", "Fps :"})
        EXPECT_TRUE(labelsTopDown(window.get(), {old}).isEmpty()) << old;

    // Each row's caption is on the line of the edit it names, and that edit cuts.
    auto edit = [&](const QString& caption) -> QSpinBox* {
        for (QLabel* l : window->pnOptions->findChildren<QLabel*>())
            if (l->text() == caption) {
                auto* box = qobject_cast<QSpinBox*>(l->buddy());
                EXPECT_TRUE(box) << caption.toStdString();
                if (box) {
                    EXPECT_EQ(l->y() - 4, box->y()) << caption.toStdString();
                }
                return box;
            }
        ADD_FAILURE() << "no row " << caption.toStdString();
        return nullptr;
    };
    QSpinBox *cellW = edit("Cell W"), *offsetX = edit("Offset X"), *spacingX = edit("Spacing X");
    ASSERT_TRUE(cellW && offsetX && spacingX);
    EXPECT_EQ(cellW, window->edGridW);
    window->OpenSprite(b);
    window->cbImageSelect1->setCurrentIndex(window->cbImageSelect1->findData(image->ID));
    window->ImageSelected(window->cbImageSelect1->currentIndex());
    // The sheet is four 16-pixel columns, each with one pixel at x + 3.
    struct Case {
        int cellW, offsetX, spacingX;
        std::vector<int> xs;  // the cut frames' left edges
    };
    for (const Case& c : {Case{32, 0, 0, {0, 32}}, Case{16, 16, 0, {16, 32, 48}}, Case{16, 0, 16, {0, 32}}}) {
        current()->Doc.ClearRegions();
        cellW->setValue(c.cellW);
        window->edGridH->setValue(16);
        offsetX->setValue(c.offsetX);
        spacingX->setValue(c.spacingX);
        window->CutAll();
        std::vector<int> xs;
        for (const TSpriteRegionRec& r : current()->Doc.State.Regions) {
            xs.push_back(r.X);
            EXPECT_EQ(r.Width, c.cellW);
        }
        EXPECT_EQ(xs, c.xs) << c.cellW << " " << c.offsetX << " " << c.spacingX;
    }
    EXPECT_EQ(current()->Doc.State.GridWidth, 16);
    EXPECT_EQ(current()->Doc.State.GridPadX, 16);
}

// The ghost block, right-aligned, ends 10 pixels before the bar's edge on
// the poses' row: its last button does not drop onto a row of its own.
TEST_F(SpriteEditorWindowTest, TheGhostBlockStaysOnThePosesRow) {
    window->resize(1600, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 1600; }));
    TProjectNode* hero = addSprite("hero.spr", "Hero", "hero", 1);
    window->OpenSprite(hero);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->lblGhostCaption->isVisible()) << "one pose: no ghost";
    EXPECT_EQ(window->pnActorBar->height(), 42);
    TProjectNode* coin = addSprite("coin.spr", "Hero", "coin", 1);
    SpriteCatalog::Invalidate({});
    window->OpenSprite(coin);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->lblGhostCaption->isVisible());
    const int w = window->pnActorBar->width();
    int right = 0;
    for (QToolButton* b : window->GhostButtons)
        if (!b->isHidden()) {
            EXPECT_EQ(b->y(), 6) << b->text().toStdString();
            right = std::max(right, b->geometry().right() + 1);
        }
    EXPECT_EQ(right, w - 10);
    EXPECT_EQ(window->lblGhostCaption->y(), 12);
    EXPECT_EQ(window->pnActorBar->height(), 42);
}

TEST_F(SpriteEditorWindowTest, TheActorBarWrapsAndNeverWidensTheWindow) {
    window->resize(1000, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->width() == 1000; }));
    window->OpenSprite(a);
    QCoreApplication::processEvents();
    const int before = window->minimumSizeHint().width();
    TProjectNode* first = nullptr;
    for (int i = 0; i < 12; ++i) {
        TProjectNode* n = addSprite(QString("pose%1.spr").arg(i), "Hero", QString("a pose with a long name %1").arg(i), 1);
        if (!first) first = n;
    }
    SpriteCatalog::Invalidate({});
    window->OpenSprite(first);
    QWidget* bar = window->pnActorBar;
    ASSERT_TRUE(bar->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), 1000);
    EXPECT_LE(window->minimumSizeHint().width(), before);
    EXPECT_EQ(bar->width(), window->findChild<QWidget*>("pnMain")->width());
    // "Hero": a name label 54 wide, so the rows start at 138; a row ends 14 pixels before the bar's edge.
    const int x0 = 54 + 84, w = bar->width();
    std::vector<QToolButton*> poses;
    for (QToolButton* b : window->PoseButtons)
        if (!b->isHidden()) poses.push_back(b);
    ASSERT_EQ(poses.size(), 12u);
    EXPECT_EQ(poses[0]->pos(), QPoint(x0, 6));
    int rows = 1;
    for (std::size_t i = 0; i < poses.size(); ++i) {
        const QRect g = poses[i]->geometry();
        EXPECT_EQ(g.height(), 30);
        EXPECT_EQ(g.width(), 190);  // 9 x 25 + 26, capped
        EXPECT_LE(g.right() + 1, w - 14) << i;
        if (i == 0) continue;
        const QRect prev = poses[i - 1]->geometry();
        if (g.y() == prev.y()) {
            EXPECT_EQ(g.x(), prev.right() + 1 + 4) << i;
        } else {
            ++rows;
            EXPECT_EQ(g.y(), prev.y() + 34) << i;
            EXPECT_EQ(g.x(), x0) << i;
            EXPECT_GT(prev.right() + 1 + 4 + g.width(), w - 14) << i;  // it would not have fitted
        }
    }
    EXPECT_GT(rows, 2);
    // The ghost block ("GHOST" and "none" and eleven others) follows, and the bar is as high as its rows.
    int bottom = 0;
    for (QToolButton* b : window->GhostButtons)
        if (!b->isHidden()) {
            EXPECT_LE(b->geometry().right() + 1, w - 10);
            bottom = std::max(bottom, b->y());
        }
    EXPECT_EQ(bar->height(), bottom + 30 + 6);
    // A wider window takes the same buttons on fewer rows.
    const int high = bar->height();
    window->resize(1600, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->height() < high; }));
}

// The strip's thumbnails are as wide as its height makes them; at no height
// does its scroll bar come and go for ever (a bar that gave back the height it
// took made the thumbnails too wide again: the window laid itself out without
// end and kept a core busy).
TEST_F(SpriteEditorWindowTest, TheFrameStripSettlesAtEveryHeight) {
    TSpriteDoc doc;
    doc.State.ImageNodeID = image->ID;
    doc.State.ImageRelativePath = "Images\\sheet.png";
    for (int i = 0; i < 8; ++i) doc.AddRegion(i % 4 * 16, i / 4 * 16, 16, 16);
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/eight.spr"), error)) << error.toStdString();
    window->OpenSprite(manager->AddSpriteFile(path("Sprites/eight.spr"), root("Sprites")->ID));
    ASSERT_TRUE(current());
    ASSERT_EQ(current()->Doc.RegionCount(), 8);
    auto* split = window->findChild<QSplitter*>("spFrames");
    auto* scroll = window->findChild<QScrollArea*>("sbFrames");
    ASSERT_TRUE(split && scroll);
    const int total = split->sizes()[0] + split->sizes()[1];
    for (int h = 80; h <= 260; h += 2) {
        split->setSizes({total - h, h});
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const int height = window->Strip->height(), width = window->Strip->minimumWidth();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(window->Strip->height(), height) << "strip area " << h;
        EXPECT_EQ(window->Strip->minimumWidth(), width) << "strip area " << h;
    }
}

// The preview's animation runs while it can be seen, and a hidden preview
// keeps its playing state for when it shows again.
TEST(SpritePreviewTest, AnimatesOnlyWhileShown) {
    TSpritePreview preview;
    QImage strip(64, 16, QImage::Format_ARGB32);
    strip.fill(0xFF00FF00);
    preview.SetPicture(strip, 4, nullptr, {});
    preview.SetAnimSpeed(5);
    preview.resize(64, 64);
    preview.show();
    preview.SetAnimStatic(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.AnimPosition() != 1; }, 2000));

    preview.hide();
    EXPECT_FALSE(preview.AnimStatic());
    const int hiddenAt = preview.AnimPosition();
    QTest::qWait(60);   // a dozen intervals
    EXPECT_EQ(preview.AnimPosition(), hiddenAt);

    preview.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.AnimPosition() != hiddenAt; }, 2000));
    preview.SetAnimStatic(true);
    EXPECT_TRUE(preview.AnimStatic());
}
}  // namespace
