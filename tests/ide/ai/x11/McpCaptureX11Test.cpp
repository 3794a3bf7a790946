// The screenshot tool on a real X server: the game's window, found by the
// run's process tree, captured as an RGB PNG of its size and colours.
#include "../McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpTools.h"
#include "ai/widgets/uMcpCapture.h"
#include "shell/uRunController.h"

#include <QApplication>
#include <QImage>

namespace {

// Runs the real compiler and VM through the run tool; the screenshot tool reaches the program
// through the controller and the hook that SetUp installs.
class CaptureX11 : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        TProjectNode* main = manager->AddCodeFile(
            write("Code/main.kvo",
                  "use Display\nuse Draw\nDisplay.open(320, 240);\nprintln(\"window open\");\nwhile (true)\n  Draw.cls(0x3366CC);\n"
                  "  Display.update();\nend\n"),
            root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        McpSetRunController(controller.get());
        // The controller pointer and this hook are globals that outlive the fixture, so TearDown
        // has to reset both.
        McpCaptureHook = CaptureProgramWindow;
    }
    // Stops the program first and waits up to 5 s for the controller to go idle; the global
    // pointer is cleared before the controller it points to is destroyed.
    void TearDown() override {
        controller->Stop();
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        McpCaptureHook = nullptr;
        controller.reset();
        ProjectFixture::TearDown();
    }
    IRunHost host;
    LinkServices services;
    std::unique_ptr<TRunController> controller;
};

TEST_F(CaptureX11, ScreenshotOfTheGameWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_EQ(Text(RunTool("screenshot")), "No program is running. Start it with run first.");
    McpJson r = RunTool("run");
    ASSERT_TRUE(Text(r).contains("The program is running in the KIVO VM")) << Text(r).toStdString();
    // The window may take a moment to be mapped and drawn.
    McpJson shot;
    QImage image;
    // Polls for up to 20 s and treats an error answer as "not yet". Pixel (160, 120) is the centre
    // of the 320 x 240 window, and 0x3366CC splits into red 0x33, green 0x66 and blue 0xCC. shot
    // and image live outside the lambda, so the checks below see the last attempt.
    WaitUntil([&] {
        shot = RunTool("screenshot");
        if (shot.value("isError", false)) return false;
        image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(shot["content"][1]["data"].get<std::string>())),
                           "PNG");
        return !image.isNull() && image.pixel(160, 120) == qRgb(0x33, 0x66, 0xCC);
    }, 20000);
    ASSERT_FALSE(shot.value("isError", false)) << Text(shot).toStdString();
    EXPECT_EQ(Text(shot), "The window of the program, 320 x 240 pixels.");
    EXPECT_EQ(shot["content"][1]["type"], "image");
    EXPECT_EQ(shot["content"][1]["mimeType"], "image/png");
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixel(160, 120), qRgb(0x33, 0x66, 0xCC));

    // A program without a window.
    EXPECT_TRUE(Text(RunTool("stop")).startsWith("The program has been stopped."));
    QString error;
    // The process id is that of this test, which has opened no window: the result is 0 and the
    // reason is in error.
    EXPECT_EQ(FindProgramWindow(std::int64_t(getpid()), error), 0u);
    EXPECT_TRUE(error.startsWith("The program has no window yet.")) << error.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // A private home for the per-user folders; the display is the caller's.
    QTemporaryDir home;
    // The variables have to be set before QApplication is built. XDG_RUNTIME_DIR must be
    // accessible to its owner alone, hence the permissions.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + "/" + name;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(name, QFile::encodeName(path).constData(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
