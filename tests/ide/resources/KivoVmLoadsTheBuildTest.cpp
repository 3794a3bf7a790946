// A project with an asset of each kind compiled through the run controller
// (resource build, assets stamp, KivoCompiler), then run by KivoVM, which
// loads every file the build wrote and prints what it read.
#include "../run/RunTestSupport.h"
#include "ResourceTestSupport.h"
#include "shell/uRunController.h"

#include <QProcess>

namespace {

using Json = nlohmann::ordered_json;

// Each output line starts with a tag by which the test finds it again. Loading walk.spr is meant
// to fail, and the catch prints the message so that the lines after it still run.
const char* const kProgram = R"(use Bitmap
use Sprite
use GridMap
use Sound
var keep = Bitmap.load("Images/keep.bmp");
println("bitmap ", keep.width(), "x", keep.height());
var own = Bitmap.load("Images/own.bmp");
println("bitmap ", own.width(), "x", own.height());
var ghost = Bitmap.load("Images/ui/ghost.bmp");
println("bitmap ", ghost.width(), "x", ghost.height());
var hero = Sprite.load("Sprites/hero.spr");
println("sheet ", hero.frames, " ", hero.width, "x", hero.height, " ", hero.pivot, " ", hero.collider);
var frame = Bitmap.load("Sprites/walk_255.bmp");
println("frames ", frame.width(), "x", frame.height());
try
  Sprite.load("Sprites/walk.spr");
catch (var e)
  println("frames ", e.message);
end
var tiles = GridMap.load("Maps/level1_tiles.gmap");
println("tiles ", tiles.width(), "x", tiles.height(), " ", tiles.get(0, 0), " ", tiles.get(1, 0), " ", tiles.get(2, 1));
var cells = GridMap.load("Maps/level1_cells.gmap");
println("cells ", cells.width(), "x", cells.height(), " ", cells.get(0, 0), " ", cells.get(2, 1));
var only = GridMap.load("Maps/solid_cells.gmap");
println("solid ", only.width(), "x", only.height(), " ", only.get(1, 1));
println("music ", Sound.loadMusic("Music/theme.kmu"));
)";

class TestHost : public IRunHost {};

class KivoVmLoadsTheBuildTest : public ResourceFixture {};

