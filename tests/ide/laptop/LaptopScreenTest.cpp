// KivoIDE with every subsystem it links on a laptop's screen (1366 x 768
// available, the offscreen window frame included): the main window stays
// inside it whatever editor or window opens, the Scene Editor's canvas keeps
// the larger part of the editor, the Music Editor's bar shows every control,
// and a dialog larger than the screen opens within it and scrolls.
#include "../layout/MainWindowSupport.h"
#include "assets/widgets/uSpriteEditor.h"
#include "assets/widgets/uTilemapEditor.h"
#include "boards/widgets/uFormNewI2CDriver.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uScreenFit.h"
#include "subsystems.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
#ifdef KIVO_SCALED_SCREEN
const QSize kScreen(1280, 720);
// At 150 %, set before the program's QApplication reads it.
const bool scaled = qputenv("QT_SCALE_FACTOR", "1.5");
#else
const QSize kScreen(1366, 768);
#endif

// The posted layouts and the queued fits they start, a few rounds deep.
void settle() {
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

QRect frameOf(const QWidget* w) { return w->frameGeometry(); }

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The example game with a room added to its Scenes folder.
void makeProject(const QString& folder) {
    CopyFolder(QString(KIVO_EXAMPLES) + "/hopper", folder);
    QFile::copy(QString(KIVO_SCENES_FIXTURE) + "/Scenes/Level.scn", folder + "/Scenes/Level.scn");
    QFile file(folder + "/hopper.kpr");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray nodes = project["nodes"].toArray();
    for (int i = 0; i < nodes.size(); ++i) {
        QJsonObject node = nodes[i].toObject();
        if (node["name"].toString() != "Scenes") continue;
        node["children"] = QJsonArray{QJsonObject{{"id", 40}, {"name", "Level.scn"}, {"filename", "Level.scn"},
                                                  {"filepathrelative", "Scenes\\Level.scn"}, {"filesize", 0},
                                                  {"nodetype", 7}, {"metadata", QJsonObject{}}}};
        nodes[i] = node;
    }
    project["nodes"] = nodes;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(project).toJson());
}

class LaptopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // A laptop's 1366 x 768, or 1920 x 1080 at 150 % (1280 x 720 logical).
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(QPoint(0, 0), kScreen))
            << "the test runs on the screen its CMake target gives";
        SetMainServices(std::make_unique<TQuietServices>());
        RegisterIdeSubsystems();
        ASSERT_TRUE(QFile::link(KIVO_IDE_ICONS, program.path() + "/Icons"));
        ASSERT_TRUE(QFile::link(KIVO_IDE_RESOURCES, program.path() + "/Resources"));
        makeProject(project.path() + "/hopper");
        form = std::make_unique<TMainIDEForm>(program.path());
        form->StartProject = project.path() + "/hopper/hopper.kpr";
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->IsProjectLoaded(); }, 10000));
        settle();
    }
    void TearDown() override {
        if (form) form->close();
        form.reset();
        for (const TIdeSubsystem& s : std::vector<TIdeSubsystem>(IdeSubsystems())) UnregisterIdeSubsystem(s.Name);
        SetMainServices(nullptr);
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    void open(const QString& relative) {
        TProjectNode* node = ProjectManager->FindNodeByRelativePath(relative);
        ASSERT_NE(node, nullptr) << relative.toStdString();
        const TDocumentKind* kind = FindDocumentKind(node->NodeType);
        ASSERT_NE(kind, nullptr) << relative.toStdString();
        kind->Editor->Open(node);
        settle();
    }
    QWidget* shownDock(const char* name) {
        auto* w = form->findChild<QWidget*>(name);
        return w && w->isVisibleTo(form.get()) ? w : nullptr;
    }
    void expectInsideScreen(const QString& after) {
        settle();
        (void)QTest::qWaitFor([&] { return screen().contains(frameOf(form.get())); }, 2000);
        EXPECT_TRUE(screen().contains(frameOf(form.get())))
            << "after " << after.toStdString() << ": the main window's frame " << text(frameOf(form.get()));
    }

    QTemporaryDir program, project;
    std::unique_ptr<TMainIDEForm> form;
};
}  // namespace

