// The settings dialog offscreen against ide_config.xml, and the docking layout
// saved, restored and copied from the program folder.
#include "../IdeTestSupport.h"
#include "shell/uAiLinkService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uDockLayout.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uPromptsWidgets.h"
#include "shell/widgets/uSettingsForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QTimer>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The AI link's switch as the dialog sets it.
class LinkRecorder : public IAiLinkService {
public:
    // arg() formats the bool as a number, so switching on is recorded as "enabled 1".
    void SetEnabled(bool on) override { calls << QString("enabled %1").arg(on); }
    QStringList calls;
};

class SettingsForm : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Kept under its own type, because the service interface gives no access to the recorded
        // calls.
        link = std::make_shared<LinkRecorder>();
        ProvideService<IAiLinkService>(link);
    }
    // Withdraws the recorder before the base is torn down, so later tests do not find it as the
    // service.
    void TearDown() override {
        ProvideService<IAiLinkService>(nullptr);
        ProjectFixture::TearDown();
    }
    std::shared_ptr<LinkRecorder> link;
};

TEST_F(SettingsForm, FieldsFollowTheConfigFile) {
    // write() makes a real file, so this path exists while the VM path below does not; the two
    // fields show the difference.
    const QString compiler = write("tools/KivoCompiler");
    manager->PathCompiler = compiler;
    manager->PathVM = path("missing/KivoVM");
    manager->CheckForUpdates = false;

    // The form takes its values from the manager when it is constructed, so the manager has to be
    // set up before this line.
    TFormSettings form;
    EXPECT_EQ(form.edProjectDirectory->text(), folder.path());
    EXPECT_TRUE(form.edProjectDirectory->isReadOnly());
    EXPECT_EQ(form.edCompilerPath->text(), compiler);
    EXPECT_EQ(form.edKivoVMPath->text(), "");  // a path that is not there is not shown
    EXPECT_FALSE(form.cbCheckForUpdates->isChecked());

    form.edKivoVMPath->setText("/opt/kivo/KivoVM");
    form.cbCheckForUpdates->setChecked(true);
    form.cbMcpEnabled->setChecked(true);
    form.ApplyConfig();
    EXPECT_EQ(link->calls, QStringList{"enabled 1"});
    // A second manager reads the file afresh, so the checks below prove what was stored, not what
    // the first one holds in memory.
    TProjectManager reloaded;
    reloaded.LoadIdeConfig();
    EXPECT_EQ(reloaded.PathVM, "/opt/kivo/KivoVM");
    EXPECT_TRUE(reloaded.CheckForUpdates);
    EXPECT_TRUE(reloaded.ClaudeEnabled);
}

TEST_F(SettingsForm, NoProjectIsSaidSo) {
    manager->ProjectFolder.clear();
    TFormSettings form;
    EXPECT_EQ(form.edProjectDirectory->text(), "(No project loaded)");
}

// A main window with a single dock, so a layout can be told by the one area the dock is in. The
// window takes ownership of the widgets added to it, and so nothing is deleted here.
struct DockWindow {
    DockWindow() {
        window.setCentralWidget(new QPlainTextEdit);
        dock = new QDockWidget("Output");
        // Qt recognises docks in a saved window state by their object name; without one, the dock
        // could not be put back.
        dock->setObjectName("Output");
        dock->setWidget(new QPlainTextEdit);
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(800, 600);
        window.show();
    }
    QMainWindow window;
    QDockWidget* dock;
};

