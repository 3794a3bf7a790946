// The room's settings and its layers through the scene tools on the real
// Scene Editor.
#include "McpSceneSupport.h"

namespace {

// Runs tables of scene_set_settings and layer calls against one open scene, checking how each
// reply starts and, for accepted calls, what the document holds. The four layers of SetUp are
// picked so that the rules have something to act on: a scene map, a second tile layer, and two
// layers of the same name, one of them decoration. In the tables each row starts from that scene
// again, as the layer counts in the replies show. Tests that call tool() directly keep their
// changes unless they undo them. Tools count layers from 1, while editorLayer and the layers list
// count from 0.
class McpSceneLayerTest : public McpSceneTableFixture {
protected:
    void SetUp() override {
        McpSceneTableFixture::SetUp();
        write("Music/song.kmu", "{}");
        manager->AddMusicFile(path("Music/song.kmu"), root("Music")->ID);
        TSceneDocument d;
        d.name = "Level1";
        // The camera's far edges equal the size of the room, so the bounds cover all of it. That
        // is the condition under which they follow a new size.
        d.worldWidth = 320, d.worldHeight = 240, d.maxX = 320, d.maxY = 240;
        d.AddLayer("Tiles", lkTiles)->isSceneMap = true;
        d.AddLayer("Back", lkTiles);
        TSceneLayer* objects = d.AddLayer("Objects", lkEntities);
        // The second "Objects" makes that name ambiguous, so a call that gives it must be told to
        // use a number.
        d.AddLayer("Objects", lkEntities)->isDecor = true;
        auto zone = std::make_unique<TSceneElement>();
        // The door is a marker and the hero a sprite, so camera_follow has one object to refuse
        // and one to accept.
        zone->id = 1, zone->kind = ekMarker, zone->name = "door";
        objects->elements.push_back(std::move(zone));
        auto hero = std::make_unique<TSceneElement>();
        hero->id = 2, hero->kind = ekSprite, hero->name = "hero";
        objects->elements.push_back(std::move(hero));
        // The ids 1 and 2 were given by hand, so the counter is moved past them; otherwise a new
        // object could get an id already in use.
        d.NextElementId = 3;
        d.editorLayer = 2;
        level = addScene("Level1.scn", d);
        // Opened here because the tests use doc() directly, some of them before their first tool
        // call.
        SceneEditorAi()->OpenScene(level);
    }
};

TEST_F(McpSceneLayerTest, SettingsTable) {
    // Only the width is given: the right bound goes from 320 to 640 with it and the bottom one
    // stays at 240.
    call("scene_set_settings", {{"width", 640}},
         "Changed the settings of Level1. They are now:\nRoom: 640 x 240 pixels.", [&] {
             EXPECT_EQ(std::make_tuple(doc()->maxX, doc()->maxY), std::make_tuple(640, 240));
         });
    {
        // The note about the bounds comes later in the reply, so this row searches the whole text
        // and has to undo its change itself.
        const McpJson r = tool("scene_set_settings", {{"scene", "Level1"}, {"height", 480}});
        EXPECT_TRUE(text(r).contains("\nThe bounds of the camera were the whole room and follow its new size.\n"));
        undo();
    }
    // The bounds are stored even though the same call turns them off.
    call("scene_set_settings", {{"camera_bounds", {0, 0, 300, 240}}, {"camera_bounds_on", false}},
         "Changed the settings of Level1.", [&] {
             EXPECT_FALSE(doc()->useBounds);
             EXPECT_EQ(doc()->maxX, 300);
         });
    // A list and a text with semicolons both end up in one stored form, "1, 3".
    call("scene_set_settings", {{"solid_values", {1, 3}}}, "Changed", [&] { EXPECT_EQ(doc()->solidValues, "1, 3"); });
    call("scene_set_settings", {{"solid_values", "1;3"}}, "Changed", [&] { EXPECT_EQ(doc()->solidValues, "1, 3"); });
    // The mode is read without regard to case and stored as a number, hero becomes its id 2, and
    // 50 percent is stored as 0.5.
    call("scene_set_settings", {{"camera_x", "WRAP"}, {"camera_follow", "hero"}, {"camera_smooth", 50}}, "Changed", [&] {
        EXPECT_EQ(std::make_tuple(doc()->modeX, doc()->followId, doc()->smooth), std::make_tuple(2, 2, 0.5));
    });
    // The color is stored with its bytes in reverse order: #102040 has red 10, green 20 and blue
    // 40, which gives 0x402010. The id of the music is handed out by the project, so the test only
    // asks that one was set.
    call("scene_set_settings", {{"music", "song"}, {"background", "#102040"}, {"physics", true}}, "Changed", [&] {
        EXPECT_GE(doc()->musicNodeID, 0);
        EXPECT_EQ(doc()->backgroundColor, 0x402010);
    });
    // Line breaks in code are stored as CR LF, whatever the caller sent.
    call("scene_set_settings", {{"creation_code", "println(\"room ready\");\n"}},
         "Changed the settings of Level1.", [&] { EXPECT_EQ(doc()->creationCode, "println(\"room ready\");\r\n"); });
    // The width is valid, but one unknown name refuses the whole call.
    call("scene_set_settings", {{"speed", 3}, {"width", 640}},
         "\"speed\" is not a setting of a scene. The settings are: width, height, screen_width, screen_height, "
         "background, music, collision_map, solid_values, platform_values, collision_from_tiles, camera_follow, "
         "camera_smooth, camera_x, camera_y, camera_bounds, camera_bounds_on, physics, gravity, step_rate and "
         "creation_code.");
    // One below the minimum, not whole, too large for an int, and a text instead of a number: all
    // four must give the same reply.
    for (const McpJson& width : {McpJson(15), McpJson(320.5), McpJson(1e20), McpJson("640")})
        call("scene_set_settings", {{"width", width}}, "width must be a whole number between 16 and 65535.");
    call("scene_set_settings", {{"music", 3}}, "music must be the name of a music of the project, or \"\" for none.");
    call("scene_set_settings", {{"solid_values", {1, 2.5}}}, "solid_values must be a list of whole numbers, like [1, 3].");
    call("scene_set_settings", {{"solid_values", {1, 1e20}}}, "solid_values must be a list of whole numbers, like [1, 3].");
    // For a text the reply can name the part that is wrong; the lists above get the general
    // message.
    call("scene_set_settings", {{"solid_values", "1, x"}},
         "solid_values must be a list of whole numbers: \"x\" is not one.");
    // Left equals right and top equals bottom, so the area is empty and refused.
    call("scene_set_settings", {{"camera_bounds", {0, 0, 0, 0}}},
         "camera_bounds is [left, top, right, bottom]: right must be more than left and bottom more than top.");
    call("scene_set_settings", {{"camera_follow", "door"}},
         "The camera can only follow a sprite with a name that is not in a decoration layer: door is not one.");
    call("scene_set_settings", {{"physics", "yes"}}, "physics must be true or false.");
    call("scene_set_settings", McpJson::object(),
         "Nothing to change: give at least one setting (width, height, background, music, camera_follow, physics, "
         "gravity, creation_code...).");
}

TEST_F(McpSceneLayerTest, LayersTable) {
    // The new layer goes in front, gets a name made from its kind and number, and becomes the
    // active one: index 4 is layer 5.
    call("scene_add_layer", {{"kind", "tiles"}}, "Added to Level1, as layer 5 of 5 (1 is the one at the back; a new "
                                                 "layer goes in front unless you give position):\n  5. \"Tiles 5\"",
         [&] { EXPECT_EQ(doc()->editorLayer, 4); });
    // The total is 5 again and not 6, since the layer added by the row before is gone.
    call("scene_add_layer", {{"kind", "objects"}, {"position", 1}, {"name", "Front"}},
         "Added to Level1, as layer 1 of 5", [&] { EXPECT_EQ(doc()->layers[0]->name, "Front"); });
    call("scene_add_layer", {{"kind", "water"}}, "kind must be \"tiles\", \"objects\" or \"image\".");
    // A layer number may be written with "#", and 0.333 is rounded to two decimals.
    call("scene_set_layer", {{"layer", "#2"}, {"parallax_x", 0.333}}, "Changed in Level1. The layer is now:\n  2. "
                                                                      "\"Back\"",
         [&] { EXPECT_EQ(doc()->layers[1]->parallaxX, 0.33); });
    // A scene has one map, so giving the role to layer 2 must take it from layer 1 in the same
    // call.
    call("scene_set_layer", {{"layer", 2}, {"scene_map", true}}, "Changed", [&] {
        EXPECT_TRUE(doc()->layers[1]->isSceneMap);
        EXPECT_FALSE(doc()->layers[0]->isSceneMap);
    });
    call("scene_set_layer", {{"layer", 1}, {"parallax_x", 0.5}},
         "parallax_x is only for a tile or image layer that is not the map of the scene, or for a decoration layer: "
         "the game draws the map of the scene and the objects with the camera as it is.");
    call("scene_set_layer", {{"layer", "objects"}, {"name", "x"}},
         "2 layers are called \"objects\": give its number instead, as get_resource of the scene lists it.");
    call("scene_set_layer", {{"layer", 9}, {"name", "x"}}, "The scene has 4 layers: there is no layer 9.");
    // Too large for a layer number, so it is repeated as given instead of being cut down to some
    // valid one.
    call("scene_set_layer", {{"layer", 1e20}, {"name", "x"}}, "The scene has 4 layers: there is no layer 1e+20.");
    call("scene_set_layer", {{"layer", "Sky"}, {"name", "x"}}, "The scene has no layer called \"Sky\".");
    call("scene_set_layer", {{"layer", 1}, {"kind", "tiles"}}, "The kind of a layer cannot be changed: add another "
                                                               "layer.");
    // Accepting false would leave the scene with no map, so the role can only be handed to another
    // layer.
    call("scene_set_layer", {{"layer", 1}, {"scene_map", false}},
         "scene_map can only be true: a scene has one map of the scene, so give scene_map to the tile layer that "
         "takes its place.");
    call("scene_set_layer", {{"layer", 1}, {"opacity", 3}},
         "\"opacity\" is not a field of a layer. The fields are: name, tilemap, image, decor, scene_map, offset_x, "
         "offset_y, parallax_x, parallax_y, scroll_x, scroll_y, wrap_x, wrap_y and position.");
    call("scene_set_layer", {{"layer", 3}, {"offset_x", 4}}, "offset_x is only for a tile, image or decoration layer.");
    call("scene_set_layer", {{"layer", 1}, {"offset_x", 1e20}}, "offset_x must be a whole number between -65535 and "
                                                               "65535.");
    call("scene_set_layer", {{"layer", 1}}, "Nothing to change: give at least one field (name, tilemap, image, "
                                            "offset_x, parallax_x, position...).");
    // The highest position is the present number of layers, 4, because moving a layer adds none.
    call("scene_set_layer", {{"layer", 1}, {"position", 1e20}},
         "position must be between 1 and 4: the number the layer takes, 1 being the one at the back.");
    // Door and hero are the two objects. The refusal keeps them from being lost along with the
    // layer unless the caller asks for it.
    call("scene_remove_layer", {{"layer", 3}}, "The layer \"Objects\" has 2 objects, which would go with it. Give "
                                               "\"with_objects\": true to remove it with them, or remove them first.");
    doc()->editorLayer = 3;  // the decoration layer: it stays the active one
    // Removing index 2 moves the decoration layer from index 3 to 2, and editorLayer must move
    // with it to keep pointing at that layer.
    call("scene_remove_layer", {{"layer", 3}, {"with_objects", true}},
         "Removed the layer \"Objects\" (it was layer 3) from Level1, with its 2 objects.\n", [&] {
             EXPECT_EQ(doc()->layers.size(), 3u);
             EXPECT_EQ(doc()->editorLayer, 2);
         });
    // Back is empty and needs no with_objects. It also lies below the active layer, so the index
    // goes from 3 to 2 again.
    call("scene_remove_layer", {{"layer", 2}}, "Removed the layer \"Back\" (it was layer 2) from Level1.\n", [&] {
        EXPECT_EQ(doc()->editorLayer, 2);
    });
}

TEST_F(McpSceneLayerTest, TheOnlyLayerStays) {
    TSceneDocument d;
    d.name = "One";
    // The layer is left empty so that the refusal comes from its being the last one and not from
    // objects inside it.
    d.AddLayer("Objects", lkEntities);
    TProjectNode* one = addScene("One.scn", d);
    const McpJson r = tool("scene_remove_layer", {{"scene", "One"}, {"layer", 1}});
    EXPECT_EQ(text(r), "A scene needs at least one layer.");
    EXPECT_EQ(open(one)->layers.size(), 1u);
}

TEST_F(McpSceneLayerTest, RemovingTheActiveLayerActivatesTheOneInItsPlace) {
    // With Back active and removed, the first "Objects" layer slides into index 1, so the index
    // stays while the layer behind it changes.
    doc()->editorLayer = 1;
    ASSERT_FALSE(isError(tool("scene_remove_layer", {{"scene", "Level1"}, {"layer", "Back"}})));
    EXPECT_EQ(doc()->editorLayer, 1);
    EXPECT_EQ(doc()->layers[1]->name, "Objects");
    // The first removal is not undone, so three layers are left and index 2 is the last. Nothing
    // can take its place, and the active index drops to 1.
    doc()->editorLayer = 2;
    ASSERT_FALSE(isError(tool("scene_remove_layer", {{"scene", "Level1"}, {"layer", 3}})));
    EXPECT_EQ(doc()->editorLayer, 1);  // the last layer
}

}  // namespace
