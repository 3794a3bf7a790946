// Placing, changing and removing objects through the scene tools on the real
// Scene Editor: every row is one call with its reply, then the document it
// leaves (and one Undo giving back the one before), or a refusal that leaves
// the document, its flags, the undo list and the file as they were.
#include "McpSceneSupport.h"

#include "ai/uMcpResourcesSceneEdit.h"
#include "scenes/widgets/uFormSceneCode.h"

#include <QImage>

namespace {

// Builds the scene that the rows start from: layers Tiles (0), Objects (1) and Decor (2), with
// hero #1, wall #2 and bat #3 in Objects. call() undoes an accepted edit before the next row runs,
// which is why row after row expects the new object to be #4. A change to the ids, names or layer
// order here alters the expected replies below.
class McpSceneObjectToolTest : public McpSceneTableFixture {
protected:
    void SetUp() override {
        // Runs first because it creates the project and starts the Scene Editor; manager, root()
        // and SceneEditorAi() are used right after it.
        McpSceneTableFixture::SetUp();
        // A sprite of three 16 x 16 frames cut from one sheet.
        QImage sheet(48, 16, QImage::Format_RGB32);
        // A QImage made from a size has uninitialised pixels, so it is filled before it is saved.
        sheet.fill(Qt::green);
        sheet.save(path("Images/sheet.png"), "PNG");
        TProjectNode* image = manager->AddImageFile(path("Images/sheet.png"), root("Images")->ID);
        // The sprite refers to the sheet by node ID, so the image has to be in the project
        // already. The regions start at x 0, 16 and 32 and fill the 48 pixels, which gives the
        // frames 0 to 2 that the frame rows count on.
        hero = manager->AddSpriteFile(
            write("Sprites/Hero.spr", QString(R"({"imageNodeID": %1, "regions": [{"x": 0, "y": 0, "width": 16,
                "height": 16}, {"x": 16, "y": 0, "width": 16, "height": 16}, {"x": 32, "y": 0, "width": 16,
                "height": 16}]})").arg(image->ID).toUtf8()),
            root("Sprites")->ID);
        TSceneDocument doc;
        doc.name = "Level1";
        doc.AddLayer("Tiles", lkTiles);
        TSceneLayer* objects = doc.AddLayer("Objects", lkEntities);
        // Decor is an object layer like Objects, told apart by the isDecor flag alone, so zones
        // can be placed in it.
        doc.AddLayer("Decor", lkEntities)->isDecor = true;
        add(*objects, 1, ekSprite, "hero")->resourceNodeID = hero->ID;
        add(*objects, 2, ekShape, "wall");
        TSceneElement* bat = add(*objects, 3, ekSprite, "bat");
        bat->resourceNodeID = hero->ID;
        // The one place in the scene that names hero by its name. Renaming hero has to rewrite it,
        // and removing hero has to report it as "1 places".
        bat->AddComponent("follow")->values.Add("target", "hero");
        // The camera refers to hero by id and not by name, so a rename does not touch it.
        doc.followId = 1;
        // The ids 1 to 3 were given by hand, so the counter has to be moved past them or a new
        // object could get an id already in use.
        doc.NextElementId = 4;
        // Index 1 is Objects, the layer a new object goes to when a call names none.
        doc.editorLayer = 1;
        // This local doc hides the method doc(). It is written to disk here, and the editor then
        // opens the scene from its node; the rows read the editor's document, not this one.
        level = addScene("Level1.scn", doc);
        SceneEditorAi()->OpenScene(level);
    }
    // Appends an object at 8 * id on both axes, so hero is at 8, 8 and bat at 24, 24. The layer
    // owns the object through a unique_ptr, so the returned pointer stays good when more objects
    // are appended.
    static TSceneElement* add(TSceneLayer& layer, int id, std::int32_t kind, const char* name) {
        auto e = std::make_unique<TSceneElement>();
        e->id = id;
        e->kind = kind;
        e->name = name;
        e->x = e->y = 8.0 * id;
        layer.elements.push_back(std::move(e));
        return layer.elements.back().get();
    }
    // Looks in the document open in the editor, layer by layer, and gives null if no name matches.
    // The match is exact in case, unlike the tools' own lookup. Ask again after an edit or an Undo
    // instead of keeping the pointer, as the object may have been replaced.
    TSceneElement* named(const QString& name) {
        for (const auto& l : doc()->layers)
            for (const auto& e : l->elements)
                if (e->name == name) return e.get();
        return nullptr;
    }
    TProjectNode* hero = nullptr;
};