TEST_F(KivoVmLoadsTheBuildTest, EveryBuiltFileLoadsInKivoVM) {
    // The real compiler and VM are used, so the test covers the files as they are passed from one
    // to the other.
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    manager->PathVM = KIVO_VM_BINARY;
    TProjectNode* mainNode = manager->AddCodeFile(write("Code/main.kvo", kProgram), root("Code")->ID);
    manager->MainFileName = "Code\\main.kvo";
    manager->MainFileID = mainNode->ID;

    // Images of each palette option.
    QImage gradient(24, 12, QImage::Format_ARGB32);
    // The highest values are 230 for red and 220 for green, so no channel overflows. The 24 x 12
    // pixels all differ, which makes 288 colours, more than a palette of 256 can hold.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 24; ++x) gradient.setPixel(x, y, qRgb(x * 10, y * 20, 128));
    addImage("Images/keep.png", gradient, 1);
    addImage("Images/own.png", gradient, 2);
    QImage ghost = Filled(5, 3, 0xFF00AA00);
    // One fully transparent pixel, so this image needs its alpha kept.
    ghost.setPixel(0, 0, 0x00000000);
    addImage("Images/ui/ghost.png", ghost, 3);
    // A sheet with trim, pivot and a box collider, and a sprite of frame
    // files trimmed to the rows its regions share.
    QImage strip = Filled(32, 16, 0xFF000000);
    // The yellow block covers rows 4 to 11 and columns 2 to 29 on black. Trimming has to find
    // these rows: the two 16 x 16 frames become 16 x 8, and keep their full width because the
    // first is filled up to its right edge and the second from its left.
    for (int y = 4; y < 12; ++y)
        for (int x = 2; x < 30; ++x) strip.setPixel(x, y, 0xFFFFFF00);
    // This image serves as the source of both sprites and is not to be built as an image of its
    // own, which the check for strip.bmp confirms.
    TProjectNode* sheetImage = addImage("Images/strip.png", strip, 1, false);
    addDocument(pntSprite, "Sprites/hero.spr",
                Json{{"imageNodeID", sheetImage->ID},
                     {"animation",
                      {{"trim", true}, {"fps", 10}, {"colliderType", 1}, {"colliderX", 4}, {"colliderY", 6},
                       {"colliderW", 6}, {"colliderH", 4}}},
                     {"regions", {{{"x", 0}, {"y", 0}, {"width", 16}, {"height", 16}},
                                  {{"x", 16}, {"y", 0}, {"width", 16}, {"height", 16}}}}});
    Json walk = {{"imageNodeID", sheetImage->ID}, {"animation", {{"loop", false}, {"trim", true}}}, {"regions", Json::array()}};
    // 256 frames, one more than a sprite may hold. x runs from 0 to 27, so a frame 4 wide ends at
    // column 30 at most, inside the strip. Rows 2 to 5 meet the yellow block in rows 4 and 5, so
    // each frame is trimmed to 4 x 2.
    for (int i = 0; i < 256; ++i) walk["regions"].push_back({{"x", i % 28}, {"y", 2}, {"width", 4}, {"height", 4}});
    addDocument(pntSprite, "Sprites/walk.spr", walk);
    // Tile maps in each kind of mode, and a tune.
    addDocument(pntTilemap, "Maps/level1.map",
                Json{{"mapWidth", 3}, {"mapHeight", 2}, {"tileWidth", 8}, {"tileHeight", 8}, {"mode", "tiles_collision"},
                     {"tiles", {4, -1, 0, 1, 2, 3}}, {"collision", {1, 0, 0, 0, 0, 5}}});
    // This mode gives a cells file alone. The 7 is the last of four values in rows of two, so the
    // program finds it at (1, 1).
    addDocument(pntTilemap, "Maps/solid.map",
                Json{{"mapWidth", 2}, {"mapHeight", 2}, {"mode", "cellvalues_only"}, {"cellValues", {0, 0, 0, 7}}});
    addDocument(pntMusic, "Music/theme.kms",
                QByteArray(R"({"version": 1, "format": "tracker", "instruments": [{"id": 0, "type": "tone"}],)"
                           R"( "rows": [{"ch0": {"inst": 0, "note": 60}}]})"));

    // The controller refers to the host, so the host is declared first and destroyed last.
    TestHost host;
    TRunController controller(host);
    controller.CompileProject();
    // CompileProject returns while the work still runs, so the test waits up to a minute for the
    // controller to become idle before it looks at any file.
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsBusy(); }, 60000)) << logText().toStdString();
    ASSERT_TRUE(log.contains("Resource Builder Completion: Success")) << logText().toStdString();
    ASSERT_TRUE(exists("Build/Flash/main.kxr")) << logText().toStdString();
    EXPECT_TRUE(exists("Build/assets.stamp"));
    // Nothing has changed since the build wrote its stamp, so no new resource build is due.
    EXPECT_FALSE(controller.ResourcesChanged());

    // What the build wrote, checked by hand.
    EXPECT_EQ(read("Build/Flash/Sprites/hero.json"),
              R"({ "frameWidth" : 16, "frameHeight" : 8, "totalFrames" : 2, "fps" : 10, "suffix" : 3, "sheet" : 1, )"
              R"("pivotX" : 8, "pivotY" : 4, "colliderType" : 1, "colliderX" : 4, "colliderY" : 2, "colliderW" : 6, )"
              R"("colliderH" : 4 })");
    EXPECT_TRUE(exists("Build/Flash/Sprites/walk_000.bmp") && exists("Build/Flash/Sprites/walk_255.bmp"));
    // Two rows of 4 pixels are gone, 8 pixels at 2 bytes each.
    EXPECT_TRUE(log.contains("      + Trim: 4x4 -> 4x2 (16 fewer bytes per frame)")) << logText().toStdString();
    EXPECT_TRUE(log.contains("      WARNING: 256 frames; KivoVM loads at most 255 frames a sprite."));
    EXPECT_EQ(read("Build/Flash/Maps/level1_tiles.gmap"),
              QByteArray("GMAP\x01\x03\x00\x02\x00\x08\x08\x00\x04\xFF\x00\x01\x02\x03", 18));
    // A BMP header holds the bits per pixel at offset 28. The ghost is stored with 32, which
    // leaves room for its alpha.
    EXPECT_EQ(read("Build/Flash/Images/ui/ghost.bmp")[28], 32);
    EXPECT_FALSE(exists("Build/Flash/Images/strip.bmp"));
    EXPECT_TRUE(exists("Build/Flash/Music/theme.kmu"));
    // The size is taken from the file on disk, so the log must report what was really written.
    EXPECT_TRUE(log.contains("      + Exported: theme.kmu (" + QString::number(QFileInfo(path("Build/Flash/Music/theme.kmu")).size()) +
                             " bytes)"));

    QProcess vm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // SDL's dummy drivers let the VM run on a machine without a screen or a sound device.
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    vm.setProcessEnvironment(env);
    // The program names its assets by relative paths such as "Images/keep.bmp", so the VM is
    // started in the folder that holds them.
    vm.setWorkingDirectory(path("Build/Flash"));
    vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
    // This is false as well when the VM could not be started, so the output is read only after a
    // run that ended.
    ASSERT_TRUE(vm.waitForFinished(30000));
    const QString out = QString::fromUtf8(vm.readAllStandardOutput());
    QStringList printed;
    // Keeps the tagged lines in the order printed and passes over other output. Trimming also
    // removes a carriage return at the line's end.
    for (const QString& line : out.split('\n'))
        for (const char* tag : {"bitmap ", "sheet ", "frames ", "tiles ", "cells ", "solid ", "music "})
            if (line.startsWith(tag)) printed << line.trimmed();
    // Map values are found by row: (2, 1) in a map 3 wide is the sixth value, 3 for the tiles and
    // 5 for the cells. The tile -1 at (1, 0) comes back as 255.
    EXPECT_EQ(printed, QStringList({"bitmap 24x12", "bitmap 24x12", "bitmap 5x3", "sheet 2 16x8 [8, 4] [4, 2, 6, 4]", "frames 4x2",
                                    "frames Sprite 'Sprites/walk' has 256 frames: a sprite holds at most 255 frames.", "tiles 3x2 4 255 3", "cells 3x2 1 5", "solid 2x2 7",
                                    "music true"}))
        << out.toStdString() << QString::fromUtf8(vm.readAllStandardError()).toStdString();
}

}  // namespace
