// KivoIDE with every subsystem it links on a laptop's screen (1366 x 768
// available, the offscreen window frame included): the main window stays
// inside it whatever editor or window opens, the Scene Editor's canvas keeps
// the larger part of the editor, the Music Editor's bar shows every control,
// and a dialog larger than the screen opens within it and scrolls.
#include "music/widgets/uVirtualKeyboard.h"
#include "../layout/MainWindowSupport.h"
#include "assets/widgets/uFormNewFinalImage.h"
#include "assets/widgets/uSpriteEditor.h"
#include "assets/widgets/uTilemapEditor.h"
#include "boards/widgets/uFormNewI2CDriver.h"
#include "music/widgets/uMusicEditorSeams.h"
#include "music/widgets/uMusicTemplateDialog.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uFormSceneProblems.h"
#include "scenes/widgets/uSceneControls.h"
#include "scenes/widgets/uSceneDialogRows.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneLogic.h"
#include "scenes/widgets/uSceneMachine.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uAboutForm.h"
#include "shell/widgets/uMainIDEForm.h"
#include "shell/widgets/uScreenFit.h"
#include "subsystems.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QSpinBox>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
#ifdef KIVO_SCALED_SCREEN
// Logical pixels: 1920 / 1.5 = 1280 and 1080 / 1.5 = 720.
const QSize kScreen(1280, 720);
// At 150 %, set before the program's QApplication reads it.
const bool scaled = qputenv("QT_SCALE_FACTOR", "1.5");
#else
const QSize kScreen(1366, 768);
#endif

// The posted layouts and the queued fits they start, a few rounds deep.
void settle() {
    // Handling one event can post the next, so a single pass may stop halfway. A fixed number of
    // rounds, and not a wait for an empty queue, keeps a widget that goes on posting from hanging
    // the test.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The frame's rectangle includes the title bar and borders, which rect() and height() leave out; a
// window can have its contents on the screen and its frame outside.
QRect frameOf(const QWidget* w) { return w->frameGeometry(); }

// For failure messages: position, then size, as in "0,0 1366x768".
std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The example game with a room added to its Scenes folder.
void makeProject(const QString& folder) {
    // The tests add, rename and delete project files, so they work on a copy and leave the example
    // as it was.
    CopyFolder(QString(KIVO_EXAMPLES) + "/hopper", folder);
    QFile::copy(QString(KIVO_SCENES_FIXTURE) + "/Scenes/Level.scn", folder + "/Scenes/Level.scn");
    QFile file(folder + "/hopper.kpr");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject project = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray nodes = project["nodes"].toArray();
    for (int i = 0; i < nodes.size(); ++i) {
        QJsonObject node = nodes[i].toObject();
        // Only a top-level node of this name is changed, and its children are replaced by the one
        // room, not added to.
        if (node["name"].toString() != "Scenes") continue;
        node["children"] = QJsonArray{QJsonObject{{"id", 40}, {"name", "Level.scn"}, {"filename", "Level.scn"},
                                                  {"filepathrelative", "Scenes\\Level.scn"}, {"filesize", 0},
                                                  {"nodetype", 7}, {"metadata", QJsonObject{}}}};
        // Qt's JSON values are copies: the changed node has to be put back into the array, and the
        // array into the project below, or the edit would be lost.
        nodes[i] = node;
    }
    project["nodes"] = nodes;
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(project).toJson());
}

