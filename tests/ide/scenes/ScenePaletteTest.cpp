// The assets strip's list, layout and hit test on a project written by the
// test, and the side panel's number texts, combos, variable checks and key
// names.
#include "../IdeTestSupport.h"

#include "scenes/editor/uSceneFields.h"
#include "scenes/editor/uScenePalette.h"
#include "scenes/editor/uSceneKeys.h"
#include "scenes/check/uSceneVarChecks.h"

#include <QLocale>

using namespace uScenePalette;

namespace {
// Checks the assets strip against a project whose files the fixture writes to disk and registers
// with the project manager, from which the list is then built. The strip's layout, hit test and
// folding need no project and are checked with plain numbers, as are the side panel's number
// texts, variable checks and key names. The combo test uses the fixture again, because it compares
// node ids from the manager with what a combo still holds.
class ScenePalette : public ProjectFixture {
protected:
    // The file is written before it is registered. The folder decides both its content and the
    // kind of node, and a folder other than the three named ends up as music.
    TProjectNode* add(const QString& folder, const QString& name) {
        write(folder + "/" + name, folder == "Sprites" || folder == "Maps" ? "{}" : "x");
        const QString file = path(folder + "/" + name);
        const std::int32_t parent = root(folder)->ID;
        if (folder == "Images") return manager->AddImageFile(file, parent);
        if (folder == "Sprites") return manager->AddSpriteFile(file, parent);
        if (folder == "Maps") return manager->AddTilemapFile(file, parent);
        return manager->AddMusicFile(file, parent);
    }
    static QStringList names(const TPaletteList& list) {
        QStringList out;
        for (const auto& e : list.Entries) out << e.Name;
        return out;
    }
};
}  // namespace

TEST_F(ScenePalette, KindsOrderClashesSearchAndCount) {
    EXPECT_TRUE(BuildPalette(*manager, pfAll, "").Entries.empty());
    // A filter of blanks counts as no filter, so an empty project gets the hint on adding files.
    // With the music filter chosen or a text typed, the same empty project reports that nothing
    // matches.
    EXPECT_EQ(EmptyText(pfAll, "  "),
              "The project has no sprites, images, tilemaps or music yet. Add them in the project explorer and they "
              "show up here.");
    EXPECT_EQ(EmptyText(pfMusic, ""), "Nothing matches the filter.");
    EXPECT_EQ(EmptyText(pfAll, "x"), "Nothing matches the filter.");

    add("Images", "hero.png");
    add("Images", "sky.png");
    add("Sprites", "hero.spr");
    add("Sprites", "Coin.spr");
    add("Maps", "level.map");
    add("Music", "theme.kms");
    add("Music", "Hero Theme.kms");

    TPaletteList all = BuildPalette(*manager, pfAll, "");
    // Within a kind the order is that of adding, not of the alphabet: hero comes before Coin and
    // theme before Hero Theme.
    EXPECT_EQ(names(all), (QStringList{"hero.spr", "Coin", "hero.png", "sky", "level", "theme", "Hero Theme"}))
        << "sprites, images, tile maps, music; clashing base names keep their extensions";
    EXPECT_EQ(all.CountText, "7 assets");
    EXPECT_EQ(all.Entries[0].Kind, pntSprite);

    // The sprite hero loses its extension here, because the image of the same name is not in this
    // list.
    EXPECT_EQ(names(BuildPalette(*manager, pfSprites, "")), (QStringList{"hero", "Coin"}));
    EXPECT_EQ(names(BuildPalette(*manager, -4, "")).size(), 7) << "a negative filter reads as All";

    // The text is trimmed and matched without regard to capitals, so " ER " finds the two heroes
    // and Hero Theme.
    TPaletteList found = BuildPalette(*manager, pfAll, " ER ");
    EXPECT_EQ(names(found), (QStringList{"hero.spr", "hero.png", "Hero Theme"}));
    EXPECT_EQ(found.CountText, "3 of 7");
    // The total counts what the kind filter lets through, here the two music files and not the
    // seven assets.
    EXPECT_EQ(BuildPalette(*manager, pfMusic, "er").CountText, "1 of 2");
}

