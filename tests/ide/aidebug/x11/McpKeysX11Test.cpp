// The key and pause tools on a real X server: keys sent to the game's window
// reach KivoVM while another client's window holds the focus and gets none,
// and the pause stops the VM's process.
#include "../../ai/McpTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpKeys.h"
#include "ai/uMcpPause.h"
#include "ai/uMcpWindowSystem.h"
#include "ai/widgets/uMcpCapture.h"
#include "ai/widgets/uMcpKeysX11.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Colours by the last key, one line per key seen; ESC ends it.
const QByteArray kGame =
    "use Display\nuse Draw\nuse Input\n"
    "Display.open(320, 240);\n"
    "Input.map(0, \"RIGHT\");\nInput.map(1, \"SPACE\");\nInput.map(2, \"ESC\");\n"
    "var colour = 0x000000;\nvar was = [false, false, false];\nvar running = true;\n"
    "while (running)\n"
    "  for (var i = 0; i < 3; i++)\n"
    "    var now = Input.pressed(i);\n"
    "    if (now and was[i] == false) then\n"
    "      if (i == 0) then\n        println(\"RIGHT\");\n        colour = 0xCC3333;\n      end\n"
    "      if (i == 1) then\n        println(\"SPACE\");\n        colour = 0x33CC33;\n      end\n"
    "      if (i == 2) then\n        println(\"Bye\");\n        running = false;\n      end\n"
    "    end\n"
    "    was[i] = now;\n"
    "  end\n"
    "  Draw.cls(colour);\n  Display.update();\n"
    "end\n";

// A window of the IDE's own that holds the focus and counts the keys it gets.
class FocusWindow : public QWidget {
public:
    // Press and release both add to this one counter, so 0 at the end means that neither half of a
    // key arrived.
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

// The tools under test find the controller, the capture function and the window system through
// globals, so SetUp installs all three and TearDown takes them out again.
class KeysX11 : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        manager->PathCompiler = KIVO_COMPILER_BINARY;
        manager->PathVM = KIVO_VM_BINARY;
        TProjectNode* main = manager->AddCodeFile(write("Code/main.kvo", kGame), root("Code")->ID);
        manager->MainFileName = "Code\\main.kvo";
        manager->MainFileID = main->ID;
        controller = std::make_unique<TRunController>(host, &services);
        controller->StopGraceMs = 200;
        // The tools get a raw pointer here and the fixture keeps the ownership, so the pointer
        // must be cleared before the controller is destroyed.
        McpSetRunController(controller.get());
        McpCaptureHook = CaptureProgramWindow;
        McpSetWindowSystem(std::make_shared<TMcpX11Windows>());
    }
    void TearDown() override {
        // The controller may still be busy when Stop returns, so the wait gives it up to 5000 ms
        // before the hooks go and it is destroyed.
        controller->Stop();
        WaitUntil([&] { return !controller->IsBusy(); }, 5000);
        McpKeysShutdown();
        McpBuildToolsShutdown();
        McpSetRunController(nullptr);
        McpCaptureHook = nullptr;
        McpSetWindowSystem(nullptr);
        controller.reset();
        ProjectFixture::TearDown();
    }
    // Decodes the base64 PNG in one content item and reads its middle pixel. A picture that does
    // not decode gives 0, whose alpha is 0, so it can never equal a qRgb colour, whose alpha is
    // 255.
    QRgb centre(const McpJson& r, std::size_t item) {
        QImage image;
        image.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(r["content"][item]["data"].get<std::string>())),
                           "PNG");
        return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
    }
    QString output() { return Text(RunTool("get_output")); }
    IRunHost host;
    LinkServices services;
    // Declared after host and services, which it is built from, so it would also be destroyed
    // before them.
    std::unique_ptr<TRunController> controller;
};

TEST_F(KeysX11, KeysReachOnlyTheGameAndThePauseFreezesIt) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    // This window takes the focus before the program starts, so a key sent to whatever holds the
    // focus would be counted here.
    FocusWindow focus;
    focus.setGeometry(400, 300, 200, 100);
    focus.show();
    focus.activateWindow();
    focus.setFocus();
    McpJson r = RunTool("run");
    ASSERT_TRUE(Text(r).contains("The program is running in the KIVO VM")) << Text(r).toStdString();
    // A screenshot is an error until there is a window to capture, so polling it is how the test
    // learns that the game is up.
    ASSERT_TRUE(WaitUntil([&] { return !RunTool("screenshot").value("isError", false); }, 20000));

    r = RunTool("press_key", {{"key", "RIGHT"}});
    EXPECT_TRUE(Text(r).startsWith("Pressed RIGHT for 150 ms in the window of the program.")) << Text(r).toStdString();
    // The newlines on both sides ask for a whole printed line. The game compares each key with its
    // last state, so a key held for 150 ms prints once.
    EXPECT_TRUE(WaitUntil([&] { return output().contains("\nRIGHT\n"); }, 5000)) << output().toStdString();
    // The game prints before it draws the new colour, so the picture can lag behind the output and
    // is polled as well.
    EXPECT_TRUE(WaitUntil([&] { return centre(RunTool("screenshot"), 1) == qRgb(0xCC, 0x33, 0x33); }, 5000));

    r = RunTool("pause");
    ASSERT_FALSE(IsError(r)) << Text(r).toStdString();
    // No polling is needed: the red was already on the screen before the pause, and item 1 of the
    // answer is the picture.
    EXPECT_EQ(centre(r, 1), qRgb(0xCC, 0x33, 0x33));
    r = RunTool("press_key", {{"key", "SPACE"}});
    EXPECT_TRUE(Text(r).startsWith("Pressed SPACE for 150 ms, and the game is paused again.")) << Text(r).toStdString();
    // The game has to run during the press to turn green, and the picture in the answer must
    // already show it, since a paused game draws nothing later.
    EXPECT_EQ(centre(r, 1), qRgb(0x33, 0xCC, 0x33));
    EXPECT_TRUE(McpIsPaused());
    EXPECT_TRUE(Text(RunTool("resume")).startsWith("The game runs again"));

    // ESC ends the game's loop, so the window disappears while the step is still being played, and
    // the answer must tell that.
    r = RunTool("play_keys", {{"steps", {"ESC"}}});
    EXPECT_TRUE(Text(r).startsWith("The window of the program closed during step 1 of 1 (ESC 150 ms)"))
        << Text(r).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return output().contains("Bye"); }, 5000)) << output().toStdString();
    EXPECT_EQ(focus.keys, 0) << "the focused window got none of the keys";
}

}  // namespace

int main(int argc, char** argv) {
    // A private home for the per-user folders; the display is the caller's.
    QTemporaryDir home;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + "/" + name;
        QDir().mkpath(path);
        // Qt expects the runtime folder to be open to its owner alone, so each folder gets mode
        // 0700.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(name, QFile::encodeName(path).constData(), 1);
    }
    // The platform plugin is chosen while QApplication is constructed, so the environment must be
    // complete before that.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // The focus window is shown: no session bus (its library keeps a buffer for the process's life).
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    setenv("QT_ACCESSIBILITY", "0", 1);
    // QApplication takes the Qt options out of argc and argv first, and GoogleTest then reads what
    // is left.
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
