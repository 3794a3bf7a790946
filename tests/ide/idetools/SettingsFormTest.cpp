// The settings dialog offscreen against ide_config.xml, and the docking layout
// saved, restored and copied from the program folder.
#include "../IdeTestSupport.h"
#include "shell/uAiLinkService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uDockLayout.h"
#include "shell/widgets/uSettingsForm.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The AI link's switch as the dialog sets it.
class LinkRecorder : public IAiLinkService {
public:
    void SetEnabled(bool on) override { calls << QString("enabled %1").arg(on); }
    QStringList calls;
};

class SettingsForm : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        link = std::make_shared<LinkRecorder>();
        ProvideService<IAiLinkService>(link);
    }
    void TearDown() override {
        ProvideService<IAiLinkService>(nullptr);
        ProjectFixture::TearDown();
    }
    std::shared_ptr<LinkRecorder> link;
};

TEST_F(SettingsForm, FieldsFollowTheConfigFile) {
    const QString compiler = write("tools/KivoCompiler");
    manager->PathCompiler = compiler;
    manager->PathVM = path("missing/KivoVM");
    manager->CheckForUpdates = false;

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

struct DockWindow {
    DockWindow() {
        window.setCentralWidget(new QPlainTextEdit);
        dock = new QDockWidget("Output");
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
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    form.btLoadLayout->click();
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);

    // The program folder's layout.xml is copied when the user has none.
    QDir().mkpath(path("program"));
    ASSERT_TRUE(QFile::rename(file, path("program/layout.xml")));
    site.window.addDockWidget(Qt::RightDockWidgetArea, site.dock);
    EXPECT_TRUE(form.LoadLayout(file));
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("|").toStdString();
}

TEST_F(SettingsForm, DamagedLayoutIsReportedAndChangesNothing) {
    DockWindow site;
    TFormSettings form(&site.window);
    const QString file = uDockLayout::LayoutFile();
    for (const QByteArray& bad : {QByteArray("<CONFIG><Layout"), QByteArray("<other/>"),
                                  QByteArray("<CONFIG><Layout><State>AAAA</State></Layout></CONFIG>")}) {
        messages.clear();
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        EXPECT_FALSE(form.LoadLayout(file)) << bad.constData();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith("Error: Error loading layout from file " + file + ":\r"));
        EXPECT_EQ(site.window.dockWidgetArea(site.dock), Qt::BottomDockWidgetArea);
    }
    // Saving where no file can go says so.
    EXPECT_FALSE(form.SaveLayout("/proc/layout.xml"));
    EXPECT_TRUE(messages.last().startsWith("Error: Error saving layout to file /proc/layout.xml:\r"));
}

}  // namespace
