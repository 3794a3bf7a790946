// create_scene on a temporary project with the real Scene Editor, started
// as the IDE starts it: the names it takes, the refusals, and the new scene
// open with the two layers every new scene has.
#include "McpSceneSupport.h"

namespace {

// Each test goes through the create_scene tool as a client would, then checks the answer text, the
// project tree and the disk separately, because a refusal has to leave the last two alone.
class McpCreateSceneTest : public McpSceneFixture {
protected:
    // Takes the name as JSON, not as a string, so that a test can also pass a value of the wrong
    // type, such as the list in Refusals.
    static McpJson create(const McpJson& name) { return tool("create_scene", {{"name", name}}); }
};

TEST_F(McpCreateSceneTest, NewNames) {
    // A valid name starts with an ASCII letter and goes on with ASCII letters, digits or _. "A_1"
    // passes while "_x" fails on its first character, and "Lévél" fails although é is a letter.
    const struct {
        const char* name;
        bool valid;
    } rows[] = {
        {"Level2", true},  {"a", true},        {"A_1", true},        {"", false},     {"2ndLevel", false},
        {"_x", false},     {"Level 2", false}, {"Scenes/L", false},  {"L.v", false},  {"Lévél", false},
    };
    for (const auto& row : rows) EXPECT_EQ(IsNewSceneName(QString::fromUtf8(row.name)), row.valid) << row.name;
    // 64 characters is the longest name accepted.
    EXPECT_TRUE(IsNewSceneName(QString(64, 'a')));
    EXPECT_FALSE(IsNewSceneName(QString(65, 'a')));
}

TEST_F(McpCreateSceneTest, CreatesOpensAndDescribes) {
    // The extension is recognised in any case and written in lower case: "Level2.SCN" becomes
    // Scenes/Level2.scn, not Level2.SCN.scn.
    const McpJson r = create("Level2.SCN");
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QString t = text(r);
    EXPECT_TRUE(t.startsWith("Created Scenes/Level2.scn and added it to the project. It is open in the Scene Editor, "
                             "empty, with the settings and the two layers every new scene starts with:\n\n"
                             "Scene Level2 (Scenes/Level2.scn): open in the Scene Editor"))
        << t.toStdString();
    EXPECT_TRUE(t.contains("\n  1. \"Tiles\" (tiles)"));
    EXPECT_TRUE(t.contains("\n  2. \"Objects\" (objects): 0"));
    EXPECT_TRUE(t.endsWith("\n\nGive it its size with scene_set_settings, a tilemap with scene_set_layer and its "
                           "objects with scene_add_object. build and run save it.\n"));
    TProjectNode* node = sceneNode("Level2.scn");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(SceneOpenInEditor(node));
    // Nothing is written into the file until the user saves or builds.
    EXPECT_TRUE(exists("Scenes/Level2.scn"));

    // Created once: the second call is refused and the scene stays open.
    const McpJson again = create("Level2");
    EXPECT_TRUE(isError(again));
    EXPECT_EQ(text(again), "The project already has a scene called \"Level2.scn\". create_scene never overwrites: "
                           "change that one with the scene tools, or choose another name.");
    EXPECT_TRUE(SceneOpenInEditor(node));
}

TEST_F(McpCreateSceneTest, Refusals) {
    const QString invalid = " is not a valid name for a new scene. Use letters, digits and _ only, starting with a "
                            "letter and with no folders: for example \"Level2\".";
    for (const char* bad : {"Scenes/Level2", "2ndLevel", "Level 2", ".scn"}) {
        const McpJson r = create(bad);
        EXPECT_TRUE(isError(r)) << bad;
        // The refusal quotes the name without its .scn, so ".scn" is reported as an empty name
        // between quotes.
        const QString shown = QString(bad).endsWith(".scn") ? QString(bad).chopped(4) : QString(bad);
        EXPECT_EQ(text(r), "\"" + shown + "\"" + invalid) << bad;
    }
    // The length limit is checked again through the tool, so that it cannot hold in IsNewSceneName
    // alone.
    EXPECT_EQ(text(create(QString(65, 'b').toStdString())), "\"" + QString(65, 'b') + "\"" + invalid);
    EXPECT_FALSE(isError(create(QString(64, 'b').toStdString())));
    // A number or a list is no name.
    EXPECT_TRUE(isError(create(McpJson::array({"Level3"}))));
    EXPECT_EQ(sceneNode("Level3.scn"), nullptr);

    // With no explorer set, the tool has to answer with an error before it touches the disk. This
    // comes last because the calls above need the explorer.
    McpSetExplorer(nullptr);
    EXPECT_EQ(text(create("Level4")), "The Project window of KIVO IDE is not ready.");
    EXPECT_FALSE(exists("Scenes/Level4.scn"));
}

TEST_F(McpCreateSceneTest, ScenesFolderLeadingOutIsNeverWrittenThrough) {
    // The link points to a folder that exists, then to one that does not. The second round catches
    // code that creates missing folders through the link.
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing);
        QTemporaryDir outside;
        // The real folder has to go first, since a link cannot be made over an existing entry.
        QDir(path("Scenes")).removeRecursively();
        const QString target = existing ? outside.path() : outside.filePath("missing/deeper");
        ASSERT_TRUE(QFile::link(target, path("Scenes")));
        const McpJson r = create("Level9");
        EXPECT_TRUE(isError(r));
        EXPECT_EQ(text(r), "KIVO IDE could not create the scene: The folder \"Scenes\" leads outside the project; "
                           "nothing was created in it. create_scene never overwrites: change that one with the scene "
                           "tools, or choose another name.");
        // Hidden entries count too, so a leftover temporary file would also fail the test.
        EXPECT_TRUE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_EQ(sceneNode("Level9.scn"), nullptr);
        // Removes the link itself, not its target, so that the next round can make its own.
        QFile::remove(path("Scenes"));
    }
}

}  // namespace
