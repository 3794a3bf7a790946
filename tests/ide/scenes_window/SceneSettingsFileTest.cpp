// scene_editor.xml on the real window: everything it keeps is written when
// the editor stops and is back when it starts again.
#include "SceneWindowSupport.h"

#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uFormSceneProblems.h"
#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "scenes/widgets/uScenePaletteWidget.h"

#include <QTest>
#include <QToolButton>

namespace {
// Stops and starts the scene editor within one test to see which values come back through its
// settings file. A test saves through the window or edits the file with a settings object of its
// own, then restarts, shows the editor again and measures it. Widgets and the editor are fetched
// again after a restart, because earlier pointers belong to the stopped editor. Tests that edit
// the file save the window first and restart after, and that order matters: the stop must not
// write the window's sizes over the edit.
class SceneSettingsFile : public SceneWindowFixture {
protected:
    void restart() {
        // Just the scene editor is stopped and started; the other subsystems keep running.
        for (const TIdeSubsystem& s : IdeSubsystems())
            if (s.Name == "scenes.editor") {
                s.Stop();
                s.Start();
            }
    }
    void showEditor() {
        editor()->resize(1400, 900);
        editor()->show();
        // Sizes are dependable only once the window is really on screen. A failure here leaves
        // this helper, not the calling test.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor()));
    }
    // Each dialog, opened as the user opens it.
    QWidget* open(const QString& name) {
        // The names double as the dialogs' keys under UI/Windows in the settings file, so a name
        // changed here must match the key there.
        TFormSceneEditor& e = *editor();
        if (name == "Code") e.btOpenCodeClick();
        if (name == "ObjCode") e.btObjCodeEditClick();
        if (name == "Logic") e.btOpenLogicClick();
        if (name == "Controls") e.OpenControlsDialog(-1);
        if (name == "Machine") e.btStatesEditClick();
        if (name == "Problems") e.ShowProblemsWindow();
        // Built after the opener has run, since a dialog's pointer can be null until its first
        // opening. An unknown name falls through to null.
        const std::pair<QString, QWidget*> dialogs[] = {
            {"Code", e.CreationCodeDialog()}, {"ObjCode", e.ObjectCodeDialog()}, {"Logic", e.LogicDialog},
            {"Controls", e.dlgControls},      {"Machine", e.MachineDialog},      {"Problems", e.ProblemsWindow()}};
        for (const auto& [n, w] : dialogs)
            if (n == name) return w;
        return nullptr;
    }
    // Larger than every dialog's least size.
    static QRect placeOf(int i) { return QRect(20 + 30 * i, 30 + 20 * i, 1100 + 10 * i, 720 + 10 * i); }
};
}  // namespace

TEST_F(SceneSettingsFile, EveryValueIsWrittenAndComesBackAtTheNextStart) {
    showEditor();
    TFormSceneEditor* e = editor();
    e->OpenScene(level);
    e->SelectElement(doc().layers[1]->elements[0]->id);  // the door, for its code and states
    std::array<bool, 8> flags{};
    // Each flag is turned from its present value, so a flag that was never saved can't pass by
    // matching its default.
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = !e->ViewFlags[i];
    e->ViewFlags = flags;
    e->pnLeft->setFixedWidth(310);
    e->pnRight->setFixedWidth(420);
    e->pnAssets->setFixedHeight(230);
    e->Palette->btAssetsFold->click();
    ASSERT_EQ(e->pnAssets->height(), TScenePaletteStrip::HeadHeight);
    const QStringList names = {"Code", "ObjCode", "Logic", "Controls", "Machine", "Problems"};
    for (int i = 0; i < names.size(); ++i) {
        QWidget* dialog = open(names[i]);
        ASSERT_TRUE(dialog) << names[i].toStdString();
        dialog->setGeometry(placeOf(i));
    }
    // The file keeps the zoom in thousandths, so 2.5 is expected there as 2500.
    doc().editorZoom = 2.5;
    e->SetActiveLayer(0);
    const QString scene = level->FullPath;
    e->SaveSettingsOnce();

    TSceneEditorSettings file;
    file.Load();
    const TXmlConfig& c = file.Config;
    // The fallback is the opposite of the expected flag, so a missing key fails instead of
    // passing.
    for (int n = 0; n < 8; ++n) EXPECT_EQ(c.BoolValue(QString("UI/View/t%1").arg(n), !flags[n]), flags[n]) << n;
    EXPECT_EQ(c.IntValue("UI/LeftWidth", 0), 310);
    EXPECT_EQ(c.IntValue("UI/RightWidth", 0), 420);
    EXPECT_EQ(c.IntValue("UI/AssetsHeight", 0), 230) << "the unfolded height of a folded strip";
    EXPECT_TRUE(c.BoolValue("UI/AssetsFolded", false));
    for (int i = 0; i < names.size(); ++i) {
        const QString key = "UI/Windows/" + names[i] + "/";
        const QRect r = placeOf(i);
        EXPECT_EQ(QRect(c.IntValue(key + "Left", -1), c.IntValue(key + "Top", -1), c.IntValue(key + "Width", -1),
                        c.IntValue(key + "Height", -1)),
                  r)
            << names[i].toStdString();
    }
    // Drops the first character of the key, so the path has the same form as the UI/ paths above.
    const QString sceneKey = uSceneEditorSettings::SceneSettingsKey(scene).mid(1) + "/";
    EXPECT_EQ(c.Value(sceneKey + "File", {}), scene);
    EXPECT_EQ(c.IntValue(sceneKey + "Zoom1000", 0), 2500);
    EXPECT_EQ(c.IntValue(sceneKey + "Layer", -1), 0);

    restart();
    showEditor();
    e = editor();
    EXPECT_EQ(e->ViewFlags, flags);
    EXPECT_EQ(e->pnLeft->width(), 310);
    EXPECT_EQ(e->pnRight->width(), 420);
    EXPECT_EQ(e->pnAssets->height(), TScenePaletteStrip::HeadHeight) << "still folded";
    // The strip came back folded, so this click unfolds it and brings out the remembered height.
    e->Palette->btAssetsFold->click();
    EXPECT_EQ(e->pnAssets->height(), 230) << "unfolds to the height it had";
    e->OpenScene(level);
    EXPECT_DOUBLE_EQ(doc().editorZoom, 2.5);
    EXPECT_EQ(doc().editorLayer, 0);
    // The object code and state dialogs work on the selected object, so the door has to be
    // selected again before they are opened.
    e->SelectElement(doc().layers[1]->elements[0]->id);
    for (int i = 0; i < names.size(); ++i) {
        QWidget* dialog = open(names[i]);
        ASSERT_TRUE(dialog) << names[i].toStdString();
        EXPECT_EQ(dialog->geometry(), placeOf(i)) << names[i].toStdString();
    }
}