// A row with a check is an accepted call and its reply is compared by its start. A row without one
// is a refusal, and its reply has to match to the last character.
TEST_F(McpSceneObjectToolTest, PlacingTable) {
    const McpJson route = McpJson::parse("[[32, 96], [160, 96], [160, 32]]");
    call("scene_add_object", {{"kind", "path"}, {"points", route}},
         "Placed in Level1, layer \"Objects\":\n  #4 route: path of 3 points at 32, 32, size 128 x 64\n", [&] {
             const TSceneElement* e = named("route");
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(std::tie(e->x, e->y, e->w, e->h), std::make_tuple(32.0, 32.0, 128, 64));
             ASSERT_EQ(e->points.size(), 3u);
             // The object sits at the top left corner of the points' bounding box and the points
             // are kept relative to it. With x from 32 to 160 and y from 32 to 96 the corner is
             // 32, 32, so 32, 96 becomes 0, 64 and 160, 32 becomes 128, 0.
             EXPECT_EQ(std::make_tuple(e->points[0].X, e->points[0].Y, e->points[2].X, e->points[2].Y),
                       std::make_tuple(0.0, 64.0, 128.0, 0.0));
         });
    call("scene_add_object", {{"kind", "path"}, {"points", route}, {"x", 5}},
         "Give points or x and y, not both: the points already are positions in the room. x and y alone move the "
         "whole path.");
    // Points may also be objects with x and y. The width is 30 - 10 = 20.
    call("scene_add_object", {{"kind", "path"}, {"points", McpJson::parse(R"([{"x": 10, "y": 20}, {"x": 30, "y": 20}])")}},
         "Placed in Level1", [&] { EXPECT_EQ(named("route")->w, 20); });
    // The text "4" is not converted to a number, and points are counted from 1 in the reply.
    call("scene_add_object", {{"kind", "path"}, {"points", McpJson::parse(R"([[1, 2], [3, "4"]])")}},
         "Point 2 of points is not [x, y] with two numbers.");
    // Numbers past the room's range are refused with the range, never saturated.
    call("scene_add_object", {{"kind", "rect"}, {"x", 1e308}, {"y", 0}},
         "x must be between -1000000 and 1000000: a position in pixels of the room.");
    // Within points, a number past the range gets the same reply as a value that is no number.
    call("scene_add_object", {{"kind", "path"}, {"points", McpJson::parse("[[0, 0], [0, -1e300]]")}},
         "Point 2 of points is not [x, y] with two numbers.");
    call("scene_add_object", {{"kind", "path"}}, "A path needs points: a list like [[32, 96], [160, 96], [160, 32]], "
                                                 "in pixels of the room.");
    call("scene_add_object", {{"kind", "rect"}, {"x", 40}, {"y", 50}, {"filled", true}, {"color", "#FF0000"}},
         "Placed in Level1, layer \"Objects\":\n  #4 shape: rect at 40, 50, size 16 x 16\n", [&] {
             // No w or h was given, so the size is 16 x 16, and the collider has to take the same
             // width.
             EXPECT_EQ(named("shape")->colliderW, 16);
             // The stored colour has red in the low byte, the reverse of the #RRGGBB text.
             EXPECT_EQ(named("shape")->shapeColor, 0x0000FF);
         });
    // The layer is found whatever the case of its name, the fraction of w is dropped (40.5 gives
    // 40) and the missing h becomes 16.
    call("scene_add_object", {{"kind", "zone"}, {"x", 0}, {"y", 0}, {"layer", "decor"}, {"w", 40.5}},
         "Placed in Level1, layer \"Decor\":\n  #4 zone: zone at 0, 0, size 40 x 16", [&] {
             EXPECT_EQ(doc()->editorLayer, 2);  // the target layer became the active one
         });
    // Names its layer because the row before made Decor active and Undo does not switch back. The
    // name made from Hero.spr is already taken by hero, so it becomes hero2. The position keeps
    // its fraction, and "Dynamic" is accepted in any case and written back in lower case.
    call("scene_add_object", {{"resource", "Hero"}, {"layer", "Objects"}, {"x", 10.5}, {"y", 20}, {"frame", 2}, {"body", "Dynamic"},
                              {"mass", 2}},
         "Placed in Level1, layer \"Objects\":\n  #4 hero2: sprite Sprites/Hero.spr at 10.5, 20, body dynamic\n      behaviours: follow(target=hero)\n", [&] {
             const TSceneElement* e = named("hero2");
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(std::tie(e->frame, e->mass, e->w), std::make_tuple(2, 2.0, 16));
         });
    // Refusals before the scene is touched and inside the edit.
    call("scene_add_object", {{"x", 1}, {"y", 1}}, "Give resource (a sprite or an image of the project) or kind "
                                                   "(\"zone\", \"path\", \"rect\", \"ellipse\" or \"line\").");
    call("scene_add_object", {{"kind", "rect"}, {"resource", "Hero"}}, "Give resource or kind, not both.");
    call("scene_add_object", {{"kind", "circle"}}, "kind must be \"zone\", \"path\", \"rect\", \"ellipse\" or \"line\".");
    call("scene_add_object", {{"kind", "rect"}, {"x", "1"}, {"y", 1}}, "x is missing or is not a number.");
    call("scene_add_object", {{"kind", "rect"}, {"x", 1}, {"y", 1}, {"points", route}}, "points is only for kind \"path\".");
    call("scene_add_object", {{"kind", "rect"}, {"x", 1}, {"y", 1}, {"layer", "Tiles"}},
         "The layer \"Tiles\" is not an object layer.");
    call("scene_add_object", {{"kind", "rect"}, {"x", 1}, {"y", 1}, {"layer", "Nope"}},
         "The scene has no layer called \"Nope\".");
    // Frames count from 0, so 3 is the first number past a sprite of three frames.
    call("scene_add_object", {{"resource", "Hero"}, {"x", 1}, {"y", 1}, {"frame", 3}},
         "frame must be between 0 and 2: the sprite has 3 frames.");
    // 1e20 fits no integer type, and converting it before the range check would be undefined
    // behaviour in C++.
    call("scene_add_object", {{"resource", "Hero"}, {"x", 1}, {"y", 1}, {"frame", 1e20}},
         "frame must be between 0 and 2: the sprite has 3 frames.");
    call("scene_add_object", {{"kind", "rect"}, {"x", 1}, {"y", 1}, {"w", 1e20}}, "w must be between 1 and 65535.");
    // 0.4 is above zero but below one pixel. The lower limit has a reply of its own, different
    // from the one for a size that is too big.
    call("scene_add_object", {{"kind", "rect"}, {"x", 1}, {"y", 1}, {"h", 0.4}}, "h must be 1 or more.");
    // The refusal already uses the name hero2, which the new object would have had; call() then
    // checks that no trace of it stays in the scene.
    call("scene_add_object", {{"resource", "Hero"}, {"layer", "Objects"}, {"x", 1}, {"y", 1}, {"mass", 2}},
         "mass only counts in a dynamic body, and the body of hero2 is visual: give \"body\": \"dynamic\" too, or "
         "leave mass out.");
    call("scene_add_object", {{"kind", "zone"}, {"x", 1}, {"y", 1}, {"layer", "Decor"}, {"code", "x = 1"}},
         "Only a sprite or an image that is not in a decoration layer can have code of its own. zone cannot.");
}

