// The AI's asset and board tools as a client calls them, through the real
// kivo-mcp to this process's pipe server, offscreen (median of 30 calls):
// 2000 cells of a 100 x 60 map with the Tilemap Editor open, a 64 x 64 block
// drawn into a 256 x 256 image, a 1024 x 1024 PNG with alpha imported, 16
// frames cut from a 256 x 64 image, 256 rows of music with the compile check,
// board_info of 4 boards and 6 ports, and board_output of 1000 of 2000 lines.
#include "ai/uMcpBoards.h"
#include "ai/uMcpFileChanges.h"
#include "assets/widgets/uTilemapEditor.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialMonitor.h"
#include "boards/uSerialPorts.h"
#include "shell/IdeServices.h"
#include "shell/uExplorerModel.h"
#include "shell/uProjectManager.h"

#include "mcp_bridge_client.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home, work;
    if (!home.isValid() || !work.isValid()) return 1;
    const QString pipe = PrivateHome(home.path(), work.path());

    TProjectManager manager;
    EmptyProject(manager, work.path());
    TExplorerTreeModel model;
    TExplorerCommands commands(model);
    McpSetExplorer(&commands);
    TFormTilemapEditor mapEditor;
    TSerialMonitor monitor;
    McpSerialMonitor = [&monitor] { return &monitor; };
    Bridge bridge;
    if (!StartBridge(bridge, pipe)) return 1;
    constexpr int n = 30;

    // Images: a 256 x 256 image, then a 64 x 64 block painted into it.
    auto rows = [](int w, int h, char c) {
        McpJson list = McpJson::array();
        for (int y = 0; y < h; ++y) list.push_back(std::string(size_t(w), c));
        return list;
    };
    bridge.Call("draw_image", {{"image", "Big"}, {"palette", {{"a", "#102030"}}}, {"rows", rows(256, 256, 'a')}});
    PrintFigure("mcp.draw_image",
          TimedCalls(bridge, n, "draw_image",
                     {{"image", "Big"}, {"palette", {{"b", "#D03020"}}}, {"rows", rows(64, 64, 'b')}, {"x", 64}, {"y", 64}}));

    QImage photo(1024, 1024, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) photo.setPixel(x, y, qRgba(x & 255, y & 255, 90, (x + y) & 255));
    const QString png = work.path() + "/photo.png";
    photo.save(png, "PNG");
    bridge.Call("import_image", {{"file", png.toStdString()}, {"name", "Photo"}});
    PrintFigure("mcp.import_image",
          TimedCalls(bridge, n, "import_image", {{"file", png.toStdString()}, {"name", "Photo"}, {"replace", true}}));

    bridge.Call("draw_image", {{"image", "Strip"}, {"palette", {{"s", "#40A040"}}}, {"rows", rows(256, 64, 's')}});
    PrintFigure("mcp.set_sprite", TimedCalls(bridge, n, "set_sprite",
                                       {{"sprite", "Walk"}, {"image", "Strip"}, {"frame_width", 32}, {"frame_height", 32}}));

    McpJson music = McpJson::array();
    for (int i = 0; i < 256; ++i) music.push_back(i % 4 ? "-" : "C4/0 E4/0");
    PrintFigure("mcp.set_music", TimedCalls(bridge, n, "set_music", {{"music", "Theme"}, {"rows", music}}));

    // The map: 100 x 60 with a tileset, open in the editor; 2000 cells a call.
    bridge.Call("draw_image", {{"image", "Tiles"}, {"palette", {{"t", "#808080"}}}, {"rows", rows(64, 16, 't')}});
    bridge.Call("create_map", {{"name", "Level"}, {"width", 100}, {"height", 60}, {"tileset", "Tiles"}});
    int round = 0;
    std::vector<double> cellTimes;
    for (int i = 0; i < n; ++i) {
        McpJson cells = McpJson::array();
        for (int c = 0; c < 2000; ++c) cells.push_back({c % 100, c / 100, (c + round) % 4});
        ++round;
        QElapsedTimer clock;
        clock.start();
        const McpJson r = bridge.Call("map_set_cells", {{"map", "Level"}, {"cells", cells}});
        cellTimes.push_back(clock.nsecsElapsed() / 1e6);
        if (IsErrorReply(r)) {
            std::fprintf(stderr, "map_set_cells: %s\n", TextOf(r).c_str());
            cellTimes = {-1};
            break;
        }
    }
    PrintFigure("mcp.map_set_cells", cellTimes.size() == 1 && cellTimes[0] < 0 ? -1 : median(cellTimes));

    // Boards: 4 boards, 6 ports, 2000 captured lines.
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(manager.ProjectFolder));
    store.Load();
    for (int i = 0; i < 4; ++i) {
        TESP32Device d;
        d.ProfileId = QString("b%1").arg(i);
        d.Name = QString("Board %1").arg(i);
        d.LastComPort = QString("/dev/ttyUSB%1").arg(i);
        d.Chip = "ESP32-S3";
        d.FlashSize = "8MB";
        d.Config = R"({"tft":{"type":"ST7789","width":240,"height":240,"bus":"SPI"},"i2c":{"sda":8,"scl":9}})";
        store.SaveDevice(d);
    }
    store.Save();
    uSerialPorts::SetPortLister([] {
        QList<uSerialPorts::TSerialPortEntry> ports;
        for (int i = 0; i < 6; ++i) ports.push_back({QString("/dev/ttyUSB%1").arg(i), QString("usb-board-%1").arg(i)});
        return ports;
    });
    PrintFigure("mcp.board_info", TimedCalls(bridge, n, "board_info", McpJson::object()));
    for (int i = 0; i < 2000; ++i) uOutputWin::CaptureSerial("temperature 21.5 humidity 40 line " + QByteArray::number(i) + "\n");
    PrintFigure("mcp.board_output", TimedCalls(bridge, n, "board_output", {{"lines", 1000}}));

    bridge.Stop();
    McpSerialMonitor = nullptr;
    McpSetExplorer(nullptr);
    McpSetEnabled(false);
    uSerialPorts::SetPortLister(nullptr);
    ProjectManager = nullptr;
    return 0;
}
