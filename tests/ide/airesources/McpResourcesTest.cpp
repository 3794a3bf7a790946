// get_resource and its helpers on fixture projects written by each test:
// the lookup, the picture items, the descriptions and the argument table.
#include "../IdeTestSupport.h"

#include "ai/uMcpResources.h"
#include "scenes/editor/uSceneAssets.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

namespace {

// Writes resource files into the fixture project, registers them as project nodes and checks what
// get_resource and the functions behind it say about them. A test usually calls a writer such as
// image() or sprite(), puts the returned node's ID into the JSON of the next file, then calls
// get() and takes the answer apart with text(), Lines() and picture(). Content item 0 is the text
// and item 1, when there is one, is the picture. McpLargestPictureSide is shared by the whole
// process, so tests that look at it set it to 0 first. The scene editor hook is shared too and has
// to be set back to null.
class ResourceFixture : public ProjectFixture {
protected:
    // The file is saved before its node is added. The format is passed apart from the name, so a
    // name ending in .bmp needs "BMP" as well.
    TProjectNode* image(const QString& name, int w, int h, QRgb fill = qRgb(200, 10, 10),
                        const char* format = "PNG") {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(fill);
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), format));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    // The bytes are written as given, with no check, so tests can register files with broken or
    // odd JSON.
    TProjectNode* sprite(const QString& name, const QByteArray& json) {
        write("Sprites/" + name, json);
        return manager->AddSpriteFile(path("Sprites/" + name), root("Sprites")->ID);
    }
    TProjectNode* tilemap(const QString& name, const QByteArray& json) {
        write("Maps/" + name, json);
        return manager->AddTilemapFile(path("Maps/" + name), root("Maps")->ID);
    }
    TProjectNode* music(const QString& name, const QByteArray& json) {
        write("Music/" + name, json);
        return manager->AddMusicFile(path("Music/" + name), root("Music")->ID);
    }
    // The document stays with the caller, which can change it and save it again under another
    // name.
    TProjectNode* scene(const QString& name, TSceneDocument& doc) {
        QDir().mkpath(path("Scenes"));
        doc.SaveToFile(path("Scenes/" + name));
        return manager->AddSceneFile(path("Scenes/" + name), root("Scenes")->ID);
    }
    McpJson get(const McpJson& args) {
        bool handled = false;
        McpJson r = DispatchResourceTool("get_resource", args, nullptr, handled);
        EXPECT_TRUE(handled);
        return r;
    }
    static QString text(const McpJson& r) { return QString::fromStdString(r["content"][0]["text"].get<std::string>()); }
    static bool isError(const McpJson& r) { return r.value("isError", false); }
    // An answer without a picture gives a null image, so a size check fails cleanly and item 1 is
    // not read past the end of the array.
    static QImage picture(const McpJson& r) {
        if (r["content"].size() < 2) return {};
        const QByteArray png =
            QByteArray::fromBase64(QByteArray::fromStdString(r["content"][1]["data"].get<std::string>()));
        return QImage::fromData(png, "PNG");
    }
};

class McpFindResourceTest : public ResourceFixture {};
class McpPictureItemTest : public ResourceFixture {};
class McpDescribeImageTest : public ResourceFixture {};
class McpDescribeSpriteTest : public ResourceFixture {};
class McpDescribeTilemapTest : public ResourceFixture {};
class McpDescribeMusicTest : public ResourceFixture {};
class McpDescribeSceneTest : public ResourceFixture {};
class McpGetResourceTest : public ResourceFixture {};

// One line break at the end is dropped, so last() is the last line of text and not an empty
// string.
QStringList Lines(const McpJson& r) {
    QString t = QString::fromStdString(r["content"][0]["text"].get<std::string>());
    if (t.endsWith('\n')) t.chop(1);
    return t.split('\n');
}

}  // namespace

TEST_F(McpFindResourceTest, NamesPathsAndRefusals) {
    TProjectNode* hero = sprite("Hero.spr", "{}");
    QString message;
    EXPECT_EQ(FindResource("hero", kResourceKinds, kResourceNoun, message), hero);
    TSceneDocument doc;
    TProjectNode* heroScene = scene("Hero.scn", doc);
    // The same name with another extension makes "hero" ambiguous. The call then returns null and
    // the message lists the paths to choose from.
    EXPECT_EQ(FindResource("hero", kResourceKinds, kResourceNoun, message), nullptr);
    EXPECT_EQ(message, "\"hero\" could be any of these: Sprites/Hero.spr, Scenes/Hero.scn. Give the path.");
    // A path wins over a name.
    EXPECT_EQ(FindResource("Scenes/Hero.scn", kResourceKinds, kResourceNoun, message), heroScene);
    write("Code/main.kvo", "x");
    manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
    // A file that is in the project but of another kind gets a message of its own, not the one for
    // unknown names.
    EXPECT_EQ(FindResource("Code/main.kvo", kResourceKinds, kResourceNoun, message), nullptr);
    EXPECT_EQ(message, "Code/main.kvo is not an image, a sprite, a tilemap, a music or a scene.");
    // Paths that lead out of the project get the same answer as a name that does not exist, with
    // the given text repeated unchanged.
    for (const char* outside : {"../x", "/etc/passwd", "~/x", "nothing"}) {
        EXPECT_EQ(FindResource(outside, kSceneKinds, "a scene", message), nullptr) << outside;
        EXPECT_EQ(message, QString("The project has nothing called \"%1\" that is a scene. get_resource without a "
                                   "name lists what there is.")
                               .arg(outside));
    }
}

TEST_F(McpFindResourceTest, SymlinkedSpriteIsNeverRead) {
    QTemporaryDir elsewhere;
    QFile f(elsewhere.path() + "/secret.spr");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"regions\": [{\"x\": 1, \"y\": 2, \"width\": 3, \"height\": 4}]}");
    f.close();
    // The node is made while the file is still the project's own.
    sprite("Linked.spr", "{}");
    // The link takes the file's place after the node exists, so a check made when the file is
    // added would not see it: the refusal has to come at reading time.
    ASSERT_TRUE(QFile::remove(path("Sprites/Linked.spr")));
    ASSERT_TRUE(QFile::link(elsewhere.path() + "/secret.spr", path("Sprites/Linked.spr")));
    McpJson r = get({{"name", "Linked"}});
    EXPECT_TRUE(isError(r));
    // These numbers stand only in the file outside the project, so finding them would mean that
    // the link had been followed.
    EXPECT_FALSE(text(r).contains("x 1, y 2"));
    EXPECT_TRUE(Lines(get(McpJson::object())).contains("  Sprites/Linked.spr: could not be read"));
}