// Each test gets a fresh project copy and a main window with every subsystem registered. open()
// goes through a document's registered editor, and expectInsideScreen() is the check repeated
// after each step. Subsystems and services are global, so TearDown has to undo them for the next
// test.
class LaptopScreen : public ::testing::Test {
protected:
    void SetUp() override {
        // A laptop's 1366 x 768, or 1920 x 1080 at 150 % (1280 x 720 logical).
        ASSERT_EQ(QGuiApplication::primaryScreen()->availableGeometry(), QRect(QPoint(0, 0), kScreen))
            << "the test runs on the screen its CMake target gives";
        // The services and subsystems are set before the form is made, so that it finds them from
        // its construction on.
        SetMainServices(std::make_unique<TQuietServices>());
        RegisterIdeSubsystems();
        // The form is given a temporary program folder; the links let it find its icons and
        // resources there without a copy.
        ASSERT_TRUE(QFile::link(KIVO_IDE_ICONS, program.path() + "/Icons"));
        ASSERT_TRUE(QFile::link(KIVO_IDE_RESOURCES, program.path() + "/Resources"));
        makeProject(project.path() + "/hopper");
        form = std::make_unique<TMainIDEForm>(program.path());
        form->StartProject = project.path() + "/hopper/hopper.kpr";
        form->show();
        // The project is not loaded yet when show() returns, so the event loop runs until it is,
        // for ten seconds at most.
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->IsProjectLoaded(); }, 10000));
        settle();
    }
    void TearDown() override {
        // The form may be null here when an assertion in SetUp failed before it was made. It is
        // destroyed before the subsystems are unregistered, as its docks and editors come from
        // them.
        if (form) form->close();
        form.reset();
        // Loops over a copy, since unregistering changes the list that IdeSubsystems() returns.
        for (const TIdeSubsystem& s : std::vector<TIdeSubsystem>(IdeSubsystems())) UnregisterIdeSubsystem(s.Name);
        SetMainServices(nullptr);
    }
    QRect screen() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // Follows the path from project node to document kind to editor, so a test opens a file by its
    // type without naming the editor. Paths are relative to the project and use backslashes. A
    // failed assertion leaves only this function; the calling test goes on.
    void open(const QString& relative) {
        TProjectNode* node = ProjectManager->FindNodeByRelativePath(relative);
        ASSERT_NE(node, nullptr) << relative.toStdString();
        const TDocumentKind* kind = FindDocumentKind(node->NodeType);
        ASSERT_NE(kind, nullptr) << relative.toStdString();
        kind->Editor->Open(node);
        settle();
    }
    // Gives null both for a widget that does not exist and for one hidden inside the form, so one
    // ASSERT_NE covers the two cases.
    QWidget* shownDock(const char* name) {
        auto* w = form->findChild<QWidget*>(name);
        return w && w->isVisibleTo(form.get()) ? w : nullptr;
    }
    // A window that is still being fitted gets up to two seconds to come inside. The wait's own
    // result is dropped because the expectation after it reports the frame's place and size.
    void expectInsideScreen(const QString& after) {
        settle();
        (void)QTest::qWaitFor([&] { return screen().contains(frameOf(form.get())); }, 2000);
        EXPECT_TRUE(screen().contains(frameOf(form.get())))
            << "after " << after.toStdString() << ": the main window's frame " << text(frameOf(form.get()));
    }

    // Declared before the form, so the folders outlive it: members are destroyed in reverse order.
    QTemporaryDir program, project;
    std::unique_ptr<TMainIDEForm> form;
};
}  // namespace

TEST_F(LaptopScreen, TheMainWindowStaysInsideTheScreenWhateverOpens) {
    expectInsideScreen("the start");
    // If the platform gave the window no frame, the screen checks would test the contents alone
    // and prove less than they claim.
    EXPECT_GT(frameOf(form.get()).height(), form->height()) << "the offscreen frame is part of the test";
    // Nothing is closed between the steps, so the window has to hold the docks of all earlier
    // steps as well as the new one.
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
    // A local dialog with a parent: it is destroyed at the end of the test, before the fixture
    // closes the form, and takes itself off its parent's list of children.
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
        // A wizard that fits has no scroll area, and then the button must lie within the dialog
        // itself. With one, the button only has to be reachable by scrolling.
        if (!area) {
            EXPECT_TRUE(wizard.rect().contains(QRect(b->mapTo(&wizard, QPoint(0, 0)), b->size())));
            continue;
        }
        area->ensureWidgetVisible(b);
        settle();
        // The button's corner is mapped into the viewport, the part of the area in sight. Compared
        // with the scrolled contents instead, it would be inside even when scrolled away.
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(b->mapTo(area->viewport(), QPoint(0, 0)), b->size())));
    }
}

