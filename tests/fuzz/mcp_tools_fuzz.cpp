// Arbitrary request lines through the AI link's tools, as the pipe server
// hands a client's line to the main thread: the JSON-RPC frame, the tool's
// name and any arguments of any type, against an open project with code,
// an image and a scene of its own. No tool may crash or hang, and every
// answer given at once is one JSON-RPC line with the request's id.
#include "ai/uMcpBuildTools.h"
#include "ai/uMcpProjectTools.h"
#include "ai/uMcpServer.h"
#include "ai/uMcpTools.h"
#include "FuzzProject.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
using fuzz_project::AddNode;
using fuzz_project::WriteFile;

// A call as the server makes one, without a connection behind it.
class FuzzCall : public TMcpCall {
public:
    void BeginAsync(std::int32_t) override { async = true; }
    void Complete(McpJson) override { answered = true; }
    bool Answered() const override { return answered; }
    bool async = false, answered = false;
};

[[noreturn]] void Fail(const char* what, const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", what, line.c_str());
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The resource tools draw pictures: a GUI application, on no display.
    static QGuiApplication app(*argc, *argv);
    const QDir folder(fuzz_project::Open(argc, argv));
    WriteFile(folder.filePath("Code/main.kvo"),
              "use Display\nimport \"actors.kvo\"\nclass Game\n  var x = 1;\n  function step()\n    this.x = x + 1;\n  end\nend\n"
              "var g = Game.new();\nwhile (true)\n  g.step();\n  Display.update();\nend\n");
    WriteFile(folder.filePath("Code/actors.kvo"), "function hit(a, b)\n  return a + b;\nend\n");
    QImage picture(16, 8, QImage::Format_ARGB32);
    picture.fill(qRgba(10, 20, 30, 255));
    picture.save(folder.filePath("Images/tiles.png"), "PNG");
    AddNode(9001, pntCode, "Code", "main.kvo");
    AddNode(9002, pntCode, "Code", "actors.kvo");
    AddNode(9003, pntImage, "Images", "tiles.png");
    McpDispatcher = McpDispatchTool;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    // The server reads a client's bytes line by line.
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\n'));
    // The tools that open or make another project leave the fixture; they
    // read a folder the client names, which is their job.
    const McpJson request = McpJson::parse(line, nullptr, false);
    if (request.is_object() && request.contains("params") && request["params"].is_object()) {
        const McpJson& name = request["params"].value("name", McpJson());
        if (name == "open_project" || name == "create_project" || name == "reload_project") return 0;
    }
    auto call = std::make_shared<FuzzCall>();
    const std::string reply = McpDispatchRequest(line, call);
    const McpJson answer = McpJson::parse(reply, nullptr, false);
    if (!answer.is_object() || answer.value("jsonrpc", "") != "2.0") Fail("not a JSON-RPC reply", line);
    if (!answer.contains("result") && !answer.contains("error")) Fail("a reply with neither result nor error", line);
    // A late answer gets a moment of the event loop; what still waits is
    // forgotten, as when its client goes away.
    if (call->async) {
        QElapsedTimer wait;
        wait.start();
        while (!call->answered && wait.elapsed() < 20) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        McpForgetCall(call);
        McpProjectWaitForget(call);
    }
    QCoreApplication::processEvents();
    return 0;
}