TEST_F(SettingsForm, LayoutSavedRestoredAndCopiedWhenMissing) {
    DockWindow site;
    TFormSettings form(&site.window);
    const QString file = uDockLayout::LayoutFile();
    EXPECT_FALSE(QFileInfo::exists(file));
    // Missing, and no default in the program folder: nothing happens.
    manager->IdeFolder = path("program");
    EXPECT_FALSE(form.LoadLayout(file));

    site.window.addDockWidget(Qt::LeftDockWidgetArea, site.dock);
    form.btSaveLayout->click();
    ASSERT_TRUE(QFileInfo::exists(file));
    // Moved away from the saved place, so that only a load that really works can bring it back to
    // the left.
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    form.btLoadLayout->click();
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);

    // The program folder's layout.xml is copied when the user has none.
    QDir().mkpath(path("program"));
    // One step does two things: the user's file is gone, and the program folder gets a default
    // known to say "left".
    ASSERT_TRUE(QFile::rename(file, path("program/layout.xml")));
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    EXPECT_TRUE(form.LoadLayout(file));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);
    // A missing layout is no error: neither the load that found nothing nor the copy showed a
    // message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(SettingsForm, DamagedLayoutIsReportedAndChangesNothing) {
    DockWindow site;
    TFormSettings form(&site.window);
    const QString file = uDockLayout::LayoutFile();
    // Three kinds of damage: XML that is cut off, whole XML with another root, and the right
    // elements around a state that cannot be restored.
    for (const QByteArray& bad : {QByteArray("<CONFIG><Layout"), QByteArray("<other/>"),
                                  QByteArray("<CONFIG><Layout><State>AAAA</State></Layout></CONFIG>")}) {
        // Emptied for each kind, so the count of one below belongs to this load alone.
        messages.clear();
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        EXPECT_FALSE(form.LoadLayout(file)) << bad.constData();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Error: Error loading layout from file " + file + ":\r"));
        // Still the area DockWindow chose: a failed load leaves the dock where it was.
        EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::BottomDockWidgetArea);
    }
    // Saving where no file can go says so.
    EXPECT_FALSE(form.SaveLayout("/proc/layout.xml"));
    EXPECT_TRUE(messages.last().startsWith("Error: Error saving layout to file /proc/layout.xml:\r"));
}

// The dialog opens centred on its owner window, its "Apply config" in the
// accent colours, and a layout error is a box over the dialog with one
// Cancel button.
TEST_F(SettingsForm, CentredOnItsOwnerWithAnAccentApplyAndCancelOnlyErrorBoxes) {
    DockWindow site;
    site.window.setGeometry(40, 30, 1200, 740);
    // The same window serves twice: as the one whose layout is handled and as the owner to be
    // centred on.
    TFormSettings form(&site.window, &site.window);
    uIDETheme::TButtonLook look;
    ASSERT_TRUE(uIDETheme::ButtonLookOf(form.btSaveConfig, look));
    EXPECT_EQ(look.Normal.Background, uIDETheme::ButtonLook(1, false).Normal.Background);
    // Compared with the colour itself as well, since a theme look that lost its accent would still
    // equal itself.
    EXPECT_EQ(look.Normal.Background, uIDETheme::SlateAccent);
    form.show();
    // Lets the pending show and move events be handled before the geometry is read.
    QCoreApplication::processEvents();
    const QPoint centre = site.window.frameGeometry().center();
    // Halving odd widths and heights can shift a centre by a pixel, so a total distance of 2 is
    // allowed.
    EXPECT_LE((form.frameGeometry().center() - centre).manhattanLength(), 2)
        << form.frameGeometry().x() << "," << form.frameGeometry().y();
    // Hidden and shown again after the owner moved: centred again.
    form.hide();
    site.window.move(10, 10);
    form.show();
    QCoreApplication::processEvents();
    EXPECT_LE((form.frameGeometry().center() - site.window.frameGeometry().center()).manhattanLength(), 2);

    // From here on real message boxes open, where the tests above read their texts from messages.
    InstallPromptHandlers();
    const QString file = uDockLayout::LayoutFile();
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<CONFIG><Layout");
    f.close();
    QStringList buttons;
    QPoint boxCentre;
    QWidget* boxParent = nullptr;
    // The box is modal and keeps click() from returning. The timer is queued beforehand and fires
    // inside the box's own event loop, where it copies what the checks need and closes the box.
    // Without it, the test would wait for a user.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // With no box open the captured values stay empty, and the checks after the click fail.
        if (!box) return;
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        boxCentre = box->frameGeometry().center();
        boxParent = box->parentWidget();
        // Ends the modal loop, so that the click below returns.
        box->reject();
    });
    form.btLoadLayout->click();
    RemovePromptHandlers();
    EXPECT_EQ(buttons, QStringList{"Cancel"});
    EXPECT_EQ(boxParent, &form);
    EXPECT_LE((boxCentre - form.frameGeometry().center()).manhattanLength(), 2);
}

}  // namespace
