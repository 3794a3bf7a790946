// The scene tools' road on the real Scene Editor: finding an object, the
// report, one undo step per call on top of the user's unsaved changes, and
// refusals that leave the document, the file and the undo list as they were.
#include "McpSceneSupport.h"

#include "ai/uMcpFileTools.h"
#include "ai/uMcpResourcesSceneEdit.h"
#include "scenes/widgets/uSceneEditor.h"

namespace {

// Sends calls to the scene tools and compares the reply, the document, the file on disk and the
// undo stack with what they were before. SetUp adds Level1 to the project without opening it, so a
// test either lets its first call open the scene or opens it itself. Accepted calls are checked
// through the open document and taken back with undo(); refused ones are checked by taking a
// StateOf snapshot before the call and comparing it afterwards. The object lookup is tested apart
// from the fixture, since it needs nothing but a TSceneDocument.
class McpSceneEditToolTest : public McpSceneFixture {
protected:
    void SetUp() override {
        McpSceneFixture::SetUp();
        TSceneDocument doc;
        doc.name = "Level1";
        doc.AddLayer("Tiles", lkTiles);
        TSceneLayer* objects = doc.AddLayer("Objects", lkEntities);
        for (const auto& [id, name] : std::initializer_list<std::pair<int, const char*>>{
                 {12, "gem"}, {14, "hero"}, {15, "crate"}}) {
            auto e = std::make_unique<TSceneElement>();
            e->id = id;
            e->kind = ekShape;
            e->name = name;
            // The position comes from the id, so no two objects share a place: gem is at 192, hero
            // at 224 and crate at 240.
            e->x = 16 * id;
            objects->elements.push_back(std::move(e));
        }
        // The last element added is crate. Its lock is what makes scene_remove_object refuse it in
        // RefusalsChangeNothing.
        objects->elements.back()->locked = true;
        // This is the id of hero, so removing hero also takes away what the camera follows, and
        // both the reply and the problem list have to say so.
        doc.followId = 14;
        // Values are stored as text whatever the type. The variable counts as an int, as the
        // refusal of "x" in VariablesTable shows.
        doc.AddVariable("ammo")->value = "3";
        doc.AddPrefab("Coin")->element->kind = ekSprite;
        doc.editorLayer = 1;
        level = addScene("Level1.scn", doc);
    }
    // Reads the stack of the current tab, so a scene must be open before this is called. Comparing
    // two readings tells whether a call added a step.
    static int undoDepth() { return static_cast<int>(EnsureSceneEditor()->CurrentTab->History.UndoStack.size()); }
    TProjectNode* level = nullptr;
};

// The names are chosen to collide with ids and with each other: object 1 is called "12", and
// objects 12 and 13 differ only in the case of one letter.
TEST(McpSceneObjectLookup, FindSceneObject) {
    TSceneDocument doc;
    doc.AddLayer("Tiles", lkTiles);
    TSceneLayer* objects = doc.AddLayer("Objects", lkEntities);
    for (const auto& [id, name] : std::initializer_list<std::pair<int, const char*>>{
             {1, "12"}, {12, "coin"}, {13, "Coin"}, {15, "crate"}}) {
        auto e = std::make_unique<TSceneElement>();
        e->id = id;
        e->name = name;
        objects->elements.push_back(std::move(e));
    }
    // "#12" is an id and gives object 12, while "12" is tried as a name first and gives object 1.
    // "15" is nobody's name, so it falls back to the id. Spaces around " Coin " are dropped and
    // its exact case picks 13; "COIN" has no exact match and takes the first one that differs in
    // case, 12. "#99999999999" is too large for an int, so the reply treats it as an unknown name
    // instead of an id.
    const struct {
        const char* text;
        // Zero can stand for not found because no object in this document has that id.
        int id;  // 0: not found, with the error
        const char* error;
    } rows[] = {
        {"#12", 12, ""},
        {"12", 1, ""},
        {" Coin ", 13, ""},
        {"coin", 12, ""},
        {"COIN", 12, ""},
        {"15", 15, ""},
        {"#5", 0, "The scene has no object with id 5."},
        {"#99999999999", 0, "The scene has no object called \"#99999999999\". get_resource of the scene lists its "
                            "objects."},
        {"99999999999", 0, "The scene has no object called \"99999999999\". get_resource of the scene lists its "
                           "objects."},
        {"", 0, "object is missing: give the name of the object or its id (\"#12\")."},
    };
    for (const auto& row : rows) {
        // A fresh string for each row, because a successful lookup must leave it empty.
        QString error;
        TSceneLayer* layer = nullptr;
        TSceneElement* e = FindSceneObject(doc, row.text, &layer, error);
        EXPECT_EQ(e ? e->id : 0, row.id) << row.text;
        EXPECT_EQ(error, row.error) << row.text;
        if (e) {
            // All four objects are in the second layer, so a found object must come back with that
            // layer.
            EXPECT_EQ(layer, doc.layers[1].get()) << row.text;
        }
    }
}

// Two tool calls make two undo steps. The first undo brings hero back and keeps the variable, the
// second takes the variable away too.
TEST_F(McpSceneEditToolTest, ClosedSceneOpenedEditedAndUndoneOnTopOfTheUsersChange) {
    // The scene must start closed, so that the first call is the one that has to open it.
    ASSERT_EQ(open(level), nullptr);
    // The user's unsaved change, as one step of its own.
    McpJson r = tool("scene_set_variable", {{"scene", "Level1"}, {"name", "speed"}, {"value", 2.5}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    // No type is given, so it follows from the value: 2.5 makes a float.
    EXPECT_EQ(text(r), "Added to Level1 the variable:\n"
                       "  speed (float) = 2.5\n"
                       "It starts at that value every time the room is loaded. A rule names it by its name.\n"
                       "Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and "
                       "run save it.\n\n"
                       "Problems the Scene Editor finds in the scene: none.\n");
    TSceneDocument* doc = open(level);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->Modified);
    // Taken after the variable was added and before the removal, so it is the state one undo must
    // return to.
    const QString before = doc->AsText();
    // With no document given, StateOf is used here for the bytes of the file alone. The scene is
    // modified by now, so document and file already differ.
    const QByteArray onDisk = StateOf(nullptr, level).bytes;

    // The scene is named by its path this time and must lead to the same open document as the
    // plain name did.
    r = tool("scene_remove_object", {{"scene", "Scenes/Level1.scn"}, {"object", "hero"}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_EQ(text(r), "Removed hero (#14) from Level1.\n"
                       "The camera of the room was following it.\n"
                       "Not saved yet: the user sees it in the Scene Editor and can undo it with Ctrl+Z; build and "
                       "run save it.\n\n"
                       "Problems the Scene Editor finds in the scene (1):\n"
                       "  warning: Camera > Follow: the object it followed is gone, so the camera does not follow "
                       "anything.\n");
    EXPECT_EQ(doc->FindElement(14), nullptr);
    EXPECT_EQ(StateOf(nullptr, level).bytes, onDisk);  // nothing written

    undo();
    // The whole text is compared, so anything else the removal touched has to be back as well, not
    // just the object.
    EXPECT_EQ(open(level)->AsText(), before);
    ASSERT_NE(open(level)->FindVariable("speed"), nullptr);
    undo();
    EXPECT_EQ(open(level)->FindVariable("speed"), nullptr);
}

TEST_F(McpSceneEditToolTest, VariablesTable) {
    SceneEditorAi()->OpenScene(level);
    ASSERT_NE(open(level), nullptr);
    // The rows run in order on one document, and accepted rows stay applied. The text "3" gives a
    // string and the number 3 an int. "BOOL" is accepted in capitals, and without a value the
    // variable starts at false. "AMMO" finds ammo, keeps its spelling and turns its 3 into false.
    // A later row that gives just the name of ammo is refused, as it neither adds nor changes
    // anything.
    const struct {
        McpJson args;
        const char* reply;  // the lines before the not-saved line, or the refusal
        bool refused;
    } rows[] = {
        {{{"name", "ammo"}, {"value", "x"}}, "The variable \"ammo\" is of type int and cannot start at \"x\", "
                                                 "which is not a number: give a value of its type, or change the type.",
         true},
        {{{"name", "lives2"}, {"value", "3"}}, "Added to Level1 the variable:\n  lives2 (string) = 3", false},
        {{{"name", "lives3"}, {"value", 3}}, "Added to Level1 the variable:\n  lives3 (int) = 3", false},
        {{{"name", "flag"}, {"type", "BOOL"}}, "Added to Level1 the variable:\n  flag (bool) = false", false},
        {{{"name", "AMMO"}, {"type", "bool"}}, "Changed in Level1. The variable is now:\n  ammo (bool) = false", false},
        {{{"name", "b"}, {"type", "bool"}, {"value", "yes"}}, "The variable \"b\" is of type bool and cannot start "
                                                              "at \"yes\", which is not true or false: give a value "
                                                              "of its type, or change the type.",
         true},
        {{{"name", "ammo"}}, "There is already a variable called \"ammo\". Give type or value to change it.", true},
        {{{"name", "n"}, {"type", "text"}}, "type must be \"int\", \"float\", \"bool\" or \"string\".", true},
        {{{"name", "n"}, {"type", 3}}, "type must be \"int\", \"float\", \"bool\" or \"string\".", true},
        {{{"name", "n"}, {"value", McpJson::array({1})}}, "value must be a text, a number or true/false.", true},
        {{{"value", 1}}, "name is missing: the name of the variable.", true},
    };
    for (const auto& row : rows) {
        McpJson args = row.args;
        args["scene"] = "Level1";
        // Taken anew for each row, because the accepted rows before it have changed the document.
        const TSavedScene was = StateOf(open(level), level);
        const int depth = undoDepth();
        const McpJson r = tool("scene_set_variable", args);
        EXPECT_EQ(isError(r), row.refused) << row.reply;
        // A refusal must match in full and leave the document, the file and the undo stack alone.
        // An accepted reply is compared only at its start, since the not-saved line and the
        // problem list follow.
        if (row.refused) {
            EXPECT_EQ(text(r), row.reply);
            EXPECT_TRUE(StateOf(open(level), level) == was) << row.reply;
            EXPECT_EQ(undoDepth(), depth) << row.reply;
        } else {
            // The added line break ties the match to the end of a line; without it, "lives3 (int)
            // = 3" would also accept a value of 30.
            EXPECT_TRUE(text(r).startsWith(QString(row.reply) + "\n")) << text(r).toStdString();
        }
    }
    // Removing: the game's variables are not the scene's.
    McpJson r = tool("scene_remove_variable", {{"scene", "Level1"}, {"name", "score"}});
    EXPECT_EQ(text(r), "The scene has no variable called \"score\". (A game variable, game.<name>, is not of a scene "
                       "and cannot be removed here.)");
    // The name is matched without regard to case, and the reply gives it as stored.
    r = tool("scene_remove_variable", {{"scene", "Level1"}, {"name", "LIVES2"}});
    EXPECT_TRUE(text(r).startsWith("Removed the variable \"lives2\" from Level1.\n")) << text(r).toStdString();
}

TEST_F(McpSceneEditToolTest, RefusalsChangeNothing) {
    // An unsaved change of the user's first, so the modified flag is tested.
    ASSERT_FALSE(isError(tool("scene_set_variable", {{"scene", "Level1"}, {"name", "v"}, {"value", 1}})));
    TSceneDocument* doc = open(level);
    // Sets the active layer to a known value, so that a refused call that moves it is noticed in
    // the loop.
    doc->editorLayer = 1;
    // Read once for the whole table: no row may add a step, so they are all held to the same
    // number.
    const int depth = undoDepth();
    // The rows go from arguments that are no object at all, through missing and unknown names, to
    // values out of range. A number given as the object is looked up by its text, so 1e20 is
    // reported as "1e+20". The text "600" is not taken as a number, and -1e308 is a valid number
    // but far below the limit.
    const struct {
        const char* tool;
        McpJson args;
        const char* reply;
    } rows[] = {
        {"scene_remove_object", McpJson::array({"Level1"}), "scene is missing."},
        {"scene_remove_object", {{"object", "coin"}},
         "scene is missing: give the name of the scene, such as \"Level1\" or \"Scenes/Level1.scn\"."},
        {"scene_remove_object", {{"scene", "Level1"}}, "object is missing: give the name of the object or its id (\"#12\")."},
        {"scene_remove_object", {{"scene", "Level1"}, {"object", 1e20}},
         "The scene has no object called \"1e+20\". get_resource of the scene lists its objects."},
        {"scene_remove_object", {{"scene", "Level1"}, {"object", "crate"}},
         "crate is locked by the user in the Scene Editor."},
        {"scene_remove_variable", {{"scene", "Level1"}, {"name", "nope"}},
         "The scene has no variable called \"nope\". (A game variable, game.<name>, is not of a scene and cannot be "
         "removed here.)"},
        {"scene_remove_template", {{"scene", "Level1"}}, "template is missing: the name of the template, as "
                                                          "get_resource of the scene lists them."},
        {"scene_remove_template", {{"scene", "Level1"}, {"template", "Coin2"}},
         "The scene has no template called \"Coin2\"."},
        {"scene_set_settings", {{"scene", "Level1"}, {"gravity", -1e308}},
         "gravity must be between -1000000 and 1000000: in pixels per second squared."},
        {"scene_set_settings", {{"scene", "Level1"}, {"gravity", "600"}}, "gravity must be a number."},
        {"scene_set_object", {{"scene", "Level1"}, {"object", "hero"}, {"angle", 1e308}},
         "angle must be between -1000000 and 1000000: an angle in degrees."},
        // The first argument good, the second refused: nothing of the call is applied.
        {"scene_set_settings", {{"scene", "Level1"}, {"background", "#102030"}, {"width", 5}},
         "width must be a whole number between 16 and 65535."},
    };
    for (const auto& row : rows) {
        const TSavedScene was = StateOf(doc, level);
        const McpJson r = tool(row.tool, row.args);
        EXPECT_TRUE(isError(r)) << row.reply;
        EXPECT_EQ(text(r), row.reply);
        EXPECT_TRUE(StateOf(open(level), level) == was) << row.reply;
        // The user's change is still unsaved, so a refusal must not clear the modified flag.
        EXPECT_TRUE(open(level)->Modified);
        EXPECT_EQ(open(level)->editorLayer, 1);
        EXPECT_EQ(undoDepth(), depth) << row.reply;
    }
}

TEST_F(McpSceneEditToolTest, RemoveTemplate) {
    // The scene is still closed here, so the call opens it too. "COIN" finds the template "Coin",
    // and the reply uses the stored spelling.
    const McpJson r = tool("scene_remove_template", {{"scene", "Level1"}, {"template", "COIN"}});
    EXPECT_TRUE(text(r).startsWith("Removed the template \"Coin\" from Level1.\nNot saved yet: "))
        << text(r).toStdString();
    EXPECT_EQ(open(level)->FindPrefab("Coin"), nullptr);
    undo();
    EXPECT_NE(open(level)->FindPrefab("Coin"), nullptr);
}

TEST_F(McpSceneEditToolTest, ScenesThatCannotBeUsed) {
    // JSON that is not an object: the read's own message, and no tab opened.
    write("Scenes/Bad.scn", "[1, 2]");
    TProjectNode* bad = manager->AddSceneFile(path("Scenes/Bad.scn"), root("Scenes")->ID);
    McpJson r = tool("scene_remove_object", {{"scene", "Bad"}, {"object", "x"}});
    EXPECT_TRUE(isError(r));
    EXPECT_TRUE(text(r).startsWith("Scenes/Bad.scn could not be read: ")) << text(r).toStdString();
    // No document means that no tab was left open for the scene that could not be read.
    EXPECT_EQ(open(bad), nullptr);

    // A scene file that is a link out of the project is never read.
    QTemporaryDir outside;
    TSceneDocument away;
    away.name = "Away";
    // The scene is first added as an ordinary file, so the project knows it. Then the file is
    // moved out and a link takes its place, which leaves the project entry as it was while the
    // content lies elsewhere.
    TProjectNode* link = addScene("Away.scn", away);
    ASSERT_TRUE(QFile::rename(path("Scenes/Away.scn"), outside.filePath("Away.scn")));
    ASSERT_TRUE(QFile::link(outside.filePath("Away.scn"), path("Scenes/Away.scn")));
    r = tool("scene_set_variable", {{"scene", "Away"}, {"name", "v"}, {"value", 1}});
    // The expected text comes from the same function the file tools offer, so the test does not
    // depend on its wording.
    EXPECT_EQ(text(r), McpOutsideProjectText("Scenes/Away.scn"));
    EXPECT_EQ(open(link), nullptr);
}

}  // namespace