TEST_F(LaptopScreen, TheMainWindowStaysInsideTheScreenWhateverOpens) {
    expectInsideScreen("the start");
    EXPECT_GT(frameOf(form.get()).height(), form->height()) << "the offscreen frame is part of the test";
    const std::vector<std::pair<QString, std::function<void()>>> steps = {
        {"the Scene Editor with a room", [&] { open("Scenes\\Level.scn"); }},
        {"the Tilemap Editor", [&] { open("Maps\\level.map"); }},
        {"the Sprite Manager", [&] { open("Sprites\\hero.spr"); }},
        {"the Image Editor", [&] { open("Images\\tiles.png"); }},
        {"the Music Editor", [&] { open("Music\\theme.kms"); }},
        {"ESP32 Tools", [&] { form->RunCommand(uCommandIds::ESP32, "ESP32"); }},
        {"the I2C Driver Manager", [&] { form->RunCommand(uCommandIds::I2CController, "I2C"); }},
    };
    for (const auto& [what, step] : steps) {
        step();
        expectInsideScreen(what);
    }
    // The wizard of the driver manager: within the screen, the main window too.
    QWidget* manager = shownDock("FormI2CDriverManager");
    ASSERT_NE(manager, nullptr);
    TfrmI2CNewDriver wizard(manager);
    wizard.show();
    settle();
    EXPECT_TRUE(screen().contains(frameOf(&wizard))) << text(frameOf(&wizard));
    expectInsideScreen("the new-driver wizard");
}

// Bigger than the screen (1240 x 832 asked for): the dialog opens inside it,
// its contents in a scroll area, its Create and Cancel reachable there.
TEST_F(LaptopScreen, TheNewDriverWizardOpensWithinTheScreenAndScrolls) {
    TfrmI2CNewDriver wizard(form.get());
    wizard.show();
    settle();
    EXPECT_TRUE(screen().contains(frameOf(&wizard))) << text(frameOf(&wizard));
    for (QPushButton* b : wizard.findChildren<QPushButton*>()) {
        if (b->text() != "Create" && b->text() != "Cancel") continue;
        SCOPED_TRACE(b->text().toStdString());
        auto* area = wizard.findChild<QScrollArea*>();
        if (!area) {
            EXPECT_TRUE(wizard.rect().contains(QRect(b->mapTo(&wizard, QPoint(0, 0)), b->size())));
            continue;
        }
        area->ensureWidgetVisible(b);
        settle();
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(b->mapTo(area->viewport(), QPoint(0, 0)), b->size())));
    }
}

// A dialog whose contents need more than the screen scrolls them; one that
// fits keeps its own layout.
TEST_F(LaptopScreen, ADialogTallerThanTheScreenScrollsItsContents) {
    QDialog tall(form.get()), small(form.get());
    tall.setObjectName("tall");
    auto* column = new QVBoxLayout(&tall);
    auto* top = new QLabel("first", &tall);
    top->setMinimumHeight(500);
    auto* last = new QPushButton("last", &tall);
    column->addWidget(top);
    column->addWidget(new QLabel("second", &tall));
    column->addWidget(last);
    last->setMinimumHeight(400);
    new QVBoxLayout(&small);
    small.layout()->addWidget(new QPushButton("fits", &small));
    tall.show();
    small.show();
    settle();
    EXPECT_TRUE(screen().contains(frameOf(&tall))) << text(frameOf(&tall));
    auto* area = tall.findChild<QScrollArea*>("tallScroll");
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->widget()->isAncestorOf(last));
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(small.findChild<QScrollArea*>(), nullptr);
}

TEST_F(LaptopScreen, TheRoomCanvasTakesTheLargerPartOfTheSceneEditor) {
    if (kScreen.height() < 768) GTEST_SKIP() << "the room's share is measured on the laptop's screen";
    open("Scenes\\Level.scn");
    QWidget* editor = shownDock("FormSceneEditor");
    ASSERT_NE(editor, nullptr);
    QWidget* canvas = editor->findChild<QWidget*>("pbCanvas");
    ASSERT_NE(canvas, nullptr);
    // The whole editor in its dock: no scrolling sideways to its panels.
    auto* held = form->findChild<QScrollArea*>("FormSceneEditorScroll");
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->horizontalScrollBar()->maximum(), 0) << "the editor needs " << editor->minimumSizeHint().width();
    (void)QTest::qWaitFor([&] { return canvas->height() >= 300; }, 2000);
    EXPECT_GE(canvas->height(), 300);
    EXPECT_GT(canvas->height() * 2, editor->height()) << "editor " << editor->height() << ", canvas " << canvas->height();
    expectInsideScreen("the Scene Editor");
}

TEST_F(LaptopScreen, EveryControlOfTheMusicBarIsInsideTheWindow) {
    open("Music\\theme.kms");
    QWidget* editor = shownDock("FormMusicEditor");
    ASSERT_NE(editor, nullptr);
    const QRect window = form->rect();
    int seen = 0;
    for (QWidget* w : editor->findChild<QWidget*>("pnMusicBar")->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QSpinBox*>(w)) continue;
        ++seen;
        const QRect at(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        const QString name = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : w->toolTip();
        EXPECT_TRUE(window.contains(at)) << name.toStdString() << " at " << text(at);
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
    }
    EXPECT_GE(seen, 17);
    expectInsideScreen("the Music Editor");
}