// The About box is taller than the laptop's screen: it opens inside it, on
// the main window's middle, and its OK button scrolls into reach.
TEST_F(LaptopScreen, TheAboutBoxFitsTheScreenAndItsOkButtonIsInReach) {
    // The command returns with the box still open, so the test can look at it directly without a
    // timer.
    FindCommand(uCommandIds::About)->Run();
    settle();
    auto* about = form->findChild<TAboutForm*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(screen().contains(frameOf(about))) << text(frameOf(about));
    // Two pixels of play, because the centres of rectangles with odd and even widths are rounded
    // to whole pixels.
    EXPECT_LE(std::abs(frameOf(about).center().x() - frameOf(form.get()).center().x()), 2);
    QPushButton* ok = nullptr;
    for (QPushButton* b : about->findChildren<QPushButton*>())
        if (b->text() == "Ok") ok = b;
    ASSERT_NE(ok, nullptr);
    EXPECT_LT(about->height(), 838);
    // Squeezed where its lines allow it, scrolling where they do not.
    if (auto* area = about->findChild<QScrollArea*>()) {
        // The same two ways as for the wizard: scrolled into the viewport where there is an area,
        // inside the box where there is none.
        area->ensureWidgetVisible(ok);
        settle();
        EXPECT_TRUE(area->viewport()->rect().contains(QRect(ok->mapTo(area->viewport(), QPoint(0, 0)), ok->size())));
    } else {
        EXPECT_TRUE(about->rect().contains(QRect(ok->mapTo(about, QPoint(0, 0)), ok->size())));
    }
    about->close();
}

// A dialog whose contents need more than the screen scrolls them; one that
// fits keeps its own layout.
TEST_F(LaptopScreen, ADialogTallerThanTheScreenScrollsItsContents) {
    QDialog tall(form.get()), small(form.get());
    // The name matters: the scroll area is looked up as the dialog's name followed by "Scroll", so
    // it is set before the dialog is shown.
    tall.setObjectName("tall");
    auto* column = new QVBoxLayout(&tall);
    auto* top = new QLabel("first", &tall);
    // Together with the 400 of the last button this asks for at least 900 pixels, more than the
    // 768 or 720 the screen has.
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
    // The contents must have moved into the scroll area, not merely have an area beside them.
    EXPECT_TRUE(area->widget()->isAncestorOf(last));
    // A maximum of 0 would mean that there is nothing to scroll, and so that the contents were
    // squeezed or cut.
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
    // No range on the horizontal bar means that the editor's minimum width fits its dock.
    EXPECT_EQ(held->horizontalScrollBar()->maximum(), 0) << "the editor needs " << editor->minimumSizeHint().width();
    (void)QTest::qWaitFor([&] { return canvas->height() >= 300; }, 2000);
    EXPECT_GE(canvas->height(), 300);
    // Doubling the canvas avoids an integer division: a canvas of 300 passes with an editor of up
    // to 599 and fails at 600.
    EXPECT_GT(canvas->height() * 2, editor->height()) << "editor " << editor->height() << ", canvas " << canvas->height();
    expectInsideScreen("the Scene Editor");
}

TEST_F(LaptopScreen, EveryControlOfTheMusicBarIsInsideTheWindow) {
    open("Music\\theme.kms");
    QWidget* editor = shownDock("FormMusicEditor");
    ASSERT_NE(editor, nullptr);
    // The form's own coordinates, starting at 0,0; each control is mapped into them below, so the
    // window's place on the screen does not matter.
    const QRect window = form->rect();
    int seen = 0;
    for (QWidget* w : editor->findChild<QWidget*>("pnMusicBar")->findChildren<QWidget*>()) {
        // Labels and plain containers are passed over: only controls that can be used are
        // measured.
        if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QSpinBox*>(w)) continue;
        ++seen;
        const QRect at(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        // A spin box has no caption, so its tooltip names it in a failure message.
        const QString name = qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : w->toolTip();
        EXPECT_TRUE(window.contains(at)) << name.toStdString() << " at " << text(at);
        // Lying inside the window is not enough: a control squeezed below its minimum hint would
        // pass the check above with its contents cut.
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
    }
    // Keeps the loop from passing because it found few controls or none.
    EXPECT_GE(seen, 17);
    expectInsideScreen("the Music Editor");
}

// The on-screen keyboard of the docked Music Editor lies in the dock's view,
// whole, with the grid above it: the grid gives way first.
TEST_F(LaptopScreen, TheMusicEditorsKeyboardIsInView) {
    open("Music\\theme.kms");
    QWidget* editor = shownDock("FormMusicEditor");
    ASSERT_NE(editor, nullptr);
    QWidget* keyboard = nullptr;
    for (QWidget* w : editor->findChildren<QWidget*>())
        if (dynamic_cast<TVirtualKeyboardCtrl*>(w) && w->isVisibleTo(editor)) keyboard = w;
    ASSERT_NE(keyboard, nullptr);
    auto* held = form->findChild<QScrollArea*>("FormMusicEditorScroll");
    ASSERT_NE(held, nullptr);
    settle();
    // Both rectangles are mapped to the form, since the keyboard and the viewport have different
    // parents and their own coordinates cannot be compared.
    const QRect view(held->viewport()->mapTo(form.get(), QPoint(0, 0)), held->viewport()->size());
    const QRect keys(keyboard->mapTo(form.get(), QPoint(0, 0)), keyboard->size());
    EXPECT_TRUE(view.contains(keys)) << "keyboard " << text(keys) << ", view " << text(view) << ", the editor needs "
                                     << editor->minimumSizeHint().height() << ", has " << editor->height();
    // A keyboard squeezed to almost nothing would lie in the view too, so a least height is asked
    // for as well.
    EXPECT_GE(keyboard->height(), 40);
}