TEST_F(SceneSettingsFile, SizesOutsideTheirRangesAreLeftAtTheDefaults) {
    showEditor();
    // The defaults are measured from the running window, which spares the test from repeating
    // their numbers.
    const int left = editor()->pnLeft->width(), right = editor()->pnRight->width();
    const int assets = editor()->pnAssets->height();
    editor()->SaveSettingsOnce();
    TSceneEditorSettings file;
    file.Load();
    // 701 and 601 are too large and 239 is too small, so both ends of a range are tried across the
    // three keys.
    file.Config.SetInt("UI/LeftWidth", 701);
    file.Config.SetInt("UI/RightWidth", 239);
    file.Config.SetInt("UI/AssetsHeight", 601);
    ASSERT_TRUE(file.Save());
    restart();
    showEditor();
    EXPECT_EQ(editor()->pnLeft->width(), left);
    EXPECT_EQ(editor()->pnRight->width(), right);
    EXPECT_EQ(editor()->pnAssets->height(), assets);
    // The edges of the ranges are taken.
    editor()->SaveSettingsOnce();
    // Loaded again to build on what the editor has just written. The object still holds the
    // refused sizes from above, and saving it as it is would put them back.
    file.Load();
    file.Config.SetInt("UI/RightWidth", 900);
    file.Config.SetInt("UI/AssetsHeight", 2 * TScenePaletteStrip::HeadHeight);
    ASSERT_TRUE(file.Save());
    restart();
    showEditor();
    EXPECT_EQ(editor()->pnRight->width(), 900);
    EXPECT_EQ(editor()->pnAssets->height(), 2 * TScenePaletteStrip::HeadHeight);
}

// The saved height of the assets strip is the one it takes where the window
// has room, a low window squeezes it only for a while, and the height
// written at close is the chosen one; the drag bar above it changes it.
TEST_F(SceneSettingsFile, TheAssetsStripKeepsItsHeightThroughAResize) {
    for (const int height : {220, 120}) {
        SCOPED_TRACE(height);
        showEditor();
        // Saving comes before the edit; the restart below must then bring up the edited height and
        // not the window's own.
        editor()->SaveSettingsOnce();
        TSceneEditorSettings file;
        file.Load();
        file.Config.SetInt("UI/AssetsHeight", height);
        file.Config.SetBool("UI/AssetsFolded", false);
        ASSERT_TRUE(file.Save());
        restart();
        showEditor();
        QWidget* strip = editor()->pnAssets;
        EXPECT_EQ(strip->height(), height);
        editor()->resize(1400, 400);
        QApplication::processEvents();
        // A strip chosen lower than Least may stay at its own height, so the lower bound is the
        // smaller of the two. For the same reason, being squeezed is demanded only of a strip
        // taller than Least.
        EXPECT_GE(strip->height(), std::min(height, TScenePaletteStrip::Least));
        EXPECT_LE(strip->height(), height);
        if (height > TScenePaletteStrip::Least) EXPECT_LT(strip->height(), height) << "a low window squeezes it";
        editor()->resize(1400, 900);
        QApplication::processEvents();
        EXPECT_EQ(strip->height(), height);
        editor()->resize(1400, 400);
        QApplication::processEvents();
        // The window is low at this moment, so the height on screen may be smaller than the chosen
        // one, and the file must still get the chosen one.
        editor()->SaveSettingsOnce();
        file.Load();
        EXPECT_EQ(file.Config.IntValue("UI/AssetsHeight", 0), height);
    }
    // The drag bar: 40 px up makes the strip 40 px taller.
    editor()->resize(1400, 900);
    QApplication::processEvents();
    QWidget* bar = editor()->findChild<QWidget*>("spAssets");
    ASSERT_NE(bar, nullptr);
    // bottom() is the last row inside the rectangle, so one more is the first row below it: the
    // bar touches the strip with no gap.
    EXPECT_EQ(bar->geometry().bottom() + 1, editor()->pnAssets->geometry().top());
    const int before = editor()->pnAssets->height();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 2));
    // Built by hand to carry the left button as held during the move. The press was at y = 2 and
    // the move goes to y = -38, which is 40 px up.
    QMouseEvent move(QEvent::MouseMove, QPointF(20, -38), bar->mapToGlobal(QPointF(20, -38)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(20, -38));
    EXPECT_EQ(editor()->pnAssets->height(), before + 40);
}