TEST(ScenePaletteLayout, ColumnsFirstAndTheHitTest) {
    // Tiles are 72 x 84 with gaps and a margin of 6, so they repeat every 78 across and 90 down. A
    // height of 200 holds two rows, five entries then need three columns, and the width is 6 + 3 *
    // 78 = 240.
    const TPaletteLayout l = LayoutPalette(5, 200);
    EXPECT_EQ(l.Rows, 2);
    EXPECT_EQ(l.Columns, 3);
    EXPECT_EQ(l.Width, 240);
    const TPaletteCell c2 = CellRect(l, 2);
    EXPECT_EQ(c2.Left, 84) << "entry 2 is the first tile of the second column";
    EXPECT_EQ(c2.Top, 6);
    EXPECT_EQ(c2.Right, 156);
    EXPECT_EQ(c2.Bottom, 90);

    struct Case {
        int x, y, index;
    } cases[] = {{5, 50, -1}, {50, 5, -1}, {6, 6, 0}, {83, 10, 0}, {84, 10, 2}, {10, 96, 1},
                 {10, 186, -1}, {239, 10, 4}, {239, 100, -1}, {400, 10, -1}};
    // A gap belongs to the tile before it, so x 83 is still entry 0 and 84 is entry 2. Points in
    // the outer margin, below the second row (y 186) and past the last entry give -1: (239, 100)
    // would be entry 5 of 5.
    for (const Case& c : cases) EXPECT_EQ(PaletteIndexAt(l, 5, c.x, c.y), c.index) << c.x << "," << c.y;

    // A height too small for a tile still gives one row, and an empty list is as wide as the
    // margin alone.
    EXPECT_EQ(LayoutPalette(0, 10).Rows, 1);
    EXPECT_EQ(LayoutPalette(0, 10).Width, 6);

    EXPECT_TRUE(CanDrag(pntSprite));
    EXPECT_TRUE(CanDrag(pntTilemap));
    EXPECT_FALSE(CanDrag(pntMusic)) << "music never drags";
    EXPECT_EQ(KindHint(pntImage), "  ->  Place tool, or drag it onto the room.");
    EXPECT_EQ(KindHint(pntTilemap), "  ->  double click to assign it to the active tile layer.");
    EXPECT_EQ(KindHint(pntMusic), "  ->  double click to make it the room music.");

    // Folding a strip dragged below twice the header unfolds it to 150.
    int remembered = 0;
    // The four calls share the remembered height, so their order matters. 40 is less than 2 * 26 =
    // 52 and is not worth returning to, hence 150. 200 is kept and comes back.
    EXPECT_EQ(FoldedHeight(40, 26, remembered), 26);
    EXPECT_EQ(FoldedHeight(26, 26, remembered), 150);
    EXPECT_EQ(FoldedHeight(200, 26, remembered), 26);
    EXPECT_EQ(FoldedHeight(26, 26, remembered), 200);
}

TEST(SceneRoomPanel, NumberTextsWhateverTheLocale) {
    const QLocale before;
    // German writes a decimal comma, so a text made or read through the default locale would fail
    // here. The default belongs to the whole process and is put back after the loop.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(uSceneFields::FloatText(0.1), "0.1");
    EXPECT_EQ(uSceneFields::FloatText(1234567.8), "1234568");
    EXPECT_EQ(uSceneFields::FloatText(500), "500");
    struct Case {
        const char* text;
        double want;
    } cases[] = {{" 2,5 ", 2.5}, {"-0.25", -0.25}, {"1e3", 1000}, {"abc", 7}, {"", 7}, {"inf", 7}, {"nan", 7},
                 {"1,2,3", 7}};
    // 7 is the fallback and marks the refused texts. One comma is read as the decimal point, but
    // "1,2,3" is no number.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(uSceneFields::ParseFloatOr(c.text, 7), c.want) << c.text;
    QLocale::setDefault(before);

    EXPECT_EQ(uSceneFields::SmoothPercent(1.7), 100);
    EXPECT_EQ(uSceneFields::SmoothPercent(-0.2), 0);
    // 12.5 percent is shown as 12, not 13.
    EXPECT_EQ(uSceneFields::SmoothPercent(0.125), 12);
}

TEST_F(ScenePalette, CombosGoStaleWhenTheProjectChanges) {
    TProjectNode* a = add("Music", "theme.kms");
    TProjectNode* b = add("Music", "theme.kms");  // two files of one name in the list
    QList<TProjectNode*> nodes;
    CollectProjectNodesOfKind(*manager, pntMusic, nodes);
    ASSERT_EQ(nodes.size(), 2);
    const QList<std::int32_t> ids{-1, a->ID, b->ID};
    const QStringList texts{"(no music)", "theme.kms", "theme.kms"};
    EXPECT_FALSE(uSceneFields::ComboNodesStale(ids, texts, nodes));
    // Both files have the same text, so only the ids can tell that the two have changed places.
    EXPECT_TRUE(uSceneFields::ComboNodesStale({-1, b->ID, a->ID}, texts, nodes));
    EXPECT_TRUE(uSceneFields::ComboNodesStale(ids, {"(no music)", "theme.kms", "other.kms"}, nodes));
    EXPECT_TRUE(uSceneFields::ComboNodesStale({-1, a->ID}, {"(no music)", "theme.kms"}, nodes));
}