// The lists of project files in the open editors follow the project as an
// image is added, renamed and removed: the sprite's images, the map's
// tilesets, the room's assets strip.
TEST_F(LaptopScreen, OpenEditorsListsFollowTheProjectsFiles) {
    // The three editors are opened before any change and not reopened, so their lists can be right
    // later only if they follow the project by themselves.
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
    // Checks the sprite's and the map's lists for a name, present or absent as asked. The room's
    // assets strip shows only a count in its label and is compared separately, where the number of
    // files changes.
    auto expectEverywhere = [&](const QString& name, bool there, const char* when) {
        SCOPED_TRACE(when);
        settle();
        EXPECT_EQ(names(sprites->cbImageSelect1).contains(name), there) << names(sprites->cbImageSelect1).join(", ").toStdString();
        EXPECT_EQ(names(map->cbTilesetSelect).contains(name), there) << names(map->cbTilesetSelect).join(", ").toStdString();
    };

    const QString folder = project.path() + "/hopper/Images/";
    // The file has to be on disk before it is added to the project. It is a copy of an existing
    // picture under a name not yet in the lists.
    ASSERT_TRUE(QFile::copy(folder + "coin.png", folder + "gem.png"));
    TProjectNode* gem = ProjectManager->AddImageFile(folder + "gem.png", ProjectManager->FindFolderByName("Images")->ID);
    ASSERT_NE(gem, nullptr);
    expectEverywhere("gem.png", true, "added");
    EXPECT_EQ(sprites->cbImageSelect1->count(), images + 1);
    EXPECT_NE(assets->text(), assetsBefore);

    ASSERT_NE(ProjectManager->RenameNode(gem->ID, "ruby.png"), nullptr);
    // The old name is checked as well as the new one: a list that only gained entries would hold
    // both.
    expectEverywhere("gem.png", false, "renamed away");
    expectEverywhere("ruby.png", true, "renamed");

    ProjectManager->DeleteNode(gem->ID, false);
    expectEverywhere("ruby.png", false, "removed");
    // Back to the counts from before the image was added, so no empty or doubled entry stayed
    // behind.
    EXPECT_EQ(sprites->cbImageSelect1->count(), images);
    EXPECT_EQ(assets->text(), assetsBefore);
}

// Opening a document brings its editor to the front, the Sprite Manager too
// when it was closed.
TEST_F(LaptopScreen, OpeningADocumentShowsItsEditor) {
    // Asks for isVisible(), which needs every parent shown as well: an editor that exists behind
    // another tab or in a closed dock does not count.
    auto shows = [&](const char* editor) {
        settle();
        QWidget* w = form->findChild<QWidget*>(editor);
        return w && w->isVisible();
    };
    // The map comes twice: the second time its editor already exists and has to come back to the
    // front instead of being made.
    const std::vector<std::pair<QString, const char*>> documents = {
        {"Maps\\level.map", "FormTilemapEditor"}, {"Music\\theme.kms", "FormMusicEditor"},
        {"Images\\tiles.png", "FormImageEditorFinal"}, {"Maps\\level.map", "FormTilemapEditor"},
        {"Scenes\\Level.scn", "FormSceneEditor"}, {"Sprites\\hero.spr", "FormSpriteEditor"}};
    for (const auto& [document, editor] : documents) {
        open(document);
        EXPECT_TRUE(shows(editor)) << document.toStdString();
    }
    // The dock around the editor is closed, not the editor itself, so the widget is still found
    // but no longer visible.
    form->findChild<QWidget*>("FormSpriteEditorDock")->close();
    ASSERT_FALSE(shows("FormSpriteEditor"));
    open("Sprites\\coin.spr");
    EXPECT_TRUE(shows("FormSpriteEditor"));
}