TEST(McpTextHelpers, NumbersColoursAndLines) {
    // Six decimals are kept and zeros at the end dropped: 4/3 gives 1.333333, and 2.0000000001
    // rounds to a plain 2.
    EXPECT_EQ(NumberText(2.0000000001), "2");
    EXPECT_EQ(NumberText(2.5), "2.5");
    EXPECT_EQ(NumberText(4.0 / 3), "1.333333");
    EXPECT_EQ(NumberText(-12), "-12");
    // Values too big for a 64-bit integer are held at the largest one.
    EXPECT_EQ(NumberText(1e30), "9223372036854775807");
    // The low byte is red: 0x0080FF holds blue 00, green 80 and red FF, which is written #FF8000.
    EXPECT_EQ(ColorText(0x0080FF), "#FF8000");
    std::uint32_t c = 0;
    for (const char* good : {"#ff8000", "FF8000", " #FF8000 "}) {
        EXPECT_TRUE(ParseColor(good, c)) << good;
        EXPECT_EQ(c, 0x0080FFu);
    }
    // Exactly six hex digits are needed. A refused text also sets the colour to white, so after
    // the loop above the old 0x0080FF must not remain.
    for (const char* bad : {"#F80", "FF8000AA", "red", "#-12345", ""}) {
        EXPECT_FALSE(ParseColor(bad, c)) << bad;
        EXPECT_EQ(c, 0xFFFFFFu);
    }
    // A run of breaks and spaces becomes one space, and the ends are trimmed.
    EXPECT_EQ(OneLine("a\r\n  b\n"), "a b");
    // The three kinds of line break all become \r\n. Code made of blanks alone becomes empty,
    // while blanks around real code are kept.
    EXPECT_EQ(NormalizeCode("one\ntwo\r\nthree\rfour"), "one\r\ntwo\r\nthree\r\nfour");
    EXPECT_EQ(NormalizeCode(" \r\n \n "), "");
    EXPECT_EQ(NormalizeCode("  x  "), "  x  ");
    TMcpLines lines;
    // Empty code adds nothing, not even an empty "| " line.
    AddCodeLines("", "  ", lines);
    EXPECT_TRUE(lines.isEmpty());
    AddCodeLines("a\r\nb\rc\nd", "  ", lines);
    EXPECT_EQ(lines, QStringList({"  | a", "  | b", "  | c", "  | d"}));
}

TEST_F(McpPictureItemTest, SizesNotesAndBlocks) {
    struct Case {
        int w, h, fw, fh;
        const char* note;
    };
    // The sizes fit a whole factor of at most 8 that keeps the longer side within 640: 81 x 8
    // would be 648, so 81 gets 7, and 321 x 2 would be 642, so 321 stays as it is. A side above
    // 1568 is reduced to 1568, and the other side does not fall below 1 pixel, as 5000 x 1 shows.
    const Case cases[] = {{16, 16, 128, 128, "enlarged 8 times"},   {81, 81, 567, 567, "enlarged 7 times"},
                          {100, 50, 600, 300, "enlarged 6 times"},  {320, 10, 640, 20, "enlarged 2 times"},
                          {321, 321, 321, 321, ""},                 {3200, 100, 1568, 49, "reduced to 1568 x 49"},
                          {5000, 1, 1568, 1, "reduced to 1568 x 1"}};
    for (const Case& c : cases) {
        QImage bitmap(c.w, c.h, QImage::Format_ARGB32);
        bitmap.fill(qRgba(10, 20, 30, 255));
        QString note;
        auto item = PictureItem(bitmap, note);
        ASSERT_TRUE(item) << c.w << "x" << c.h;
        EXPECT_EQ(note, c.note);
        EXPECT_EQ(McpDump(McpJson::array({(*item)["type"], (*item)["mimeType"]})), "[\"image\",\"image/png\"]");
        const QImage png = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString((*item)["data"])));
        EXPECT_EQ(png.size(), QSize(c.fw, c.fh)) << c.w << "x" << c.h;
    }
    // Every pixel becomes one F x F block; a transparent one shows grey.
    QImage checker(4, 2, QImage::Format_ARGB32);
    // Opaque and transparent pixels alternate, so a shifted or blended block would show in the
    // check below.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) checker.setPixel(x, y, (x + y) % 2 ? qRgba(0, 0, 0, 0) : qRgba(250, 5, 5, 255));
    QString note;
    auto item = PictureItem(checker, note);
    ASSERT_TRUE(item);
    EXPECT_EQ(note, "enlarged 8 times");
    const QImage png = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString((*item)["data"])));
    // The 4 x 2 image is now 32 x 16. Dividing by 8 gives the source pixel, and an odd sum means a
    // transparent one, shown as grey 96.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(png.pixel(x, y), (x / 8 + y / 8) % 2 ? qRgb(96, 96, 96) : qRgb(250, 5, 5)) << x << "," << y;
    // The note still holds "enlarged 8 times" from the call before, so this also shows that it is
    // cleared when there is no picture.
    EXPECT_FALSE(PictureItem(QImage(), note));
    EXPECT_EQ(note, "");
    EXPECT_EQ(PictureCaption("the image", "enlarged 4 times"),
              "Picture: the image (enlarged 4 times). Transparent pixels are shown in gray.");
}

TEST_F(McpPictureItemTest, LargeMapStaysBounded) {
    TProjectNode* tiles = image("big.png", 128, 128);
    QByteArray cells;
    // At full size the map would be 256 x 128 = 32768 pixels a side. The test requires that no
    // picture made on the way is larger than 8192.
    for (int i = 0; i < 256 * 256; ++i) cells += i ? ",0" : "0";
    tilemap("huge.kmp", "{\"mapWidth\": 256, \"mapHeight\": 256, \"tileWidth\": 128, \"tileHeight\": 128, "
                        "\"tilesetNodeID\": " + QByteArray::number(tiles->ID) + ", \"mode\": \"tiles\", \"tiles\": [" +
                            cells + "]}");
    McpLargestPictureSide = 0;
    McpJson r = get({{"name", "huge"}});
    EXPECT_LE(McpLargestPictureSide, 8192);
    EXPECT_EQ(picture(r).size(), QSize(1568, 1568));
    EXPECT_TRUE(text(r).contains("Picture: the map drawn with its tileset (reduced to 1568 x 1568)."));
    EXPECT_TRUE(text(r).contains("It has 65536 cells, too many to list here: look at the picture."));
}

TEST_F(McpPictureItemTest, LargeSheetStaysBounded) {
    TProjectNode* sheet = image("frames.png", 4096, 4096);
    QByteArray regions;
    // All 64 regions are the whole sheet. One frame alone is already larger than the 1568 limit,
    // so frames have to be reduced as they are placed and not after the full sheet is built.
    for (int i = 0; i < 64; ++i) regions += QByteArray(i ? "," : "") + "{\"x\":0,\"y\":0,\"width\":4096,\"height\":4096}";
    sprite("giant.spr", "{\"imageNodeID\": " + QByteArray::number(sheet->ID) + ", \"regions\": [" + regions + "]}");
    McpLargestPictureSide = 0;
    McpJson r = get({{"name", "giant"}});
    EXPECT_LE(McpLargestPictureSide, 1568);
    const QImage shown = picture(r);
    EXPECT_EQ(shown.width(), 1568);
    // The text is checked up to the width, which leaves the height free to follow from how the
    // frames are laid out.
    EXPECT_TRUE(text(r).contains("(reduced to 1568 x"));
}