TEST(SceneVariables, StartValuesNamesAndTypes) {
    TSceneVariables vars;
    const auto var = [&vars](const char* name, std::int32_t type, const char* value) {
        auto v = std::make_unique<TSceneVariable>();
        v->name = name, v->type = type, v->value = value;
        vars.push_back(std::move(v));
    };
    var("speed", 0, "3");
    var("ratio", 1, "0.5");
    var("on", 2, "false");
    var("title", 3, "hi");
    // Cells go with the variables by position. Speed, on and title change, which makes three; " x
    // " is no float and the fifth cell has no variable.
    uSceneVarChecks::TVarValueCheck check =
        uSceneVarChecks::CheckVarValues({"4", " x ", "true", "anything", "extra row"}, vars);
    EXPECT_EQ(check.ValidChanges, 3);
    EXPECT_EQ(check.Message, "Variable \"ratio\" cannot start at \"x\", which is not a number: write a value of its "
                             "type (float), or change the type.");
    EXPECT_EQ(check.Shown[1], "0.5") << "the wrong cell goes back to the stored value";
    // "2.5" is refused for speed, whose type takes whole numbers, and "maybe" for on. Title is
    // unchanged, so ratio is the one valid change.
    check = uSceneVarChecks::CheckVarValues({"2.5", "1", "maybe", "hi"}, vars);
    EXPECT_EQ(check.ValidChanges, 1);
    EXPECT_TRUE(check.Message.contains("\"on\" cannot start at \"maybe\", which is not true or false"))
        << check.Message.toStdString() << ": the last wrong row is named";
    EXPECT_EQ(uSceneVarChecks::CheckVarValues({"3", "0.5", "false", "hi"}, vars).ValidChanges, 0);

    // Fewer cells than variables: those without a cell keep their value.
    uSceneVarChecks::CommitVarValues({"9", "1.5"}, vars);
    EXPECT_EQ(vars[0]->value, "9");
    EXPECT_EQ(vars[1]->value, "1.5");
    EXPECT_EQ(vars[2]->value, "false");

    // Retyping keeps a value that fits, else takes the type's default.
    uSceneVarChecks::ChangeVarType(*vars[1], 2);
    // "1.5" is neither true nor false, so the default of the new type replaces it.
    EXPECT_EQ(vars[1]->value, "false");
    uSceneVarChecks::ChangeVarType(*vars[0], 1);
    EXPECT_EQ(vars[0]->value, "9");
    uSceneVarChecks::ChangeVarType(*vars[0], 3);
    EXPECT_EQ(vars[0]->value, "9");
    EXPECT_EQ(uSceneVarChecks::DefaultValueText(3), "");
    EXPECT_EQ(uSceneVarChecks::DefaultValueText(0), "0");

    EXPECT_EQ(uSceneVarChecks::CheckNewVarName("jump", true), "There is already a variable called \"jump\".");
    EXPECT_EQ(uSceneVarChecks::CheckNewVarName("jump", false), "");
    // An empty name and one that starts with a digit are refused even when no other variable has
    // it.
    EXPECT_FALSE(uSceneVarChecks::CheckNewVarName("", false).isEmpty());
    EXPECT_FALSE(uSceneVarChecks::CheckNewVarName("2fast", false).isEmpty());
}

// Both enter keys share one name. A key that has no name here, such as F5 or 0, gives an empty
// text.
TEST(SceneControlsDialog, KeyNames) {
    struct Case {
        int key;
        const char* name;
    } cases[] = {{Qt::Key_Tab, "TAB"},     {Qt::Key_Return, "ENTER"}, {Qt::Key_Enter, "ENTER"},
                 {Qt::Key_Shift, "SHIFT"}, {Qt::Key_Control, "CTRL"}, {Qt::Key_Alt, "ALT"},
                 {Qt::Key_Escape, "ESC"},  {Qt::Key_Space, "SPACE"},  {Qt::Key_Left, "LEFT"},
                 {Qt::Key_Up, "UP"},       {Qt::Key_Right, "RIGHT"},  {Qt::Key_Down, "DOWN"},
                 {Qt::Key_0, "0"},         {Qt::Key_9, "9"},          {Qt::Key_A, "A"},
                 {Qt::Key_Z, "Z"},         {Qt::Key_F5, ""},          {Qt::Key_Backspace, ""},
                 {Qt::Key_Semicolon, ""},  {Qt::Key_Meta, ""},        {0, ""}};
    for (const Case& c : cases) EXPECT_EQ(uSceneKeys::KeyName(c.key), c.name) << c.key;
}