namespace {
// One line of a failure report: class, object name, the text in quotes, then the width it has and
// the width it needs, as in "QLabel lblName 'Speed' 30 < 41".
QString cutLine(const QWidget* w, const QString& text, int width, int needed) {
    return QString("%1 %2 '%3' %4 < %5").arg(w->metaObject()->className(), w->objectName(), text).arg(width).arg(needed);
}

// The cells of an item view and the sections of its header that are
// narrower than their text. A dialog's rule or action row keeps its second
// text (a rule's count of actions) in sight; its main text may give way,
// the whole row in its tooltip.
void cutCells(QAbstractItemView* view, QStringList& cut) {
    QAbstractItemModel* model = view->model();
    if (!model) return;
    // The space Qt's styles leave on either side of an item's text, which is why it is taken off
    // twice below.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    // Null for views with an ordinary delegate, which are then measured by the plain rule further
    // down.
    auto* rows = dynamic_cast<TSceneDialogRowDelegate*>(view->itemDelegate());
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QString text = index.data().toString();
            const int width = view->visualRect(index).width();
            // An empty cell has nothing to cut, and a cell without width is hidden or not laid
            // out.
            if (text.isEmpty() || width <= 0) continue;
            const QFontMetrics fm(view->font());
            if (rows) {
                const QString second = index.data(DialogSecondaryRole).toString();
                // The delegate itself says what it would draw at this width. The row fails only if
                // the main text vanishes altogether or a second text exists and is not drawn; a
                // shortened main text passes.
                const auto [shown, rest] = TSceneDialogRowDelegate::ShownTexts(fm, text, second, width);
                if (shown.isEmpty() || (!second.isEmpty() && rest.isEmpty()))
                    cut << cutLine(view, text + " | " + second, width, fm.horizontalAdvance(text)) + ", drawn '" + shown +
                               " | " + rest + "'";
                continue;
            }
            const int icon = index.data(Qt::DecorationRole).isNull() ? 0 : view->iconSize().width() + 4;
            // A cell 100 wide with a margin of 3 and a 16 pixel icon leaves 100 - 6 - 20 = 74 for
            // the text.
            const int room = width - 2 * margin - icon;
            // A view that wraps its words needs the lines' height too.
            const bool wraps = (qobject_cast<QListView*>(view) && qobject_cast<QListView*>(view)->wordWrap()) ||
                               (qobject_cast<QTableView*>(view) && qobject_cast<QTableView*>(view)->wordWrap());
            // Breaking lines at the room's width can still give a wider rectangle, when one word
            // alone is longer than the room. So a wrapping view is checked for width as well as
            // height.
            const QRect lines = fm.boundingRect(QRect(0, 0, room, 0), Qt::TextWordWrap, text);
            if (wraps ? lines.width() > room || lines.height() > view->visualRect(index).height()
                      : fm.horizontalAdvance(text) > room)
                cut << cutLine(view, text, width, fm.horizontalAdvance(text) + 2 * margin + icon);
        }
    if (auto* table = qobject_cast<QTableView*>(view)) {
        QHeaderView* head = table->horizontalHeader();
        if (!head->isVisible()) return;
        // Headers have a margin of their own in the style, so the cells' value cannot be used
        // again.
        const int margin = head->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, head);
        for (int c = 0; c < model->columnCount(); ++c) {
            const QString text = model->headerData(c, Qt::Horizontal).toString();
            const int needed = head->fontMetrics().horizontalAdvance(text) + 2 * margin;
            if (!text.isEmpty() && head->sectionSize(c) < needed) cut << cutLine(head, text, head->sectionSize(c), needed);
        }
    }
}