TEST_F(McpDescribeImageTest, ReadableAndPlaceholderImages) {
    // A 1 x 1 image counts as not readable although the file is valid, while 1 x 5 is described as
    // usual.
    image("dot.png", 1, 1);
    image("thin.png", 1, 5);
    image("wide.bmp", 64, 16, qRgb(1, 2, 3), "BMP");
    EXPECT_EQ(Lines(get({{"name", "dot"}})), QStringList({"Image Images/dot.png", "It could not be read."}));
    // With picture false the caption goes away too, so the size and the note about black are all
    // that follows the heading.
    EXPECT_EQ(Lines(get({{"name", "thin"}, {"picture", false}})),
              QStringList({"Image Images/thin.png", "Size: 1 x 5 pixels.",
                           "Pure black (#000000) is transparent when the game draws it."}));
    // 64 x 16 would fit ten times into 640, but the factor stops at 8, which gives 512 x 128.
    McpJson r = get({{"name", "wide"}});
    EXPECT_EQ(Lines(r).last(), "Picture: the image (enlarged 8 times). Transparent pixels are shown in gray.");
    EXPECT_EQ(picture(r).size(), QSize(512, 128));
    QStringList list = Lines(get(McpJson::object()));
    EXPECT_TRUE(list.contains("  Images/dot.png: could not be read"));
    EXPECT_TRUE(list.contains("  Images/thin.png: 1 x 5 pixels"));
    EXPECT_TRUE(list.contains("  Images/wide.bmp: 64 x 16 pixels"));
}

// The list keeps what it read of a file only while the file stays as it was
// (for a sprite, its image's file too).
TEST_F(McpDescribeImageTest, TheListReadsAChangedFileAgain) {
    TProjectNode* sheet = image("sheet.png", 8, 8);
    // The second region starts at x 8, beyond the 8-pixel sheet, and is still counted: the list
    // takes frame numbers and sizes from the regions.
    sprite("walk.spr", "{\"imageNodeID\": " + QByteArray::number(sheet->ID) +
                           ", \"regions\": [{\"x\":0,\"y\":0,\"width\":8,\"height\":8},"
                           "{\"x\":8,\"y\":0,\"width\":8,\"height\":8}]}");
    music("song.kms", R"({"format":"tracker","rows":[{},{}]})");
    const QString spriteLine = "  Sprites/walk.spr: 2 frames of 8 x 8, from Images/sheet.png";
    QStringList list = Lines(get(McpJson::object()));
    EXPECT_TRUE(list.contains("  Images/sheet.png: 8 x 8 pixels")) << list.join('\n').toStdString();
    EXPECT_TRUE(list.contains(spriteLine)) << list.join('\n').toStdString();
    EXPECT_TRUE(list.contains("  Music/song.kms: tracker, 2 rows"));

    // The image goes (the sprite's own file stays), the song gets a row.
    ASSERT_TRUE(QFile::remove(path("Images/sheet.png")));
    write("Music/song.kms", R"({"format":"tracker","rows":[{},{},{}]})");
    list = Lines(get(McpJson::object()));
    EXPECT_TRUE(list.contains("  Images/sheet.png: could not be read")) << list.join('\n').toStdString();
    // The sprite's own file has not changed here, so its kept line can only be dropped by looking
    // at the image file as well.
    EXPECT_FALSE(list.contains(spriteLine)) << list.join('\n').toStdString();
    EXPECT_TRUE(list.contains("  Music/song.kms: tracker, 3 rows"));

    // It comes back larger.
    QImage wider(16, 8, QImage::Format_ARGB32);
    wider.fill(qRgb(1, 2, 3));
    ASSERT_TRUE(wider.save(path("Images/sheet.png"), "PNG"));
    list = Lines(get(McpJson::object()));
    EXPECT_TRUE(list.contains("  Images/sheet.png: 16 x 8 pixels")) << list.join('\n').toStdString();
    // The wider sheet gives back the same sprite line, because the size in it is that of the
    // frames and not of the image.
    EXPECT_TRUE(list.contains(spriteLine)) << list.join('\n').toStdString();
}

TEST_F(McpDescribeSpriteTest, FramesAnimationPivotAndColliders) {
    TProjectNode* sheet = image("sheet.png", 144, 16);
    const QByteArray id = QByteArray::number(sheet->ID);
    QByteArray nine;
    // Nine frames side by side, at x 0, 16 and so on up to 128, fill the 144-pixel sheet.
    for (int i = 0; i < 9; ++i)
        nine += (i ? "," : "") + QByteArray("{\"x\":") + QByteArray::number(i * 16) + ",\"y\":0,\"width\":16,\"height\":16}";
    // The file also carries odd values: a tenth region that is the number 7, a collider width of
    // 1e12, which is held at 2147483647, and a line break in the actor, which becomes a space.
    sprite("walk.spr", "{\"imageNodeID\": " + id + ", \"sourceWidth\": 144, \"sourceHeight\": 16, \"regions\": [" +
                           nine + ", 7], \"fps\": 12, \"loop\": false, \"yoyo\": true, \"hasPivot\": true, "
                           "\"pivotX\": 8, \"pivotY\": 15, \"colliderType\": 1, \"colliderX\": 2, \"colliderY\": 3, "
                           "\"colliderW\": 1e12, \"colliderH\": 5, \"actor\": \"hero\\nx\", \"pose\": \"walk\"}");
    McpJson r = get({{"name", "walk"}});
    const QStringList lines = Lines(r);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"Sprite Sprites/walk.spr", "Image: Images/sheet.png (144 x 16 pixels)",
                                            "Frames: 10 (rectangles of the image, in order)",
                                            "  0: x 0, y 0, 16 x 16"}));
    EXPECT_EQ(lines.mid(12), QStringList({
        "In the game every frame is 16 x 16 pixels (the box of the biggest frame).",
        "Animation: 12 frames per second, plays once, back and forth", "No transparent color.",
        "Pivot: 8, 15 inside the frame. It is the point that the x and y of the sprite refer to.",
        "Collider: a rectangle at 2, 3 of 2147483647 x 5, inside the frame.", "Actor: hero x, pose: walk",
        "Picture: the 9 frames in order, left to right and top to bottom, separated by dark lines (enlarged 4 "
        "times). Transparent pixels are shown in gray."}));
    // Eight frames fit in a row: 8 x 16 plus 7 dividers is 135 wide, and the ninth starts a second
    // row, 2 x 16 plus 1 is 33 high. Four times 135 is 540, while five times would pass 640.
    EXPECT_EQ(picture(r).size(), QSize(135 * 4, 33 * 4));

    QByteArray many;
    // One region more than the 64 that are listed.
    for (int i = 0; i < 65; ++i) many += (i ? "," : "") + QByteArray("{\"width\":1,\"height\":1}");
    // The settings are also read from an "animation" object. The number 16744448 is 0xFF8000 and
    // reads as #FF8000, so a sprite file keeps red in the high byte, the reverse of ColorText and
    // of a scene's background.
    sprite("many.spr", "{\"regions\": [" + many + "], \"animation\": {\"isTransparent\": true, "
                       "\"backgroundColor\": 16744448, \"colliderType\": 2, \"colliderR\": 4}}");
    const QStringList m = Lines(get({{"name", "many"}, {"picture", false}}));
    EXPECT_TRUE(m.contains("  ... and 1 more"));
    EXPECT_TRUE(m.contains("Transparent color: #FF8000"));
    EXPECT_TRUE(m.contains("Collider: a circle with center 0, 0 and radius 4, inside the frame."));
    EXPECT_TRUE(m.contains("Animation: 0 frames per second, loops"));
    // An unknown key is ignored, and a region without x and y still counts as a frame.
    sprite("one.spr", "{\"imageNodeID\": " + id + ", \"regions\": [{\"width\":16,\"height\":16}], \"regions2\": 1}");
    EXPECT_TRUE(Lines(get(McpJson::object())).contains("  Sprites/one.spr: 1 frame of 16 x 16, from Images/sheet.png"));
    sprite("broken.spr", "{\"regions\": [");
    EXPECT_EQ(Lines(get({{"name", "broken"}})), QStringList({"Sprite Sprites/broken.spr", "It could not be read."}));
    // Fields of the wrong kind fall back to defaults and the sprite is still described; the JSON
    // cut short above makes the whole file unreadable.
    sprite("kinds.spr", "{\"regions\": \"no\", \"animation\": 3, \"fps\": \"fast\"}");
    EXPECT_TRUE(Lines(get({{"name", "kinds"}})).contains("Frames: 0 (rectangles of the image, in order)"));
}