TEST_F(McpSceneObjectToolTest, SettingTable) {
    // Changing just the case of its own name is no clash with itself, and bat's target has to
    // follow the new spelling.
    call("scene_set_object", {{"object", "hero"}, {"name", "Hero"}}, "Changed in Level1. The object is now:\n  #1 Hero:",
         [&] {
             EXPECT_EQ(named("bat")->components[0]->values.Items[0].Value, "Hero");
         });
    // Even an empty lambda counts as a check and marks the row as accepted; leaving it out would
    // make call() expect a refusal.
    call("scene_set_object", {{"object", "hero"}, {"name", "Hero"}}, "Changed in Level1.", [] {});
    {
        // Made without call(), which compares the start of a reply, because the sentence wanted
        // here comes later in the text. The Undo is therefore done by hand, or the next rows would
        // find player instead of hero.
        const McpJson r = tool("scene_set_object", {{"scene", "Level1"}, {"object", "hero"}, {"name", "player"}});
        EXPECT_TRUE(text(r).contains("1 places that named \"hero\" (behaviours, rules or states) now name "
                                     "\"player\".\n"))
            << text(r).toStdString();
        undo();
    }
    call("scene_set_object", {{"object", "wall"}, {"name", "wall2"}}, "Changed in Level1.", [&] {});
    // Names clash whatever their case: WALL is refused because of wall.
    call("scene_set_object", {{"object", "hero"}, {"name", "WALL"}}, "Another object of the scene is already called "
                                                                     "\"WALL\".");
    call("scene_set_object", {{"object", "hero"}, {"name", "2nd"}},
         "name can only have letters, digits and _, and cannot start with a digit.");
    // "#2" finds the object by its id. The values are stored as text, 3 as "3" and true as "true",
    // in the order of the call and not sorted by key.
    call("scene_set_object", {{"object", "#2"}, {"props", {{"hp", 3}, {"boss", true}}}}, "Changed in Level1.", [&] {
        EXPECT_EQ(named("wall")->props.Items,
                  (std::vector<TSceneValues::TEntry>{{"hp", "3"}, {"boss", "true"}}));
    });
    // mass is judged against the body given in the same call, so a visual object can get both at
    // once.
    call("scene_set_object", {{"object", "hero"}, {"body", "dynamic"}, {"mass", 2}}, "Changed in Level1.",
         [&] { EXPECT_EQ(named("hero")->mass, 2.0); });
    // The scene and the object say where to look and do not count as a change.
    call("scene_set_object", {{"object", "hero"}}, "Nothing to change: give at least one field (x, y, tag, body, "
                                                   "behaviours...).");
    call("scene_set_object", {{"object", "hero"}, {"h", 20}},
         "w and h are only for zones and shapes: a sprite or an image has the size of its resource.");
    call("scene_set_object", {{"object", "wall"}, {"body", "static"}},
         "body is only for sprites and images: a zone or a shape has no body.");
    call("scene_set_object", {{"object", "hero"}, {"friction", 0.5}},
         "friction only counts in a body that is not visual, and the body of hero is visual: give body too, or leave "
         "friction out.");
    call("scene_set_object", {{"object", "hero"}, {"own_collider", true}},
         "own_collider can only be false: an object collides with the collider of its sprite, which is set in the "
         "Sprite Editor. false removes the box of its own that an older editor gave it.");
    call("scene_set_object", {{"object", "hero"}, {"props", {{"a=b", 1}}}}, "A key of props cannot be empty or have \"=\".");
    call("scene_set_object", {{"object", "hero"}, {"x", "abc"}}, "x must be a number.");
    call("scene_set_object", {{"object", "hero"}, {"visible", "maybe"}}, "visible must be true or false.");
    call("scene_set_object", {{"object", "nobody"}, {"x", 1}},
         "The scene has no object called \"nobody\". get_resource of the scene lists its objects.");
}