// Every shown text under root that its widget cuts: labels, check boxes and
// buttons narrower than their text, combo boxes whose field is narrower than
// the item shown, line edits narrower than their hint, item views' cells.
// A label that wraps or gives way by design (an ignored width) is left out.
QStringList cutTexts(QWidget* root) {
    // Goes through the widgets by type, since each type has its own measure of the room for its
    // text. Views, combo boxes and line edits are dealt with in their branches; labels and buttons
    // share the check at the end. The result has one line for each cut text and is empty when all
    // is whole.
    QStringList cut;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    // findChildren leaves out the widget it is called on.
    all.prepend(root);
    for (QWidget* w : all) {
        // Hidden pages are passed over, so a caller has to bring up each page, object or rule
        // before it sweeps.
        if (!w->isVisible() || w->width() <= 0) continue;
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            cutCells(view, cut);
            continue;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The option is filled by hand because the combo box's own initStyleOption is
            // protected. With it the style can give the text field's rectangle without the arrow,
            // which is narrower than the widget.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            const int needed = combo->fontMetrics().horizontalAdvance(combo->currentText()) +
                               (combo->itemIcon(combo->currentIndex()).isNull() ? 0 : combo->iconSize().width() + 4);
            if (!combo->currentText().isEmpty() && field.width() < needed)
                cut << cutLine(combo, combo->currentText(), field.width(), needed);
            continue;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Typed text may be longer than its field, as the field scrolls; only a hint that is
            // on show has to fit.
            if (!edit->text().isEmpty() || edit->placeholderText().isEmpty()) continue;
            const int frame = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
            const QMargins m = edit->textMargins();
            const int needed = edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 2 * frame + 4 + m.left() + m.right();
            if (edit->width() < needed) cut << cutLine(edit, edit->placeholderText(), edit->width(), needed);
            continue;
        }
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Rich text, told by a '<', and labels with a picture have hints that say little about
            // a line of text.
            if (label->wordWrap() || label->text().contains('<') || !label->pixmap().isNull()) continue;
            if (label->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
        } else {
            continue;
        }
        if (text.trimmed().isEmpty()) continue;
        // For a one-line label or a button the minimum hint is worked out from the text and its
        // margins, so a smaller width means that some of it is cut.
        const int needed = w->minimumSizeHint().width();
        if (w->width() < needed) cut << cutLine(w, text, w->width(), needed);
    }
    return cut;
}

// Settles first, because widths measured before the pending layouts are done would be the old
// ones. The whole list goes into one failure, so a run shows every cut text of the window.
void expectWhole(QWidget* root, const std::string& what) {
    settle();
    const QStringList cut = cutTexts(root);
    EXPECT_TRUE(cut.isEmpty()) << what << ":\n  " << cut.join("\n  ").toStdString();
}

// Runs `open`, which shows a modal dialog; while it is up its texts are
// swept and it is closed.
void expectModalWhole(const std::function<void()>& open, const std::string& what) {
    // The call to open() does not return while its dialog is up, so the sweep has to run from a
    // timer inside the dialog's own event loop.
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        // The sweep handles events itself, so the timer can fire again in the middle of it.
        // Setting seen beforehand stops a second sweep of the same dialog.
        if (!dialog || !dialog->isVisible() || seen) return;
        seen = true;
        expectWhole(dialog, what);
        // Ends the dialog's loop as Cancel would, which lets open() return.
        dialog->reject();
    });
    poll.start();
    open();
    poll.stop();
    // Without this a call that shows no dialog would pass unexamined.
    EXPECT_TRUE(seen) << what << " did not open";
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
        // Fatal, since the sweep uses the widget at once.
        ASSERT_NE(w, nullptr) << editor;
        expectWhole(w, editor);
    }
}