TEST_F(McpDescribeTilemapTest, RowsColumnsAndLimits) {
    TProjectNode* tiles = image("tiles.png", 64, 16);
    const QByteArray id = QByteArray::number(tiles->ID);
    // 65535 marks an empty cell, shown as ".". Tile 12 is not one of the four tiles in this
    // tileset, yet it is listed, and it sets the column width to two characters.
    tilemap("small.kmp", "{\"mapWidth\": 4, \"mapHeight\": 2, \"tileWidth\": 16, \"tileHeight\": 16, "
                         "\"tilesetNodeID\": " + id + ", \"mode\": \"tiles\", \"tiles\": [65535, 3, 12, 3, 0, 1, 2, 3]}");
    McpJson r = get({{"name", "small"}});
    EXPECT_EQ(Lines(r).mid(0, 8),
              QStringList({"Tilemap Maps/small.kmp", "Size: 4 x 2 cells of 16 x 16 pixels (64 x 32 pixels).",
                           "Tileset: Images/tiles.png. A tile number counts the tiles of that image from 0, left to "
                           "right and top to bottom.",
                           "Mode: tiles only (\"tiles\").",
                           "Tiles: each line is its row number and the 4 cells of that row, columns 0 to 3 from left "
                           "to right (\".\" is an empty cell):",
                           "  0:  .  3 12  3", "  1:  0  1  2  3",
                           "Picture: the map drawn with its tileset (enlarged 8 times). Transparent pixels are shown "
                           "in gray."}));
    // The 64 x 32 pixel map enlarged 8 times.
    EXPECT_EQ(picture(r).size(), QSize(512, 256));
    // A cell is 16 x 8 = 128 pixels wide here, so x 150 lies in the second cell, tile 3, which has
    // the colour of the tileset.
    EXPECT_EQ(picture(r).pixel(150, 4), qRgb(200, 10, 10));

    // The mode "collision" with its "cells" list is reported as "values", the word used in the
    // answers.
    tilemap("values.kmp", "{\"mapWidth\": 3, \"mapHeight\": 1, \"mode\": \"collision\", \"cells\": [0, 255, 7]}");
    const QStringList v = Lines(get({{"name", "values"}, {"picture", false}}));
    EXPECT_TRUE(v.contains("Mode: cell values only (\"values\")."));
    EXPECT_TRUE(v.contains("Tileset: none."));

    QByteArray zeros;
    // 6100 cells are too many to list, while the 6000 further down still are, so the limit lies
    // between the two.
    for (int i = 0; i < 6100; ++i) zeros += i ? ",0" : "0";
    tilemap("wide.kmp", "{\"mapWidth\": 100, \"mapHeight\": 61, \"mode\": \"tiles\", \"tiles\": [" + zeros + "]}");
    EXPECT_TRUE(Lines(get({{"name", "wide"}, {"picture", false}}))
                    .contains("It has 6100 cells, too many to list here: look at the picture."));
    // The first cell takes one character and the others two, so 6000 x 2 - 1 characters hold
    // exactly 6000 cells and end on a digit.
    tilemap("fits.kmp", "{\"mapWidth\": 100, \"mapHeight\": 60, \"mode\": \"tiles\", \"tiles\": [" +
                            zeros.left(6000 * 2 - 1) + "]}");
    // Five lines come before the rows: heading, size, tileset, mode and the line that explains the
    // tiles.
    EXPECT_EQ(Lines(get({{"name", "fits"}, {"picture", false}})).size(), 5 + 60);
    EXPECT_TRUE(Lines(get(McpJson::object()))
                    .contains("  Maps/small.kmp: 4 x 2 cells of 16 x 16 pixels, tileset Images/tiles.png"));
}

TEST_F(McpDescribeTilemapTest, APictureFollowsItsMapAndItsTileset) {
    TProjectNode* tiles = image("tiles.png", 32, 16, qRgb(200, 10, 10));
    // Shared by both versions of the map, so the tile list is the one thing that changes between
    // them.
    const QByteArray head = "{\"mapWidth\": 2, \"mapHeight\": 1, \"tileWidth\": 16, \"tileHeight\": 16, "
                            "\"tilesetNodeID\": " + QByteArray::number(tiles->ID) + ", \"mode\": \"tiles\", ";
    tilemap("m.kmp", head + "\"tiles\": [0, 65535]}");
    const QImage first = picture(get({{"name", "m"}}));
    EXPECT_EQ(first.size(), QSize(256, 128));  // "enlarged 8 times", once
    // A kept picture is not drawn again, but its size still has to be reported; starting from 0
    // shows that the second call does so.
    McpLargestPictureSide = 0;
    EXPECT_EQ(picture(get({{"name", "m"}})), first);  // the kept picture, its side still counted
    EXPECT_EQ(McpLargestPictureSide, first.width());
    EXPECT_EQ(first.pixel(4, 4), qRgb(200, 10, 10));
    EXPECT_EQ(first.pixel(first.width() - 4, 4), qRgb(96, 96, 96));

    // The tileset repainted in place, then the map rewritten: each is seen at once.
    QImage blue(32, 16, QImage::Format_ARGB32);
    blue.fill(qRgb(10, 10, 200));
    ASSERT_TRUE(blue.save(path("Images/tiles.png"), "PNG"));
    EXPECT_EQ(picture(get({{"name", "m"}})).pixel(4, 4), qRgb(10, 10, 200));
    // "0, 65535" and "65535, 1" are equally long, so the file keeps its size and a check of the
    // size alone would miss the change.
    write("Maps/m.kmp", head + "\"tiles\": [65535, 1]}");
    const QImage moved = picture(get({{"name", "m"}}));
    EXPECT_EQ(moved.pixel(4, 4), qRgb(96, 96, 96));
    EXPECT_EQ(moved.pixel(moved.width() - 4, 4), qRgb(10, 10, 200));
}

