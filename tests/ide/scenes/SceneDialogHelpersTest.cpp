// The dialogs' shared pieces: button colours, settings texts, pick lists,
// the value grid, the behaviours offered and the picker's filter.
#include "scenes/editor/uSceneDialogHelpers.h"

#include <gtest/gtest.h>

using namespace SceneDialogHelpers;

namespace {
// Turns a colour into text, so that a failed comparison shows its numbers.
QString rgb(const QColor& c) { return QString("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Makes the layer on first use and adds to the last one. The returned pointer survives later
// additions, because the vector holds unique_ptrs and the element itself doesn't move.
TSceneElement* addObject(TSceneDocument& doc, std::int32_t kind, const QString& name, const QString& tag = {}) {
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->kind = kind;
    e->name = name;
    e->tag = tag;
    if (doc.layers.empty()) doc.AddLayer("Things", lkEntities);
    doc.layers.back()->elements.push_back(std::move(e));
    return doc.layers.back()->elements.back().get();
}
}  // namespace

TEST(SceneDialogHelpers, ButtonColours) {
    // A background that isn't colourful gets one fixed hover and pressed pair; a colourful one
    // gets shades of itself.
    struct Case { QColor background; bool colourful; QString hover, pressed; };
    // Colourful means that the highest and lowest channels are at least 40 apart, which the 139
    // and 140 rows test from both sides. Hover mixes in 14 percent and pressed 28: the bright 75
    // goes to 75 * 0.86 = 65 and 75 * 0.72 = 54, while the dark 40 rises to 40 + 215 * 0.14 = 70
    // on hover and drops to 40 * 0.72 = 29 when pressed.
    const Case cases[] = {
        {QColor(60, 64, 72), false, "104,113,134", "26,99,166"},
        {QColor(40, 90, 160), true, "70,113,173", "29,65,115"},      // dark blue: lighter hover, darker press
        {QColor(75, 145, 215), true, "65,125,185", "54,104,155"},    // bright: both darker
        {QColor(200, 200, 240), true, "172,172,206", "144,144,173"},  // bright: both darker
        {QColor(100, 100, 139), false, "104,113,134", "26,99,166"},   // 39 apart
        {QColor(100, 100, 140), true, "122,122,156", "72,72,101"},
        {QColor(26, 99, 166), true, "58,121,178", "19,71,120"},     // the current tool's blue
        {QColor(58, 64, 78), false, "104,113,134", "26,99,166"},     // the other tools' grey
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsColourful(c.background), c.colourful) << rgb(c.background).toStdString();
        EXPECT_EQ(rgb(HoverColour(c.background)), c.hover) << rgb(c.background).toStdString();
        EXPECT_EQ(rgb(PressedColour(c.background)), c.pressed) << rgb(c.background).toStdString();
    }
    // The same arguments lighten black and darken white, so the direction depends on the colour.
    // Both land on 127.5, which rounds to 128.
    EXPECT_EQ(rgb(MixColour(QColor(0, 0, 0), 50, false)), "128,128,128");
    EXPECT_EQ(rgb(MixColour(QColor(255, 255, 255), 50, false)), "128,128,128");
}

TEST(SceneDialogHelpers, SettingsTextSkipsHiddenFields) {
    TSceneFieldDefs fields{SceneField("speed", "Speed", sfkNumber, sfeNumber, "40"),
                           SceneField("name", "Name", sfkText, sfeString, "")};
    // A field without a default shows its label alone, with no blanks after it. When every field
    // is hidden, the heading goes as well.
    EXPECT_EQ(SettingsText(fields), "SETTINGS\r\nSpeed   40\r\nName");
    for (auto& f : fields) f.Hidden = true;
    EXPECT_EQ(SettingsText(fields), "");
    EXPECT_EQ(SettingsText({}), "");
}

// The objects are added out of order and share a tag, so the lists show that names are sorted and
// that a tag used twice appears once.
TEST(SceneDialogHelpers, FillValueChoicesForEveryKind) {
    TSceneDocument doc;
    doc.name = "Level1";
    addObject(doc, ekSprite, "player", "hero");
    addObject(doc, ekShape, "zoneB", "gold");
    addObject(doc, ekMarker, "zoneA", "gold");
    doc.AddVariable("score");
    doc.AddPrefab("Coin");
    TSceneGame game;
    game.ResetControls();
    QStringList controls;
    game.ControlNames(controls);
    // Without this, the control case could compare one empty list with another and prove nothing.
    ASSERT_FALSE(controls.isEmpty());
    TSceneChoiceSources sources;
    sources.Game = &game;
    sources.MusicNames = {"theme"};
    // "LEVEL1" is this document's own name in other capitals. It is left out of the list, and
    // "(this room)" stands in its place.
    sources.RoomNames = {"LEVEL1", "Level2"};
    QStringList behaviours;
    // The expected list holds captions, and leaves out definitions without a ListName.
    for (const auto& def : uSceneComponents::BehaviourDefs())
        if (!def.ListName.isEmpty()) behaviours << def.Caption;
    QStringList gameVars;
    // The game's variables carry the "game." prefix and come before the room's own, so equal names
    // stay apart.
    for (const auto& v : game.variables) gameVars << "game." + v->name;
    struct Case { std::int32_t kind; QString choices; QStringList want; };
    const Case cases[] = {
        {sfkInteger, "", {}},
        {sfkNumber, "", {}},
        {sfkText, "", {}},
        {sfkBoolean, "", {"true", "false"}},
        {sfkChoice, "left|right|", {"left", "right"}},
        {sfkObject, "", {"player", "zoneA", "zoneB"}},
        {sfkTag, "", {"gold", "hero"}},
        {sfkZone, "", {"zoneA", "zoneB"}},
        {sfkVariable, "", gameVars + QStringList{"score"}},
        {sfkTemplate, "", {"Coin"}},
        {sfkControl, "", controls},
        {sfkBehaviour, "", behaviours},
        {sfkMusic, "", {"theme"}},
        {sfkRoom, "", {"(this room)", "Level2"}},
    };
    for (const Case& c : cases) {
        TSceneFieldDef field = SceneField("k", "K", c.kind, sfeString, "", 0, 0, c.choices);
        // The old entry has to be gone after each call, also for kinds that offer no choices and
        // when there is no document.
        QStringList list{"stale"};
        FillValueChoices(&doc, field, list, sources);
        EXPECT_EQ(list, c.want) << c.kind;
        FillValueChoices(nullptr, field, list, sources);
        EXPECT_TRUE(list.isEmpty()) << "no document, no list: " << c.kind;
    }
}

TEST(SceneDialogHelpers, ValueGridRowsAndReadingBack) {
    TSceneFieldDefs fields{SceneField("speed", "Speed", sfkNumber, sfeNumber, "40"),
                           SceneField("secret", "Secret", sfkText, sfeString, "x"),
                           SceneField("on", "On", sfkBoolean, sfeBoolean, "true")};
    // A hidden field takes no row, so rows and fields don't share an index: row 1 is field 2.
    fields[1].Hidden = true;
    TSceneDocument doc;
    TSceneValues values;
    values.Add("SPEED", "60");
    const TSceneValueRows rows = FillValueGrid(&doc, fields, &values, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (TSceneValueRow{"Speed", "60", {}}));
    EXPECT_EQ(rows[1], (TSceneValueRow{"On", "true", {"true", "false"}}));
    EXPECT_EQ(FillValueGrid(&doc, fields, nullptr, {})[0].Value, "40");

    // "on" isn't stored, so its row is compared with the default "true". As they are equal, the
    // default isn't written into the values.
    EXPECT_FALSE(ReadValueGrid({"60", "true"}, fields, &values)) << "nothing differs";
    EXPECT_EQ(values.Count(), 1);
    // "True" differs from "true" here and is stored as typed.
    EXPECT_TRUE(ReadValueGrid({"60", "True"}, fields, &values)) << "compared with case";
    EXPECT_EQ(uSceneTypes::ListValue(&values, "on", ""), "True");
    // With one row the read stops after speed. The number is kept as the user wrote it and not
    // turned into 1000.
    EXPECT_TRUE(ReadValueGrid({"1e3"}, fields, &values)) << "fewer rows stop the read";
    EXPECT_EQ(uSceneTypes::ListValue(&values, "speed", ""), "1e3");
    EXPECT_EQ(values.IndexOfName("secret"), -1);
    EXPECT_FALSE(ReadValueGrid({"5"}, fields, nullptr));
}

TEST(ScenePicker, BehavioursOfferedAndTheirWarnings) {
    TSceneDocument room;
    TSceneElement* shape = addObject(room, ekShape, "box");
    TSceneElement* sprite = addObject(room, ekSprite, "hero");
    TPickItems items;
    // A shape is offered no behaviour marked SpritesOnly. The room's physics is still off, so
    // those that need it are offered with a warning instead of being left out.
    BehaviourPickerItems(&room, shape, items);
    for (const TPickItem& item : items) {
        TSceneComponentDef def;
        ASSERT_TRUE(uSceneComponents::FindBehaviourDef(item.id, def));
        EXPECT_FALSE(def.SpritesOnly) << item.id.toStdString();
        EXPECT_EQ(item.settings, SettingsText(def.Fields));
        EXPECT_EQ(item.category, def.Category == sccMovement   ? "MOVEMENT"
                                 : def.Category == sccGameplay ? "GAMEPLAY"
                                                               : "SPAWN");
        if (def.NeedsPhysics)
            EXPECT_EQ(item.warning,
                      "This behaviour needs physics, and this room has it off: it would not be generated.");
        else
            EXPECT_EQ(item.warning, "");
    }
    // A behaviour that the object already has isn't offered again.
    sprite->AddComponent("patrol");
    BehaviourPickerItems(&room, sprite, items);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const TPickItem& i) { return i.id == "patrol"; }), 0);
    room.physicsEnabled = true;
    // With the room's physics on, the body type is the next thing that can hold a behaviour back,
    // and the text names the object's current one.
    sprite->bodyType = btStatic;
    BehaviourPickerItems(&room, sprite, items);
    const auto physics = std::find_if(items.begin(), items.end(), [](const TPickItem& i) { return !i.warning.isEmpty(); });
    // Must stop the test here, as the next line reads through the iterator.
    ASSERT_NE(physics, items.end());
    EXPECT_EQ(physics->warning, "This behaviour needs Body = Dynamic, and this object is Static: change it in "
                                "INSTANCE > Body or it will not move.");
    sprite->bodyType = btDynamic;
    BehaviourPickerItems(&room, sprite, items);
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const TPickItem& i) { return !i.warning.isEmpty(); }));
}

