/*
 * Writes sprite documents that refer to an image node by ID, runs a whole build and checks the
 * exported bitmaps and the JSON metadata beside them. Frames go either into one sheet, stacked
 * from top to bottom, or into numbered files, and the metadata tells which by having or lacking
 * "sheet". The trim computation is also called directly. Metadata is compared as text, so the
 * order of its keys is part of what is checked.
 */
#include "ResourceTestSupport.h"

#include <QJsonDocument>

namespace {

using Json = nlohmann::ordered_json;
using namespace uResourceBuilder;

// Opaque magenta as a pixel. Documents give the same colour as 0xFF00FF without alpha, and
// metadata shows it as 16711935.
constexpr QRgb kBack = 0xFFFF00FF;

class SpriteExportTest : public ResourceFixture {
protected:
    // A sprite over the image node, regions given as {x, y, w, h}.
    TProjectNode* sprite(const QString& relative, TProjectNode* image, const std::vector<std::array<int, 4>>& regions,
                         const Json& animation = Json::object()) {
        // The image is tied to the sprite by node ID, so the image node has to exist before this
        // is called.
        Json doc = {{"imageNodeID", image->ID}, {"animation", animation}, {"regions", Json::array()}};
        // The order of the regions becomes the order of the frames.
        for (const auto& r : regions) doc["regions"].push_back({{"x", r[0]}, {"y", r[1]}, {"width", r[2]}, {"height", r[3]}});
        return addDocument(pntSprite, relative, doc);
    }
    // An ordered_json keeps the keys as they stand in the file, so dump() shows the exporter's own
    // order.
    Json metadata(const QString& relative) const { return Json::parse(read(relative).toStdString()); }
};

TEST_F(SpriteExportTest, RegionsOfDifferentHeightsSitByTheAlignmentInOneSheet) {
    QImage source = Filled(48, 20, 0xFF0000FF);
    TProjectNode* image = addImage("Images/sheet.png", source);
    // Frames get the size of the largest region, here 16 x 20. Alignment 2 puts a shorter region
    // at the bottom, so a 16-pixel one starts at row 20 - 16 = 4.
    sprite("Sprites/hero.spr", image, {{0, 0, 16, 16}, {16, 0, 16, 16}, {32, 0, 16, 20}},
           {{"alignment", 2}, {"backgroundColor", 0xFF00FF}, {"fps", 8}});
    ASSERT_TRUE(build()) << logText().toStdString();
    const QImage sheet = readImage("Build/Flash/Sprites/hero.bmp");
    // Three frames of 20 rows on top of each other give 60.
    ASSERT_EQ(sheet.size(), QSize(16, 60));
    EXPECT_EQ(sheet.pixel(0, 3), kBack);        // above the shorter first region
    EXPECT_EQ(sheet.pixel(0, 4), 0xFF0000FFu);  // it sits at y = 4
    // Row 40 is the first row of the third frame, whose region has the full height and leaves no
    // background above it.
    EXPECT_EQ(sheet.pixel(0, 40), 0xFF0000FFu);
    // Compares the raw text, spaces included, and not the parsed values.
    EXPECT_EQ(read("Build/Flash/Sprites/hero.json"),
              R"({ "frameWidth" : 16, "frameHeight" : 20, "totalFrames" : 3, "fps" : 8, "suffix" : 3, "sheet" : 1 })");
    EXPECT_TRUE(log.contains("      + Sheet: 3 frames 16x20 -> /flash/Sprites/hero.bmp"));
    EXPECT_TRUE(log.contains("      + Exported metadata to: /flash/Sprites/hero.json"));
}

TEST_F(SpriteExportTest, TrimCutsFramesToTheirContentAndMovesPivotAndCollider) {
    // Content in rows 2..17 and columns 3..12 of a 16x20 frame, on the background.
    QImage source = Filled(16, 20, kBack);
    for (int y = 2; y <= 17; ++y)
        for (int x = 3; x <= 12; ++x) source.setPixel(x, y, 0xFF00FF00);
    // Its colour bits differ from the background, so without the alpha rule this pixel would
    // stretch the bounds to the corner and nothing would be cut at the top or left.
    source.setPixel(0, 0, 0x00123456);  // transparent: not content
    TProjectNode* image = addImage("Images/trim.png", source);
    sprite("Sprites/trim.spr", image, {{0, 0, 16, 20}},
           {{"trim", true},
            {"backgroundColor", 0xFF00FF},
            {"isTransparent", true},
            {"loop", false},
            {"yoyo", true},
            {"colliderType", 1},
            {"colliderX", 4},
            {"colliderY", 6},
            {"colliderW", 5},
            {"colliderH", 7}});
    ASSERT_TRUE(build()) << logText().toStdString();
    // 16 x 20 is 320 pixels and 10 x 16 is 160. The 160 saved pixels count two bytes each, hence
    // 320.
    EXPECT_TRUE(log.contains("      + Trim: 16x20 -> 10x16 (320 fewer bytes per frame)")) << logText().toStdString();
    EXPECT_EQ(readImage("Build/Flash/Sprites/trim.bmp").size(), QSize(10, 16));
    const Json m = metadata("Build/Flash/Sprites/trim.json");
    // The cut takes 3 columns and 2 rows off the top left, so the collider moves from (4, 6) to
    // (1, 4) and keeps its size. The pivot, not given in the document, is the full frame's centre
    // (8, 10) less the same cut: (5, 8). The missing fps becomes 15, and the two flags are written
    // as 0 and 1.
    EXPECT_EQ(m.dump(), R"({"frameWidth":10,"frameHeight":16,"totalFrames":1,"fps":15,"suffix":3,"sheet":1,)"
                        R"("backgroundcolor":16711935,"loop":0,"yoyo":1,"pivotX":5,"pivotY":8,"colliderType":1,)"
                        R"("colliderX":1,"colliderY":4,"colliderW":5,"colliderH":7})");
}

TEST_F(SpriteExportTest, ComputeTrimBoundsSkipsRegionsOutsideTheImageAndFallsBackToTheFullFrame) {
    QImage source = Filled(8, 8, 0xFF000000);
    source.setPixel(5, 6, 0xFFFFFFFF);
    int x0, y0, x1, y1;
    ComputeTrimBounds(source, {{0, 0, 8, 8}}, 8, 8, 0, 0xFF000000, x0, y0, x1, y1);
    // The second corner lies one past the content: the single pixel at (5, 6) gives 5, 6, 6, 7.
    EXPECT_EQ((std::array<int, 4>{x0, y0, x1, y1}), (std::array<int, 4>{5, 6, 6, 7}));
    // The first region would reach column 12 of an 8-pixel image and the second starts at -1. Both
    // are passed over, which leaves no content, so the whole frame is returned instead of an empty
    // box.
    ComputeTrimBounds(source, {{4, 4, 8, 8}, {-1, 0, 2, 2}}, 8, 8, 0, 0xFF000000, x0, y0, x1, y1);
    EXPECT_EQ((std::array<int, 4>{x0, y0, x1, y1}), (std::array<int, 4>{0, 0, 8, 8}));
}

TEST_F(SpriteExportTest, CircleColliderAndCollidersWithoutTrim) {
    TProjectNode* image = addImage("Images/c.png", Filled(8, 8, 0xFF101010));
    sprite("Sprites/c.spr", image, {{0, 0, 8, 8}},
           {{"colliderType", 2}, {"colliderX", 4}, {"colliderY", 4}, {"colliderR", 3}, {"hasPivot", true}, {"pivotX", 1}});
    ASSERT_TRUE(build());
    // Without trim the collider keeps its numbers. A circle has colliderR in place of a width and
    // height, the pivotY left out becomes 0, and loop and yoyo are absent because the document
    // does not set them.
    EXPECT_EQ(metadata("Build/Flash/Sprites/c.json").dump(),
              R"({"frameWidth":8,"frameHeight":8,"totalFrames":1,"fps":15,"suffix":3,"sheet":1,"pivotX":1,"pivotY":0,)"
              R"("colliderType":2,"colliderX":4,"colliderY":4,"colliderR":3})");
    // Not transparent: no colour key, but frames are still filled with the background.
    EXPECT_FALSE(metadata("Build/Flash/Sprites/c.json").contains("backgroundcolor"));
}

TEST_F(SpriteExportTest, ManyRegionsGoToFrameFilesAndALaterSheetRemovesThem) {
    TProjectNode* image = addImage("Images/strip.png", Filled(300, 2, 0xFF223344));
    std::vector<std::array<int, 4>> many;
    for (int i = 0; i < 300; ++i) many.push_back({i, 0, 1, 2});
    // Outside the Sprites folder, so that the step's clearing does not hide the deletion.
    TProjectNode* node = sprite("Anim/Sprite.spr", image, many);
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_TRUE(exists("Build/Flash/Anim/Sprite_000.bmp"));
    EXPECT_TRUE(exists("Build/Flash/Anim/Sprite_299.bmp"));
    EXPECT_FALSE(exists("Build/Flash/Anim/Sprite.bmp"));
    // The missing "sheet" key is how metadata tells numbered frame files from a single sheet.
    EXPECT_FALSE(metadata("Build/Flash/Anim/Sprite.json").contains("sheet"));
    write("Build/Flash/Anim/Sprite_12.bmp");      // not three digits: kept
    write("Build/Flash/Anim/Sprite_0001.bmp");    // four: kept
    write("Build/Flash/Anim/Other_001.bmp");      // another sprite's
    write("Build/Flash/Anim/Sprite_007.BMP");     // case of the extension ignored

    Json doc = Json::parse(read("Anim/Sprite.spr").toStdString());
    // Keeps the first ten regions, few enough for one sheet.
    doc["regions"].erase(doc["regions"].begin() + 10, doc["regions"].end());
    // Changes the file alone; the next build has to read the document from disk again.
    write("Anim/Sprite.spr", QByteArray::fromStdString(doc.dump()));
    (void)node;
    ASSERT_TRUE(build());
    // Ten frames of 1 x 2 make a sheet of 1 x 20.
    EXPECT_EQ(readImage("Build/Flash/Anim/Sprite.bmp").size(), QSize(1, 20));
    // Frame files left from the earlier build go once a sheet replaces them, up to the last
    // number, although the sprite now has just ten frames.
    EXPECT_FALSE(exists("Build/Flash/Anim/Sprite_000.bmp"));
    EXPECT_FALSE(exists("Build/Flash/Anim/Sprite_299.bmp"));
    EXPECT_FALSE(exists("Build/Flash/Anim/Sprite_007.BMP"));
    EXPECT_TRUE(exists("Build/Flash/Anim/Sprite_12.bmp"));
    EXPECT_TRUE(exists("Build/Flash/Anim/Sprite_0001.bmp"));
    EXPECT_TRUE(exists("Build/Flash/Anim/Other_001.bmp"));
}

TEST_F(SpriteExportTest, RegionsReachingOutsideTheImageAreClippedFirst) {
    QImage source = Filled(10, 10, 0xFF00FF00);
    TProjectNode* image = addImage("Images/small.png", source);
    // The second region claims 1000000 x 1000000 from (6, 6): only 4 x 4 exist.
    sprite("Sprites/clip.spr", image, {{0, 0, 2, 2}, {6, 6, 1000000, 1000000}, {50, 50, 5, 5}});
    ASSERT_TRUE(build()) << logText().toStdString();
    const QImage sheet = readImage("Build/Flash/Sprites/clip.bmp");
    // After clipping the regions are 2 x 2, 4 x 4 and nothing, so the frame is 4 x 4. Three frames
    // give 12 rows: the region outside keeps its place, so later frames would not shift. Sizing
    // frames before the clipping would ask for 1000000 x 1000000.
    EXPECT_EQ(sheet.size(), QSize(4, 12));
    EXPECT_EQ(sheet.pixel(0, 4), 0xFF00FF00u);  // the clipped region fills its frame
    EXPECT_EQ(sheet.pixel(0, 8), 0xFF000000u);  // the one wholly outside is empty background
}

TEST_F(SpriteExportTest, DocumentProblems) {
    TProjectNode* image = addImage("Images/a.png", Filled(4, 4, 0xFF000000));
    struct Case {
        const char* name;
        QByteArray text;
        // True for documents that are skipped with a warning, false for those that fail the build.
        bool ok;
        const char* line;
    } cases[] = {
        {"empty", "", true, "      WARNING: The sprite is empty (it was never saved in the Sprite Editor). Skipping it."},
        {"array", "[1, 2]", false, "      ERROR: Invalid JSON in array.spr"},
        {"noimage", R"({"regions": [{"x": 0, "y": 0, "width": 2, "height": 2}]})", true,
         "      WARNING: Sprite has no source image or regions defined. Skipping."},
        {"noregions", QByteArray(R"({"imageNodeID": )") + QByteArray::number(image->ID) + "}", true,
         "      WARNING: Sprite has no source image or regions defined. Skipping."},
        {"lostimage", R"({"imageNodeID": 99999, "regions": [{"x": 0, "y": 0, "width": 2, "height": 2}]})", false,
         "      ERROR: Source image for sprite not found."},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty project, so the result and the log line come from its
        // sprite alone.
        resetProject();
        image = addImage("Images/a.png", Filled(4, 4, 0xFF000000));
        addDocument(pntSprite, QString("Sprites/%1.spr").arg(c.name), c.text);
        EXPECT_EQ(build(), c.ok) << c.name;
        EXPECT_TRUE(log.contains(c.line)) << c.name << "\n" << logText().toStdString();
    }
    resetProject();
    addDocument(pntSprite, "Sprites/bad.spr", QByteArray("{not json"));
    // Text that cannot be parsed throws, unlike the valid JSON of the wrong kind in the "array"
    // case, which returns false. That is why it stands outside the table.
    EXPECT_THROW(build(), EIdeError);
}

}  // namespace