TEST(McpNoteTexts, NamesAndParsing) {
    // Octaves start at -1, so a number is 12 x (octave + 1) plus the step: C4 is 12 x 5 = 60, and
    // 127 is 12 x 10 + 7, G9. Numbers past 127 have no name.
    EXPECT_EQ(NoteName(0), "C-1");
    EXPECT_EQ(NoteName(60), "C4");
    EXPECT_EQ(NoteName(127), "G9");
    EXPECT_EQ(NoteName(128), "?");
    struct Case {
        const char* text;
        int note;
    };
    // The dash in "C-4" is a separator and not a minus sign, so it means the same as "C4".
    for (const Case& c : {Case{"C4", 60}, {"c4", 60}, {"C-4", 60}, {"60", 60}, {"C#4", 61}, {"Db4", 61}, {"G9", 127}}) {
        int n = -1;
        EXPECT_TRUE(ParseNote(c.text, n)) << c.text;
        EXPECT_EQ(n, c.note) << c.text;
    }
    // "C10", "G#9" and "B#9" would lie above 127 (G#9 would be 128), and a note name without an
    // octave is refused.
    for (const char* bad : {"", " ", "H4", "C10", "C#", "G#9", "B#9", "C"}) {
        int n = 0;
        EXPECT_FALSE(ParseNote(bad, n)) << bad;
    }
    // Each entry holds a cell, the flag that makes a period read as "N", and the text expected.
    // The parts follow the order note, /instrument, :length, @volume, and those the cell lacks are
    // left out. A note that cannot be read is shown in capitals, not dropped.
    const McpJson cells = McpJson::parse(R"([
        [{"note": 60, "inst": 0, "dur": 6, "volume": 200}, false, "C4/0:6@200"],
        [{"note": "c#4"}, false, "C#4"],
        [{"off": true}, false, "off"],
        [{"period": 12, "inst": 3}, true, "N12/3"],
        [{}, false, "-"],
        [null, false, "-"],
        [{"note": "zz"}, false, "ZZ"],
        [{"note": 5, "dur": 16}, false, "5"], [{"note": 72, "dur": 10}, false, "C5:16"]])");
    for (const McpJson& c : cells)
        EXPECT_EQ(MusicCellText(c[0].is_null() ? nullptr : &c[0], c[1].get<bool>()), QString::fromStdString(c[2]))
            << c.dump();
    EXPECT_EQ(MusicRowText(McpJson::parse(R"({"ch0": {"note": 60, "inst": 0}})")), "C4/0");
    // Unused channels before the last used one are filled with "-" to a width of 8, so columns
    // line up; channels after it are not written.
    EXPECT_EQ(MusicRowText(McpJson::parse(R"({"ch2": {"note": "E4", "inst": 1}})")), "-       -       E4/1");
    EXPECT_EQ(MusicRowText(McpJson::object()), "-");
}

TEST_F(McpDescribeMusicTest, HeaderRowsAndWindows) {
    QByteArray rows;
    // Row 1 holds the one note, so an answer that numbers its rows wrongly shows at once.
    for (int i = 0; i < 300; ++i) rows += QByteArray(i ? "," : "") + (i == 1 ? "{\"ch0\": {\"note\": 60}}" : "{}");
    music("song.kms", "{\"format\": \"tracker\", \"tickMs\": 12, \"rowTicks\": 6, \"volume\": 200, \"loop\": true, "
                      "\"loopStartRow\": 4, \"instruments\": [{\"wave\": \"square\"}], \"rows\": [" + rows + "]}");
    QStringList lines = Lines(get({{"name", "song"}}));
    EXPECT_EQ(lines.mid(0, 4), QStringList({"Music Music/song.kms",
                                            "Format: tracker; a tick lasts 12 ms; a row lasts 6 ticks (72 ms); volume "
                                            "200 of 255; loops from row 4",
                                            "Instruments, as set_music takes them:", "  {\"wave\":\"square\"}"}));
    // A row lasts 12 x 6 = 72 ms, and 300 of them make 21.6 seconds.
    EXPECT_TRUE(lines[4].startsWith("Rows: 300, numbered from 0; about 21.6 seconds"));
    EXPECT_EQ(lines[5], "    0: -");
    EXPECT_EQ(lines[6], "    1: C4");
    // One answer lists at most 256 rows, here 0 to 255, which leaves 44 and makes 256 the next
    // from_row.
    EXPECT_EQ(lines.last(), "  ... and 44 rows more: ask for them with from_row = 256");
    lines = Lines(get({{"name", "song"}, {"from_row", 256}}));
    // A later window first states its range, in the place where row 0 stood before.
    EXPECT_EQ(lines[5], "  (rows 256 to 299)");
    EXPECT_EQ(lines.last(), "  299: -");
    lines = Lines(get({{"name", "song"}, {"from_row", 500}}));
    // Starting past the end is answered with the last row number, so the caller can ask again.
    EXPECT_EQ(lines.last(), "  (no rows from 500 on: the last one is 299)");

    QByteArray sixtyFour;
    for (int i = 0; i < 64; ++i) sixtyFour += i ? ",{}" : "{}";
    music("short.kms", "{\"tickMs\": 16, \"rowTicks\": 36, \"rows\": [" + sixtyFour + "]}");
    lines = Lines(get({{"name", "short"}}));
    EXPECT_EQ(lines[1], "Format: music; a tick lasts 16 ms; a row lasts 36 ticks (576 ms); plays once");
    EXPECT_TRUE(lines[2].startsWith("Rows: 64, numbered from 0; about 36.9 seconds"));
    EXPECT_TRUE(Lines(get(McpJson::object())).contains("  Music/short.kms: music, 64 rows"));
}