TEST_F(McpSceneObjectToolTest, ManyObjectsAtOnceAreOneStep) {
    // The user's own change first: one Undo after the call keeps it.
    ASSERT_FALSE(isError(tool("scene_set_variable", {{"scene", "Level1"}, {"name", "mine"}, {"value", 1}})));
    McpJson objects = McpJson::array();
    for (int i = 0; i < 10; ++i) objects.push_back({{"kind", "zone"}, {"x", 16 * i}, {"y", 0}});
    // The layer given beside the list holds for the objects that name none themselves.
    call("scene_add_objects", {{"objects", objects}, {"layer", "Decor"}},
         "Placed 10 objects in Level1:\n  #4 zone: zone at 0, 0, size 16 x 16, layer \"Decor\"\n", [&] {
             EXPECT_EQ(doc()->layers[2]->elements.size(), 10u);
             EXPECT_EQ(doc()->editorLayer, 2);
         });
    // call() has undone once by now. Ten separate steps would have left nine zones behind, and a
    // step merged with the user's would have taken the variable away too.
    ASSERT_NE(doc()->FindVariable("mine"), nullptr);

    // The fifth fails: none of the ten stays.
    objects[4]["layer"] = "Tiles";
    // The reply counts from 1, so index 4 is object 5.
    call("scene_add_objects", {{"objects", objects}},
         "Object 5 of 10 (zone): The layer \"Tiles\" is not an object layer. No object was placed.");
    // 7 has no kind to show, so the reply has no brackets after the number.
    call("scene_add_objects", {{"objects", McpJson::array({7})}},
         "Object 1 of 1 is not an object: each one is like {\"resource\": \"Coin.spr\", \"x\": 64, \"y\": 96}. No "
         "object was placed.");
    McpJson many = McpJson::array();
    // One more than the limit of 200, with entries that are fine by themselves, so the count is
    // the reason for the refusal.
    for (int i = 0; i < 201; ++i) many.push_back({{"kind", "zone"}, {"x", 0}, {"y", 0}});
    call("scene_add_objects", {{"objects", many}},
         "objects has 201: at most 200 go in one call. Send the rest in another call. No object was placed.");
    call("scene_add_objects", {{"objects", McpJson::array()}}, "objects is empty: give at least one object.");
    call("scene_add_objects", {{"objects", McpJson::array({{{"kind", "rect"}, {"x", 1}}})}},
         "Object 1 of 1 (rect): y is missing or is not a number. No object was placed.");
}