TEST(ScenePicker, FilterByLabelOrCategoryAndTheCountLine) {
    TPickItems items{{"a", "Move in a line", "MOVEMENT", "", "", ""},
                     {"b", "Removable", "GAMEPLAY", "", "", ""},
                     {"c", "Patrol", "MOVEMENT", "", "", ""},
                     {"d", "Spawner", "SPAWN", "", "", ""}};
    EXPECT_EQ(FilterPickItems(items, ""), (std::vector<int>{0, 1, 2, 3}));
    // The filter is trimmed, ignores case and looks anywhere in the label or the category: "mov"
    // is found inside "Removable", and Patrol comes in through MOVEMENT. The result holds indexes
    // into the full list, not the items themselves.
    EXPECT_EQ(FilterPickItems(items, " MOV "), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(FilterPickItems(items, "spawn"), (std::vector<int>{3}));
    EXPECT_TRUE(FilterPickItems(items, "zzz").empty());
    // Without a filter the line gives the total alone; with one it gives both counts, even when
    // nothing matches.
    EXPECT_EQ(PickCountText(4, 4, ""), "4 to choose from");
    EXPECT_EQ(PickCountText(3, 4, "mov"), "3 of 4");
    EXPECT_EQ(PickCountText(0, 4, "zzz"), "0 of 4");
}