TEST_F(McpDescribeMusicTest, HostileFilesReadAsUnreadableOrDefaults) {
    // Tick, row length and their product are each held at 2147483647. A volume that is not a
    // number reads as 0, while a missing one is not mentioned at all.
    music("norows.kms", "{\"rows\": \"many\", \"tickMs\": 1e12, \"rowTicks\": 1e12, \"volume\": \"loud\"}");
    QStringList lines = Lines(get({{"name", "norows"}}));
    EXPECT_EQ(lines, QStringList({"Music Music/norows.kms",
                                  "Format: music; a tick lasts 2147483647 ms; a row lasts 2147483647 ticks "
                                  "(2147483647 ms); volume 0 of 255; plays once",
                                  "It has no rows of notes that can be listed here."}));
    music("deep.kms", "{\"instruments\": [" + QByteArray(100000, '[') + QByteArray(100000, ']') + "]}");
    EXPECT_EQ(Lines(get({{"name", "deep"}})), QStringList({"Music Music/deep.kms", "It could not be read."}));
    // The limit counts the object itself; brackets in texts, after an escaped quote too, are not nesting.
    const struct {
        QByteArray json;
        bool readable;
    } nesting[] = {
        {"{\"a\": " + QByteArray(511, '[') + QByteArray(511, ']') + "}", true},
        {"{\"a\": " + QByteArray(512, '[') + QByteArray(512, ']') + "}", false},
        {"{\"a\": \"\\\"" + QByteArray(600, '[') + "\", \"b\": [1]}", true},
        {"{\"a\": \"\\\\\", \"b\": " + QByteArray(512, '[') + QByteArray(512, ']') + "}", false},
    };
    // 511 arrays inside the object make 512 levels, the most accepted; 512 arrays make 513. In the
    // third text the escaped quote keeps the string open, so its 600 brackets do not count. In the
    // fourth the backslash is itself escaped, the string ends, and the arrays after it do count.
    for (const auto& c : nesting) {
        write("Music/nest.kms", c.json);
        EXPECT_EQ(LoadJsonObject(path("Music/nest.kms")).has_value(), c.readable) << c.json.left(40).toStdString();
    }
    music("huge.kms", "{}");
    {
        QFile f(path("Music/huge.kms"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Growing the file to one byte over the limit needs no real content, and the inner block
        // closes it before it is read.
        ASSERT_TRUE(f.resize(MaxResourceFileBytes + 1));
    }
    EXPECT_EQ(Lines(get({{"name", "huge"}})), QStringList({"Music Music/huge.kms", "It could not be read."}));
    // The line breaks become spaces, so one value cannot take up two lines of the answer, and a
    // row that is a number is tolerated.
    music("breaks.kms", "{\"format\": \"a\\r\\nb\", \"rows\": [{\"ch0\": {\"note\": \"x\\ny\"}}, 3]}");
    const QString t = text(get({{"name", "breaks"}}));
    EXPECT_FALSE(t.contains('\r'));
    EXPECT_TRUE(t.contains("Format: a b;"));
    EXPECT_TRUE(t.contains("    0: X Y\n"));
}

TEST_F(McpDescribeSceneTest, RoomLayersAndObjectsFromDisk) {
    TSceneDocument doc;
    doc.name = "Level";
    doc.backgroundColor = 0x0080FF;
    // The line break in the layer name has to come out as a space, or the layer would take two
    // lines.
    TSceneLayer* layer = doc.AddLayer("Front\nline", lkEntities);
    auto element = std::make_unique<TSceneElement>();
    element->id = doc.NewElementId();
    element->name = "coin";
    element->x = 10;
    element->y = 20.5;
    layer->elements.push_back(std::move(element));
    auto marker = std::make_unique<TSceneElement>();
    marker->id = doc.NewElementId();
    marker->kind = ekMarker;
    marker->name = "goal";
    marker->useCollider = true;
    // A width of 0 is described as 1: the answer below says 1 x 16, where 16 is the height the
    // element starts with.
    marker->colliderW = 0;
    layer->elements.push_back(std::move(marker));
    doc.followId = 999;  // no such element
    scene("Level.scn", doc);
    McpJson r = get({{"name", "Level"}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QStringList lines = Lines(r);
    EXPECT_EQ(lines.value(0), "Scene Level (Scenes/Level.scn)");
    // These sizes are the values a new document starts with, so a change of those defaults changes
    // this text.
    EXPECT_EQ(lines.value(1), "Room: 640 x 480 pixels. The screen shows 320 x 240. Grid 16 x 16, snap 16 x 16. "
                              "Background #FF8000.");
    EXPECT_EQ(lines.value(2), "Camera: follows nothing; x clamp, y clamp; bounds 0, 0 to 640, 480");
    EXPECT_EQ(lines.value(3), "Physics: off (only \"visual\" bodies; behaviours that need physics do nothing)");
    EXPECT_TRUE(lines.contains("  1. \"Front line\" (objects): 2 [active layer]")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("     #1 coin: sprite (none) at 10, 20.5, body visual")) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("     #2 goal: zone at 0, 0, size 16 x 16"));
    EXPECT_TRUE(lines.contains("         not drawn by the game; own collider box 0, 0, 1 x 16 instead of the one of its "
                               "sprite"));
    EXPECT_EQ(r["content"].size(), 1u);  // no Scene Editor: no picture
    EXPECT_TRUE(Lines(get(McpJson::object())).contains("  Scenes/Level.scn: room of 640 x 480 pixels, 2 objects"));
    // The first element is the coin, so the camera line now names it, and 0.25 is written as 25%.
    doc.followId = layer->elements[0]->id;
    doc.smooth = 0.25;
    doc.physicsEnabled = true;
    // A step rate of 0 is described as one step per frame.
    doc.stepRate = 0;
    scene("Follow.scn", doc);
    const QStringList follow = Lines(get({{"name", "Follow"}}));
    EXPECT_TRUE(follow.value(2).startsWith("Camera: follows coin (smooth 25%); x clamp")) << follow.value(2).toStdString();
    EXPECT_EQ(follow.value(3), "Physics: on, gravity 500, one step per frame");
    // Read rooms are kept between calls: a rewrite of the file, even of the same size at once, is seen.
    EXPECT_EQ(follow.value(0), "Scene Level (Scenes/Follow.scn)");
    QFile saved(path("Scenes/Follow.scn"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    QByteArray bytes = saved.readAll();
    saved.close();
    // The name must occur once in the file, so the replacement changes the name and nothing else.
    // "Lavel" has as many letters, which keeps the file size.
    ASSERT_EQ(bytes.count("\"Level\""), 1);
    write("Scenes/Follow.scn", bytes.replace("\"Level\"", "\"Lavel\""));
    EXPECT_EQ(Lines(get({{"name", "Follow"}})).value(0), "Scene Lavel (Scenes/Follow.scn)");

    write("Scenes/Bad.scn", "not a scene");
    manager->AddSceneFile(path("Scenes/Bad.scn"), root("Scenes")->ID);
    // A scene that does not parse gives an error with the reason, while the list still shows it on
    // a line of its own.
    r = get({{"name", "Bad"}});
    EXPECT_TRUE(isError(r));
    EXPECT_TRUE(text(r).startsWith("Scenes/Bad.scn could not be read: ")) << text(r).toStdString();
    EXPECT_TRUE(Lines(get(McpJson::object())).contains("  Scenes/Bad.scn: could not be read"));
}

TEST_F(McpDescribeSceneTest, BehavioursLogicTemplatesAndProblems) {
    image("sheet.png", 32, 16);
    TProjectNode* hero = sprite("Hero.spr", QByteArray("{\"imageNodeID\":") +
                                                QByteArray::number(manager->FindNodeByRelativePath("Images/sheet.png")->ID) +
                                                ",\"regions\":[{\"x\":0,\"y\":0,\"width\":16,\"height\":16},"
                                                "{\"x\":16,\"y\":0,\"width\":16,\"height\":16}]}");
    TSceneDocument doc;
    doc.name = "Logic";
    doc.creationCode = "print(\"hi\")\nprint(2)";
    // The first layer added is the active one, although it is hidden and locked here.
    TSceneLayer* back = doc.AddLayer("Back", lkTiles);
    back->visible = false;
    back->locked = true;
    TSceneLayer* layer = doc.AddLayer("Things", lkEntities);
    for (int i = 0; i < 2; ++i) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = i ? "p2" : "p1";
        e->resourceNodeID = hero->ID;
        layer->elements.push_back(std::move(e));
    }
    TSceneElement& p1 = *layer->elements[0];
    p1.AddComponent("patrol");
    TSceneComponent* health = p1.AddComponent("health");
    // Serves two checks: the line break must become a space in the listing, and the text is not a
    // number, which gives the Health warning even though the behaviour is switched off.
    health->values.Add("hp", "3\nlines");
    health->enabled = false;
    p1.props.Add("speed", "2");
    p1.code = "x = 1\ny = 2";
    p1.prefab = "Enemy";
    // The first state added is the one the object starts in. Its transition names "angry" as text,
    // so it can be set before that state is added.
    TSceneState* idle = p1.AddState("idle");
    idle->behaviours << "patrol";
    auto jump = std::make_unique<TSceneTransition>();
    jump->kind = "timer";
    jump->target = "angry";
    jump->values.Add("seconds", "2");
    idle->transitions.push_back(std::move(jump));
    p1.AddState("angry");
    auto start = std::make_unique<TSceneEvent>();
    start->kind = "start";
    // An event without actions is still listed, as "(no actions)".
    doc.events.push_back(std::move(start));
    auto hit = std::make_unique<TSceneEvent>();
    hit->kind = "collide";
    hit->values.Add("tag", "coin");
    // Marks the whole event as off: "[off]" comes after its last action.
    hit->enabled = false;
    for (const char* kind : {"destroy", "loselife"}) {
        auto a = std::make_unique<TSceneAction>();
        a->kind = kind;
        hit->actions.push_back(std::move(a));
    }
    doc.events.push_back(std::move(hit));
    auto prefab = std::make_unique<TScenePrefab>();
    // The object p1 refers to this template by its name, so the two texts have to match.
    prefab->prefabName = "Enemy";
    prefab->element->resourceNodeID = hero->ID;
    prefab->element->tag = "bad";
    prefab->element->AddComponent("patrol");
    doc.prefabs.push_back(std::move(prefab));
    scene("Logic.scn", doc);
    const McpJson r = get({{"name", "Logic"}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QStringList lines = Lines(r);
    const std::string all = lines.join("\n").toStdString();
    // Whole lines are compared, so the indent that shows what belongs to what is checked as well.
    for (const char* want :
         {"The room has creation code of its own. It runs at the end of the generated loader, with the room already "
          "built:",
          "    | print(\"hi\")", "    | print(2)",
          "  1. \"Back\" (tiles): (none) at 0, 0, the map of the scene, hidden in the editor, locked by the user "
          "[active layer]",
          "  2. \"Things\" (objects): 2",
          "     #1 p1: sprite Sprites/Hero.spr at 0, 0, body visual", "         behaviours: patrol; health(hp=3 lines) [off]",
          "         props: speed=2",
          "         state machine of 2 states; has code of its own; made from the template \"Enemy\"",
          "         Its code (it runs once, when the object is created):", "           | x = 1", "           | y = 2",
          "         Its states (it starts in the first one):",
          "           1. \"idle\": behaviours on: patrol; goes to \"angry\" on timer (seconds=2)",
          "           2. \"angry\": no behaviours on", "Sprites and images its objects use:",
          "  Sprites/Hero.spr: 16 x 16 pixels, pivot at 8, 8 (its center)", "  1. start -> (no actions)",
          "  2. collide (tag=coin) -> destroy; loselife [off]",
          "Templates (what spawners and the \"spawn\" action create while the game runs):",
          "  Enemy: sprite Sprites/Hero.spr, tag \"bad\", body visual; behaviours: patrol"})
        EXPECT_TRUE(lines.contains(want)) << want << "\n---\n" << all;
    EXPECT_EQ(lines.filter("Sprites/Hero.spr: ").size(), 1) << all;  // two objects, one sprite
    // The number of problems is left open, so a new check in the editor does not break this test.
    EXPECT_EQ(lines.filter(QRegularExpression("^Problems the Scene Editor finds in the scene \\(\\d+\\):$")).size(), 1) << all;
    // The health field's bad value is the object's problem, named by its id.
    EXPECT_EQ(lines.filter(QRegularExpression("^  warning: .*Health.* \\(object #1\\)$")).size(), 1) << all;
    EXPECT_FALSE(text(r).contains('\r'));
}

TEST_F(McpGetResourceTest, ArgumentTable) {
    EXPECT_EQ(Lines(get(McpJson::object())),
              QStringList({"Resources of Demo. get_resource with one of these names gives the details and a picture.",
                           "The project has no images, sprites, tilemaps, music or scenes yet."}));
    image("pic.png", 8, 8);
    struct Case {
        McpJson picture;
        size_t items;
    };
    // The picture is left out for false and for the text "false" in any case, with or without
    // spaces. Other values such as "no" and 0 leave it on, which gives the second item.
    for (const Case& c : {Case{false, 1}, {"False", 1}, {" false ", 1}, {"no", 2}, {0, 2}, {true, 2}})
        EXPECT_EQ(get({{"name", "pic"}, {"picture", c.picture}})["content"].size(), c.items) << c.picture.dump();
    music("m.kms", "{\"rows\": []}");
    const QString fromRowError = "from_row must be a whole number, 0 or more: the first row of a music to list.";
    // The number has to be a JSON integer: the text "10" is refused, and so is 2000000, which is
    // over an upper limit that the message does not state.
    for (const McpJson& bad : {McpJson(2.5), McpJson(-1), McpJson("10"), McpJson(2000000), McpJson(true)}) {
        McpJson r = get({{"name", "m"}, {"from_row", bad}});
        EXPECT_TRUE(isError(r)) << bad.dump();
        EXPECT_EQ(text(r), fromRowError) << bad.dump();
    }
    // A null from_row counts as not given.
    EXPECT_FALSE(isError(get({{"name", "m"}, {"from_row", nullptr}})));
    // Even the harmless value 0 is refused for an image: giving the argument at all is the error.
    McpJson r = get({{"name", "pic"}, {"from_row", 0}});
    EXPECT_TRUE(isError(r));
    EXPECT_EQ(text(r), "from_row is only for a music: it is the first row to list.");
    r = get({{"name", "nothing"}});
    EXPECT_TRUE(isError(r));
    EXPECT_FALSE(isError(get(McpJson::array())));  // arguments of the wrong kind: the list
}

TEST_F(McpGetResourceTest, DispatchFrame) {
    // The flag starts as true, so the test sees it being cleared. A null result with the flag
    // false tells the caller to try other tools.
    bool handled = true;
    EXPECT_TRUE(DispatchResourceTool("Get_Resource", McpJson::object(), nullptr, handled).is_null());
    EXPECT_FALSE(handled);
    EXPECT_TRUE(DispatchResourceTool("scene_add_nothing", McpJson::object(), nullptr, handled).is_null());
    EXPECT_FALSE(handled);
    manager->ProjectName.clear();
    // The argument is wrong too, but the answer is about the project: that check comes before the
    // arguments are read.
    McpJson r = DispatchResourceTool("get_resource", {{"from_row", "bad"}}, nullptr, handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(text(r), "No project is open in KIVO IDE. Ask the user to open or create one.");
    EXPECT_EQ(McpCallAssets(), nullptr);
    // The outer dispatcher turns a name that nobody handles into an answer, where the call above
    // gave null.
    McpJson unknown = McpDispatchTool("scene_add_nothing", McpJson::object(), nullptr);
    EXPECT_EQ(text(unknown), "Unknown tool: scene_add_nothing");
}

namespace {
// Saves game settings to the file that DescribeGame reads, so each test goes through the real save
// and load and not through an object in memory.
class McpDescribeGameTest : public ResourceFixture {
protected:
    QStringList game(const std::function<void(TSceneGame&)>& fill) {
        TSceneGame g;
        // The variables are emptied before saving, yet the text expected below lists score, lives,
        // health and maxHealth: the answer shows these four even when the file names none.
        g.variables.clear();
        fill(g);
        g.SaveToFile(uSceneCodeGen::GameSettingsPath());
        TMcpLines lines;
        DescribeGame(lines);
        return lines;
    }
};
}  // namespace

TEST_F(McpDescribeGameTest, HeadingControlsAndGamepad) {
    // No settings file has been written yet, and then the description adds no lines at all.
    TMcpLines none;
    DescribeGame(none);
    EXPECT_TRUE(none.isEmpty());
    // With no controls and the gamepad off there are no lines about either; once there are
    // controls, the gamepad being off is worth a line.
    EXPECT_EQ(game([](TSceneGame& g) { g.fps = 0; }),
              QStringList({"", "Game (Scenes/Game.json, shared by every scene): no frame rate (0), so the code of the "
                               "game has to set Display.fps, or game_set_settings sets it here.",
                           "  Game variables (rules name them game.<name>): score = 0, lives = 3, health = 3, "
                           "maxHealth = 3"}));
    const QStringList lines = game([](TSceneGame& g) {
        g.fps = 30;
        // Sets the pads to A, B and X: the capital of "c" is replaced, because the third control
        // is to use X.
        for (const char* name : {"a", "b", "c"}) g.AddControl(name, "UP")->pad = QString(name).toUpper().replace("C", "X");
        TSceneControl* plain = g.AddControl("jump", "SPACE");
        // With no pad button the control is described by its key and its GPIO pin alone.
        plain->pad.clear();
        plain->gpioS3 = 4;
    });
    // An empty line, the heading, the variables, the controls and the gamepad. Action numbers
    // follow the order in which controls were added.
    ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[1], "Game (Scenes/Game.json, shared by every scene): 30 frames per second.");
    EXPECT_EQ(lines[3], "  Controls (name, key and action, the number code gives Input.pressed): a (UP, pad A, action "
                        "0), b (UP, pad B, action 1), c (UP, pad X, action 2), jump (SPACE, GPIO 4 on ESP32-S3, action 3)");
    EXPECT_EQ(lines[4], "  I2C gamepad: off, so the pad buttons of the controls do nothing (game_set_settings with "
                        "gamepad true switches it on).");
    // The address and the dead zone are not set here, so the text shows the values the settings
    // start with.
    const QStringList pad = game([](TSceneGame& g) {
        g.fps = 60;
        g.gamepad.enable = true;
        g.gamepad.openBus = true;
    });
    EXPECT_EQ(pad.last(), "  I2C gamepad: on, address 0x50, dead zone 200, the code of the game opens the I2C bus.");
}

namespace {
// An editor that has one scene open and paints a plain room, fitted as asked.
class OpenSceneEditor : public ISceneEditorAi {
public:
    bool Exists() const override { return shown; }
    void Show(bool) override { shown = true; }
    // Null means that the scene is not open in the editor.
    TSceneDocument* SceneOfNode(std::int32_t id) override { return id == nodeId ? &document : nullptr; }
    QImage RenderScene(TSceneDocument* doc, double scale, double* used, int maxSide) override {
        const int side = std::max(doc->worldWidth, doc->worldHeight);
        // A side over maxSide takes the place of the scale asked for: 1568 / 65535 is about 0.024.
        // The factor used is handed back through the pointer.
        const double s = maxSide > 0 && side > maxSide ? double(maxSide) / side : scale;
        if (used) *used = s;
        // Each side is at least 1 pixel, so a very thin room does not end up as a null image.
        QImage room(std::max(1, int(std::lround(doc->worldWidth * s))), std::max(1, int(std::lround(doc->worldHeight * s))),
                    QImage::Format_ARGB32);
        room.fill(qRgb(1, 2, 3));
        return room;
    }
    TSceneDocument document;
    std::int32_t nodeId = -1;
    bool shown = false;
};
}  // namespace

TEST_F(McpDescribeSceneTest, OpenSceneWithUnsavedChangesAndItsPicture) {
    OpenSceneEditor editor;
    SetSceneEditorAi(&editor);
    // The saved file is an empty default scene, so the name, the size and the unsaved changes in
    // the answer can only come from the open document.
    TSceneDocument onDisk;
    TProjectNode* node = scene("Big.scn", onDisk);
    editor.nodeId = node->ID;
    editor.document.name = "Big";
    editor.document.worldWidth = 65535;
    editor.document.worldHeight = 65535;
    editor.document.Modified = true;
    McpLargestPictureSide = 0;
    McpJson r = get({{"name", "Big"}});
    // The editor lives on this test's stack, so the global pointer is cleared straight after the
    // call, before a check can end the test.
    SetSceneEditorAi(nullptr);
    EXPECT_EQ(Lines(r).value(0), "Scene Big (Scenes/Big.scn): open in the Scene Editor, with changes not saved yet");
    EXPECT_EQ(Lines(r).last(),
              "Picture: the room as the Scene Editor draws it, layers and objects, without guides (reduced to 1568 x "
              "1568). Every zone has a pink cross over it, which the game never draws; a zone the game does not draw "
              "at all is a pink rectangle.");
    EXPECT_EQ(picture(r).size(), QSize(1568, 1568));
    // The room is painted at its final size; painting all 65535 pixels of a side first would show
    // up here.
    EXPECT_LE(McpLargestPictureSide, 1568);
    // The editor was hidden at the start, so asking for the picture is what opened it.
    EXPECT_TRUE(editor.shown);
    SetSceneEditorAi(&editor);
    // The list also describes the open document and not the smaller room on disk.
    const QStringList list = Lines(get(McpJson::object()));
    SetSceneEditorAi(nullptr);
    EXPECT_TRUE(list.contains(
        "  Scenes/Big.scn: room of 65535 x 65535 pixels, 0 objects, open in the Scene Editor with changes not saved"));
}