TEST_F(McpSceneObjectToolTest, RemovingTheFollowedObjectLeavesTheCamera) {
    // followId stays 1 although no object has that id any more. Undo brings hero back under the
    // same id, and the camera follows it again.
    call("scene_remove_object", {{"object", "hero"}},
         "Removed hero (#1) from Level1.\n1 places (behaviours, rules or states) still name \"hero\": see the "
         "problems below.\nThe camera of the room was following it.\n",
         [&] { EXPECT_EQ(doc()->followId, 1); });
}

TEST_F(McpSceneObjectToolTest, NothingKeepsAFreedObject) {
    // hero's code dialog is open when the AI removes hero.
    TFormSceneEditor* editor = EnsureSceneEditor();
    // The code button works on the selected object, so hero is selected before the click.
    SceneEditorAi()->SelectElement(1);
    editor->btObjCodeEditClick();
    ASSERT_NE(editor->ObjectCodeDialog(), nullptr);
    ASSERT_EQ(editor->ObjectCodeDialog()->ElementId, 1);
    // Calls the tool directly because call() would undo the removal before the dialog could be
    // examined.
    ASSERT_FALSE(isError(tool("scene_remove_object", {{"scene", "Level1"}, {"object", "hero"}})));
    EXPECT_FALSE(editor->CurrentTab->Selection.IsSelected(1));
    // It keeps only the id: no object behind it, nothing written on Apply.
    EXPECT_EQ(editor->ObjectCodeDialog()->TargetElement(), nullptr);
    EXPECT_FALSE(editor->ObjectCodeDialog()->HasTarget());
    // Applying must not add an undo step: the single Undo below has to bring hero back, and an
    // extra step would use it up.
    editor->ApplyCodeDialogs();
    undo();
    ASSERT_NE(doc()->FindElement(1), nullptr);

    // A call that fails at the fifth of ten objects, with one of the scene's
    // objects selected: the selection and the active layer stay.
    SceneEditorAi()->SelectElement(2);
    const std::int32_t active = doc()->editorLayer;
    McpJson objects = McpJson::array();
    for (int i = 0; i < 10; ++i) objects.push_back({{"kind", "zone"}, {"x", i}, {"y", 0}, {"layer", "Decor"}});
    // A width of 0 makes the fifth zone fail after four valid ones.
    objects[4]["w"] = 0;
    const McpJson r = tool("scene_add_objects", {{"scene", "Level1"}, {"objects", objects}});
    EXPECT_EQ(text(r), "Object 5 of 10 (zone): w must be 1 or more. No object was placed.");
    EXPECT_TRUE(editor->CurrentTab->Selection.IsSelected(2));
    EXPECT_EQ(editor->CurrentTab->Selection.SelectionCount(), 1);
    // The zones name Decor, so a successful call would have made it the active layer.
    EXPECT_EQ(doc()->editorLayer, active);
    // None of the four valid zones before the failing one may remain in Decor.
    EXPECT_TRUE(doc()->layers[2]->elements.empty());
}

}  // namespace
