// The screenshot tool on a real X server: the game's window, found by the
// run's process tree, captured as an RGB PNG of its size and colours.
#include "../../run/RunTestSupport.h"
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpTools.h"
#include "ai/widgets/uMcpCapture.h"
#include "shell/uRunController.h"

#include <QApplication>
#include <QImage>

namespace {

class CaptureCall : public TMcpCall {
public:
    void BeginAsync(std::int32_t) override { async = true; }
    void Complete(McpJson r) override {
        if (answered || !async) return;
        answered = true;
        result = std::move(r);
    }
    bool Answered() const override { return answered; }
    bool async = false, answered = false;
    McpJson result;
};

McpJson Tool(const std::string& name) {
    auto call = std::make_shared<CaptureCall>();
    McpJson r = McpDispatchTool(name, McpJson::object(), call);
    if (!r.is_null()) return r;
    EXPECT_TRUE(WaitUntil([&] { return call->answered; }, 60000));
    return call->result;
}
QString Text(const McpJson& r) { return QString::fromStdString(r["content"][0]["text"].get<std::string>()); }

class LinkServices : public TRunServices {
public:
    void McpOnBuildStarted() override { ::McpOnBuildStarted(); }
    void McpOnBuildMessage(const QString& t, const QString& f, std::int32_t l, std::int32_t c, const QString& m) override {
        ::McpOnBuildMessage(t, f, l, c, m);
    }
    void McpOnBuildFinished(bool s, std::int32_t e, std::int32_t w) override { ::McpOnBuildFinished(s, e, w); }
};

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
        McpCaptureHook = CaptureProgramWindow;
    }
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
    EXPECT_EQ(Text(Tool("screenshot")), "No program is running. Start it with run first.");
    McpJson r = Tool("run");
    ASSERT_TRUE(Text(r).contains("The program is running in the KIVO VM")) << Text(r).toStdString();
    // The window may take a moment to be mapped and drawn.
    McpJson shot;
    QImage image;
    WaitUntil([&] {
        shot = Tool("screenshot");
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
    EXPECT_TRUE(Text(Tool("stop")).startsWith("The program has been stopped."));
    QString error;
    EXPECT_EQ(FindProgramWindow(std::int64_t(getpid()), error), 0u);
    EXPECT_TRUE(error.startsWith("The program has no window yet.")) << error.toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // A private home for the per-user folders; the display is the caller's.
    QTemporaryDir home;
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