// The Scene Editor with objects that carry every behaviour between them, a
// rule of every event, every action, a state machine with every kind of
// transition, the room and game pages, and every dialog of the scene, asset
// and music editors: each text shows whole.
TEST_F(LaptopScreen, EveryTextOfTheDialogsAndPanelsShowsWhole) {
    open("Scenes\\Level.scn");
    auto* scenes = form->findChild<TFormSceneEditor*>();
    ASSERT_NE(scenes, nullptr);
    TProjectNode* level = ProjectManager->FindNodeByRelativePath("Scenes\\Level.scn");
    TProjectNode* hero = ProjectManager->FindNodeByRelativePath("Sprites\\hero.spr");
    ASSERT_TRUE(level && hero);
    // The definitions are read from the catalogue and not listed here, so a behaviour, event,
    // action or transition added there is swept too.
    const TSceneComponentDefs& behaviours = uSceneComponents::BehaviourDefs();
    const TSceneRuleDefs &events = uSceneComponents::RuleEventDefs(), &actions = uSceneComponents::RuleActionDefs(),
                         &transitions = uSceneComponents::TransitionDefs();
    std::vector<std::int32_t> objects;
    QString error;
    scenes->EditScene(error, level, [&](QString&, TSceneDocument& doc) {
        TSceneLayer* layer = nullptr;
        // Without a break, the last entity layer that is no decor is the one taken.
        for (const auto& l : doc.layers)
            if (l->kind == lkEntities && !l->isDecor) layer = l.get();
        ASSERT_NE(layer, nullptr);
        // The inspector shows four behaviours of an object.
        for (size_t b = 0; b < behaviours.size(); b += 4) {
            // One object for every four behaviours. With ten of them b is 0, 4 and 8: Thing0 and
            // Thing1 carry four each, Thing2 the last two, at x = 40, 200 and 360.
            auto e = std::make_unique<TSceneElement>();
            e->id = doc.NewElementId();
            e->kind = ekSprite;
            e->name = QString("Thing%1").arg(b / 4);
            e->resourceNodeID = hero->ID;
            e->x = 40 + 40 * static_cast<double>(b), e->y = 60;
            for (size_t k = b; k < std::min(b + 4, behaviours.size()); ++k) e->AddComponent(behaviours[k].Id);
            // The id is noted before the element is moved into the layer, after which e is null.
            objects.push_back(e->id);
            layer->elements.push_back(std::move(e));
        }
        // New elements go to the end, so the first of them sits at the size less the number added:
        // with 5 elements, 3 of them new, that is index 2.
        TSceneElement& first = *layer->elements[layer->elements.size() - objects.size()];
        // Two states, because each one's transitions need another state to lead to: Walk goes to
        // Rest and Rest to Walk.
        for (const char* name : {"Walk", "Rest"}) {
            TSceneState& state = *first.AddState(name);
            for (const auto& c : first.components) state.behaviours << c->kind;
            for (const TSceneRuleDef& a : actions) {
                state.actions.push_back(std::make_unique<TSceneAction>());
                state.actions.back()->kind = a.Id;
            }
            for (const TSceneRuleDef& t : transitions) {
                state.transitions.push_back(std::make_unique<TSceneTransition>());
                state.transitions.back()->kind = t.Id;
                state.transitions.back()->target = QString(name) == "Walk" ? "Rest" : "Walk";
            }
        }
        for (const TSceneRuleDef& ev : events) {
            doc.events.push_back(std::make_unique<TSceneEvent>());
            doc.events.back()->kind = ev.Id;
        }
        for (const TSceneRuleDef& a : actions) {
            // The first rule takes one action of every kind; it is the rule selected again further
            // down to go through the actions.
            doc.events.front()->actions.push_back(std::make_unique<TSceneAction>());
            doc.events.front()->actions.back()->kind = a.Id;
        }
    });
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    for (std::int32_t id : objects) {
        // The inspector shows the selected object only, so each is selected in turn to get its
        // behaviours on show.
        scenes->SelectElement(id);
        expectWhole(scenes, "the Scene Editor, object " + std::to_string(id) + " selected");
    }
    scenes->SelectElement(objects.front());
    expectModalWhole([&] { scenes->findChild<QToolButton*>("btAddBehaviour")->click(); }, "Add behaviour");
    // The tree shortens a layer's name beside its buttons: over the name, its tooltip holds it whole.
    // So does the assets strip's caption under a picture.
    // The tooltips of `holder` as the pointer moves over `area` down (or across) at `at`.
    auto tipsAlong = [](QWidget* area, QWidget* holder, bool down, int at) {
        // Moves are sent every 4 pixels, starting at 2, so that no row or tile taller or wider
        // than that is skipped. They are sent straight to the widget, which has updated its
        // tooltip by the time the call returns. Repeated tips are kept once.
        QStringList tips;
        for (int k = 2; k < (down ? area->height() : area->width()); k += 4) {
            const QPointF p = down ? QPointF(at, k) : QPointF(k, at);
            QMouseEvent move(QEvent::MouseMove, p, area->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &move);
            if (!tips.contains(holder->toolTip())) tips << holder->toolTip();
        }
        return tips;
    };
    auto* tree = scenes->findChild<QAbstractItemView*>("vstScene");
    ASSERT_NE(tree, nullptr);
    // The events go to the viewport, where an item view takes its mouse moves, while the tooltip
    // is read from the tree.
    const QStringList names = tipsAlong(tree->viewport(), tree, true, 100);
    EXPECT_TRUE(names.contains("Objects") && names.contains("Thing0")) << names.join(", ").toStdString();
    auto* strip = scenes->findChild<QScrollArea*>("sbPalette");
    ASSERT_NE(strip, nullptr);
    // Here the strip's contents take the moves and hold the tooltip as well; the pointer runs
    // across, 20 pixels below the top.
    const QStringList assets = tipsAlong(strip->widget(), strip->widget(), false, 20);
    EXPECT_TRUE(assets.contains("hero.spr")) << assets.join(", ").toStdString();
    for (int page : {1, 2}) {
        scenes->TabClick(page);
        expectWhole(scenes, page == 1 ? "the Room page" : "the Game page");
    }
    // Back to the first page before the dialogs, which start from the objects.
    scenes->TabClick(0);

    scenes->btOpenLogicClick();
    TFormSceneLogic* logic = scenes->LogicDialog;
    // The dialog is not modal: the click returns while it is open, so it can be driven directly
    // and expectModalWhole is not needed.
    ASSERT_TRUE(logic && logic->isVisible());
    for (int r = 0; r < static_cast<int>(events.size()); ++r) {
        logic->SelectRule(r);
        expectWhole(logic, "Room logic, the rule " + events[r].Caption.toStdString());
    }
    // Sweeping the rules left the last one selected; the actions belong to the first.
    logic->SelectRule(0);
    for (int a = 0; a < static_cast<int>(actions.size()); ++a) {
        logic->SelectAction(a);
        expectWhole(logic, "Room logic, the action " + actions[a].Caption.toStdString());
    }
    // The two pickers are modal, so they are swept from the timer while the click waits.
    expectModalWhole([&] { logic->btLogicAddRule->click(); }, "+ Rule...");
    expectModalWhole([&] { logic->btLogicAddAction->click(); }, "+ Action...");
    logic->close();

    // The first object again, as it alone was given states.
    scenes->SelectElement(objects.front());
    scenes->btStatesEditClick();
    TFormSceneMachine* machine = scenes->MachineDialog;
    ASSERT_TRUE(machine && machine->isVisible());
    for (int s = 0; s < 2; ++s) {
        // A state has to be selected before its actions and transitions, which the indexes below
        // refer to.
        machine->SelectState(s);
        for (int a = 0; a < static_cast<int>(actions.size()); ++a) {
            machine->SelectStateAction(a);
            expectWhole(machine, "States, the action " + actions[a].Caption.toStdString());
        }
        for (int t = 0; t < static_cast<int>(transitions.size()); ++t) {
            machine->SelectTransition(t);
            expectWhole(machine, "States, the transition " + transitions[t].Caption.toStdString());
        }
    }
    machine->close();

    scenes->OpenControlsDialog(-1);
    ASSERT_NE(scenes->dlgControls, nullptr);
    expectWhole(scenes->dlgControls, "Game controls");
    scenes->dlgControls->close();
    scenes->ShowProblemsWindow();
    ASSERT_NE(scenes->ProblemsWindow(), nullptr);
    expectWhole(scenes->ProblemsWindow(), "Problems");
    scenes->ProblemsWindow()->close();
    scenes->btOpenCodeClick();
    expectWhole(scenes->CreationCodeDialog(), "the room's code");
    scenes->CreationCodeDialog()->close();
    scenes->btObjCodeEditClick();
    ASSERT_NE(scenes->ObjectCodeDialog(), nullptr);
    expectWhole(scenes->ObjectCodeDialog(), "the object's code");
    scenes->ObjectCodeDialog()->close();

    expectModalWhole(
        [] {
            // The dialog takes its start values by reference, so they need to be variables that
            // live until it is closed; the results are not looked at.
            QString name = "picture";
            int w = 64, h = 64;
            std::uint32_t fg = 0xFFFFFF, bg = 0;
            uFormNewFinalImage::ShowNewImageDialog(name, w, h, fg, bg);
        },
        "New Image");
    open("Music\\theme.kms");
    QWidget* music = form->findChild<QWidget*>("FormMusicEditor");
    expectModalWhole(
        [&] {
            InstrumentJson::TInstrumentRecord record = InstrumentJson::DefaultInstrument();
            QString name = "Lead";
            uMusicEditorSeams::ShowInstrumentEditor()(music, record, name, {}, {});
        },
        "the instrument");
    expectModalWhole(
        [&] {
            uMusicEditorSeams::TMidiFileSummary file;
            // Two channels are filled so that the dialog has rows to measure: an ordinary one and
            // index 9, which is MIDI's percussion channel 10 when counted from one.
            file.channels[0] = {0, 120, 36, 60, 33, 1, false};
            file.channels[9] = {9, 40, 35, 49, 0, 1, true};
            TMidiImportOptions options;
            uMusicEditorSeams::ShowMidiImportOptions()(music, "song.mid", "Song", file, options);
        },
        "Import MIDI");
    expectModalWhole(
        [&] {
            int index = 0;
            uMusicTemplates::PickMusicTemplate(music, index);
        },
        "the music template");
}
