// An asset the AI changes shows at once in the editor that has it open
// (the real Image, Sprite and Music Editors, offscreen), and the editor is left with
// nothing to save.
#include "../airesources/AssetToolSupport.h"

#include "assets/uImageEditorFinalDocument.h"
#include "assets/widgets/uImageEditorFinal.h"
#include "assets/widgets/uSpriteEditor.h"
#include "music/uMusicSubsystem.h"
#include "music/widgets/MusicEditorSubsystem.h"
#include "music/widgets/uMusicEditor.h"
#include "shell/uIdeSubsystem.h"

#include <QImage>

namespace {

// Each test opens the asset in its editor first, then changes it through a tool, and reads the
// editor's own document rather than the file.
class McpEditorCatchUpTest : public AssetToolFixture {
protected:
    void SetUp() override {
        AssetToolFixture::SetUp();
        QImage img(8, 4, QImage::Format_ARGB32);
        // This red is 0xC80A0A, the value the tests expect wherever no tool has painted.
        img.fill(qRgb(200, 10, 10));
        QDir().mkpath(path("Images"));
        ASSERT_TRUE(img.save(path("Images/Sheet.bmp"), "BMP"));
        sheet = manager->AddImageFile(path("Images/Sheet.bmp"), root("Images")->ID);
    }
    // Gives 0 when the image has no tab or no document. Its alpha is 0, so it fails against every
    // opaque colour a test expects.
    QRgb shownPixel(int x, int y) const {
        TImageEditorTabData* tab = images.FindTabByNodeID(sheet->ID);
        return tab && tab->Document ? tab->Document->Image().pixel(x, y) : 0;
    }
    // Looks only at the current tab, and gives nullptr when that tab shows another node. The tests
    // ask again after each tool call instead of keeping a pointer that a reload could leave stale.
    TSpriteEditorTabData* spriteTab(TProjectNode* node) const {
        TSpriteEditorTabData* tab = sprites.GetCurrentTabData();
        return tab && tab->Node == node ? tab : nullptr;
    }

    // Both editors are members, so they exist before SetUp runs and are destroyed after TearDown.
    TFormImageEditorFinal images;
    TFormSpriteEditor sprites;
    TProjectNode* sheet = nullptr;
};

}  // namespace

TEST_F(McpEditorCatchUpTest, TheImageEditorShowsWhatDrawImagePainted) {
    images.OpenImageNode(sheet);
    ASSERT_EQ(shownPixel(0, 0), qRgb(200, 10, 10));
    const McpJson r = call("draw_image", McpJson::parse(R"({"image":"Sheet","palette":{"g":"#20C040"},"rows":["gg"]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_EQ(shownPixel(0, 0), qRgb(0x20, 0xC0, 0x40));
    // The block \"gg\" covers x 0 and 1 of row 0, so x 2 is the first pixel that must keep the old
    // red.
    EXPECT_EQ(shownPixel(2, 0), qRgb(200, 10, 10));
    EXPECT_FALSE(images.IsImageModified(sheet->ID));
}

TEST_F(McpEditorCatchUpTest, TheSpriteEditorShowsTheNewCutAndThePaintedSheet) {
    McpJson r = call("set_sprite", McpJson::parse(R"({"sprite":"Walker","image":"Sheet","frame_width":4,"frame_height":4})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    TProjectNode* walker = manager->FindNodeByRelativePath("Sprites/Walker.spr");
    ASSERT_NE(walker, nullptr);
    sprites.OpenSprite(walker);
    ASSERT_NE(spriteTab(walker), nullptr);
    // The sheet is 8 x 4 pixels, so frames of 4 x 4 give 8 / 4 = 2 regions.
    EXPECT_EQ(spriteTab(walker)->Doc.RegionCount(), 2);

    // A new cut of the open sprite: the editor reads it again.
    r = call("set_sprite", McpJson::parse(R"({"sprite":"Walker","frame_width":2,"frame_height":4,"fps":12})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    ASSERT_NE(spriteTab(walker), nullptr);
    // Frames 2 pixels wide give 8 / 2 = 4 regions. The count differs from the first cut, so a tab
    // that was not read again would show.
    EXPECT_EQ(spriteTab(walker)->Doc.RegionCount(), 4);
    EXPECT_EQ(spriteTab(walker)->Doc.State.Fps, 12);
    EXPECT_FALSE(sprites.IsSpriteModified(walker->ID));

    // Its image is painted under it: the editor's frames show the new pixels.
    r = call("draw_image", McpJson::parse(R"({"image":"Sheet","palette":{"b":"#2040C0"},"rows":["bb"]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    ASSERT_NE(spriteTab(walker), nullptr);
    ASSERT_FALSE(spriteTab(walker)->Frames.empty());
    // The mask drops the alpha byte, so only the colour is compared.
    EXPECT_EQ(spriteTab(walker)->Frames[0].pixel(0, 0) & 0xFFFFFF, 0x2040C0u);
    // Frame 1 starts at x 2, just past the two painted pixels, so it must still be the red of the
    // sheet.
    EXPECT_EQ(spriteTab(walker)->Frames[1].pixel(0, 0) & 0xFFFFFF, 0xC80A0Au);
    EXPECT_FALSE(sprites.IsSpriteModified(walker->ID));
}

TEST_F(McpEditorCatchUpTest, TheMusicEditorShowsWhatSetMusicWrote) {
    RegisterMusicEditorSubsystem();
    write("Music/Song.kms", R"({"version":1,"format":"tracker","tickMs":20,"rowTicks":8,"volume":200,"loop":true,)"
                            R"("instruments":[{"id":0,"name":"Lead","type":"tone","wave":"pulse","duty":25}],)"
                            R"("rows":[{"ch0":{"note":60,"inst":0}},{}]})");
    TProjectNode* song = manager->AddMusicFile(path("Music/Song.kms"), root("Music")->ID);
    const TDocumentKind* kind = FindDocumentKind(pntMusic);
    ASSERT_TRUE(kind && kind->Editor);
    kind->Editor->Open(song);
    ASSERT_TRUE(FormMusicEditor && kind->Editor->IsOpen(song));
    // The song is open with a tempo of 20, so the 33 read from the sheet below can only come from
    // this call.
    const McpJson r = call("set_music", McpJson::parse(R"({"music":"Song","tick_ms":33})"));
    EXPECT_FALSE(isError(r)) << text(r).toStdString();
    ASSERT_TRUE(kind->Editor->IsOpen(song));
    EXPECT_EQ(FormMusicEditor->ActiveTab()->Sheet.Tempo(), 33);
    EXPECT_FALSE(kind->Editor->IsModified(song));
    // The form is reached through a global and is no member of the fixture, so the test deletes it
    // itself.
    delete FormMusicEditor.data();
    RegisterMusicSubsystem();
}
