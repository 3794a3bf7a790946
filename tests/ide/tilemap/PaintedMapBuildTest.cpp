// A map painted in the Tilemap Editor and saved into the project goes through
// the real resource build and KivoCompiler, and KivoVM's GridMap reads the
// painted cells back.
#include "../resources/ResourceTestSupport.h"
#include "../run/RunTestSupport.h"
#include "assets/widgets/uTilemapEditor.h"
#include "shell/uPrompts.h"
#include "shell/uRunController.h"

#include <QProcess>
#include <QTest>

namespace {

// The map names follow from the name "painted" given at the save prompt. The script prints a cell
// set by the click, cells set by code and untouched ones, so swapped layers or axes would change
// the output.
const char* const kProgram = R"(use GridMap
var tiles = GridMap.load("Maps/painted_tiles.gmap");
println("tiles ", tiles.width(), "x", tiles.height(), " ", tiles.get(0, 0), " ", tiles.get(3, 1), " ", tiles.get(4, 2));
var cells = GridMap.load("Maps/painted_cells.gmap");
println("cells ", cells.get(3, 1), " ", cells.get(0, 0));
)";

// Overrides nothing: the interface's own defaults are enough for a compile.
class TestHost : public IRunHost {};

class PaintedMapBuildTest : public ResourceFixture {};

TEST_F(PaintedMapBuildTest, KivoVmReadsThePaintedCells) {
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    manager->PathVM = KIVO_VM_BINARY;
    TProjectNode* mainNode = manager->AddCodeFile(write("Code/main.kvo", kProgram), root("Code")->ID);
    manager->MainFileName = "Code\\main.kvo";
    manager->MainFileID = mainNode->ID;
    // At 8 x 8 a tile, the 32 x 8 picture holds tiles 0 to 3, so the tile 3 selected below is the
    // last valid one.
    TProjectNode* tiles = addImage("Images/tiles.png", Filled(32, 8, 0xFF336699), 1, false);

    TFormTilemapEditor form;
    form.show();
    // Answers the name prompt, so that saving doesn't wait for a user.
    uPrompts::SetInputHandler([](const QString&, const QString&, QString& value) {
        value = "painted";
        return true;
    });
    ASSERT_TRUE(form.SetupMap(6, 3, 8, 8, TTileMapDoc::mdTilesCellValues));
    ASSERT_TRUE(form.SelectTileset(tiles->ID));
    form.EditDoc().selectedTile = 3;
    // Clicks the middle of cell (3, 1), pixel (28, 12), which relies on the map being shown at one
    // screen pixel per map pixel.
    QTest::mouseClick(form.pbMap, Qt::LeftButton, {}, QPoint(3 * 8 + 4, 1 * 8 + 4));
    form.SetCells(true, {0}, {2});
    // Cells are numbered row by row, so column 3 of row 1 in a map 6 wide is 3 + 6 = 9. The false
    // flag writes the cell value and leaves the tile painted there alone.
    form.SetCells(false, {3 + 6}, {7});
    ASSERT_TRUE(form.SaveMapAs());
    // The handler is shared by the whole program, so it is removed before other code can prompt.
    uPrompts::SetInputHandler(nullptr);

    TestHost host;
    TRunController controller(host);
    controller.CompileProject();
    // Compiling goes on after the call returns, so the output can be checked only once the
    // controller is idle.
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsBusy(); }, 60000)) << logText().toStdString();
    ASSERT_TRUE(exists("Build/Flash/main.kxr")) << logText().toStdString();
    QProcess vm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // SDL's dummy drivers let the VM run on a machine without a display or sound device.
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    vm.setProcessEnvironment(env);
    vm.setWorkingDirectory(path("Build/Flash"));
    vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
    ASSERT_TRUE(vm.waitForFinished(30000));
    const QString out = QString::fromUtf8(vm.readAllStandardOutput());
    // 2 was set by code, 3 came from the click, and 255 is what a tile cell that was never painted
    // reads as. An unpainted cell value reads as 0 instead.
    EXPECT_TRUE(out.contains("tiles 6x3 2 3 255")) << out.toStdString() << logText().toStdString();
    EXPECT_TRUE(out.contains("cells 7 0")) << out.toStdString();
}

}  // namespace