// The lists of project files in the open editors follow the project as an
// image is added, renamed and removed: the sprite's images, the map's
// tilesets, the room's assets strip.
TEST_F(LaptopScreen, OpenEditorsListsFollowTheProjectsFiles) {
    open("Sprites\\hero.spr");
    open("Maps\\level.map");
    open("Scenes\\Level.scn");
    auto* sprites = form->findChild<TFormSpriteEditor*>();
    auto* map = form->findChild<TFormTilemapEditor*>();
    auto* assets = form->findChild<QLabel*>("lblPaletteCount");
    ASSERT_TRUE(sprites && map && assets);
    auto names = [](QComboBox* box) {
        QStringList all;
        for (int i = 0; i < box->count(); ++i) all << box->itemText(i);
        return all;
    };
    const int images = sprites->cbImageSelect1->count();
    const QString assetsBefore = assets->text();
    auto expectEverywhere = [&](const QString& name, bool there, const char* when) {
        SCOPED_TRACE(when);
        settle();
        EXPECT_EQ(names(sprites->cbImageSelect1).contains(name), there) << names(sprites->cbImageSelect1).join(", ").toStdString();
        EXPECT_EQ(names(map->cbTilesetSelect).contains(name), there) << names(map->cbTilesetSelect).join(", ").toStdString();
    };

    const QString folder = project.path() + "/hopper/Images/";
    ASSERT_TRUE(QFile::copy(folder + "coin.png", folder + "gem.png"));
    TProjectNode* gem = ProjectManager->AddImageFile(folder + "gem.png", ProjectManager->FindFolderByName("Images")->ID);
    ASSERT_NE(gem, nullptr);
    expectEverywhere("gem.png", true, "added");
    EXPECT_EQ(sprites->cbImageSelect1->count(), images + 1);
    EXPECT_NE(assets->text(), assetsBefore);

    ASSERT_NE(ProjectManager->RenameNode(gem->ID, "ruby.png"), nullptr);
    expectEverywhere("gem.png", false, "renamed away");
    expectEverywhere("ruby.png", true, "renamed");

    ProjectManager->DeleteNode(gem->ID, false);
    expectEverywhere("ruby.png", false, "removed");
    EXPECT_EQ(sprites->cbImageSelect1->count(), images);
    EXPECT_EQ(assets->text(), assetsBefore);
}

// Opening a document brings its editor to the front, the Sprite Manager too
// when it was closed.
TEST_F(LaptopScreen, OpeningADocumentShowsItsEditor) {
    auto shows = [&](const char* editor) {
        settle();
        QWidget* w = form->findChild<QWidget*>(editor);
        return w && w->isVisible();
    };
    const std::vector<std::pair<QString, const char*>> documents = {
        {"Maps\\level.map", "FormTilemapEditor"}, {"Music\\theme.kms", "FormMusicEditor"},
        {"Images\\tiles.png", "FormImageEditorFinal"}, {"Maps\\level.map", "FormTilemapEditor"},
        {"Scenes\\Level.scn", "FormSceneEditor"}, {"Sprites\\hero.spr", "FormSpriteEditor"}};
    for (const auto& [document, editor] : documents) {
        open(document);
        EXPECT_TRUE(shows(editor)) << document.toStdString();
    }
    form->findChild<QWidget*>("FormSpriteEditorDock")->close();
    ASSERT_FALSE(shows("FormSpriteEditor"));
    open("Sprites\\coin.spr");
    EXPECT_TRUE(shows("FormSpriteEditor"));
}

namespace {
// Every shown label, check box and button under root whose text does not
// fit its width ("class 'text' width < needed"); a label that wraps or gives
// way by design (an ignored width) is left out.
QStringList cutTexts(QWidget* root) {
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0) continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().contains('<') || !label->pixmap().isNull()) continue;
            if (label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else {
            continue;
        }
        if (text.trimmed().isEmpty()) continue;
        const int needed = w->minimumSizeHint().width();
        if (w->width() < needed)
            cut << QString("%1 '%2' %3 < %4").arg(w->metaObject()->className(), text).arg(w->width()).arg(needed);
    }
    return cut;
}
}  // namespace

// Every text of the asset, scene and music editors shows whole at 1366 x 768.
TEST_F(LaptopScreen, EveryTextOfTheEditorsShowsWhole) {
    const std::vector<std::pair<QString, const char*>> documents = {
        {"Scenes\\Level.scn", "FormSceneEditor"}, {"Maps\\level.map", "FormTilemapEditor"},
        {"Images\\tiles.png", "FormImageEditorFinal"}, {"Sprites\\hero.spr", "FormSpriteEditor"},
        {"Music\\theme.kms", "FormMusicEditor"}};
    for (const auto& [document, editor] : documents) {
        open(document);
        QWidget* w = form->findChild<QWidget*>(editor);
        ASSERT_NE(w, nullptr) << editor;
        const QStringList cut = cutTexts(w);
        EXPECT_TRUE(cut.isEmpty()) << editor << ":\n  " << cut.join("\n  ").toStdString();
    }
}
