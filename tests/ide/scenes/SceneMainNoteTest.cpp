// The line a compile logs when the main file loads none of the rooms: the
// room file and the line of the example to copy.
#include "scenes/buildstep/uSceneMainNote.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
void write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
}  // namespace

TEST(SceneMainNote, AMainFileThatLoadsNoRoomIsToldWhereTheExampleIs) {
    QTemporaryDir project;
    const QString folder = project.path();
    write(folder + "/Code/Level.gen.kvo", "// ====\n//  Level\n//\n//  How to use it from the game code:\n//\n");
    write(folder + "/main.kvo", "println(\"hello\")\n");
    const QStringList rooms = {"Code/Level.gen.kvo"};
    EXPECT_EQ(uSceneMainNote::MainLoadsNoRoomNote(folder, "main.kvo", rooms),
              "Run runs main.kvo, which loads no room. To run a room, copy the example at the top of "
              "Code/Level.gen.kvo (line 4) into main.kvo. In the order Play runs them, it imports Screen.kvo (a file "
              "of yours that opens the display) and the room, calls SceneInputMap() for the keys, loads the room, "
              "calls its FollowCamera and runs the frame loop that ends with Display.update(); Play in the Scene "
              "Editor runs a room as it stands.");
    // A main file in a folder, named with the project file's backslash.
    write(folder + "/Code/main.kvo", "use Display\n");
    EXPECT_TRUE(uSceneMainNote::MainLoadsNoRoomNote(folder, "Code\\main.kvo", rooms).startsWith("Run runs Code/main.kvo,"));

    // Loading a room, by its file or as data, or no room or main file: nothing to say.
    write(folder + "/main.kvo", "import \"Level.gen.kvo\"\nvar room = LevelLoad(nil)\n");
    EXPECT_EQ(uSceneMainNote::MainLoadsNoRoomNote(folder, "main.kvo", rooms), "");
    write(folder + "/main.kvo", "var room = SceneLoad(\"Level\", nil)\n");
    EXPECT_EQ(uSceneMainNote::MainLoadsNoRoomNote(folder, "main.kvo", rooms), "");
    EXPECT_EQ(uSceneMainNote::MainLoadsNoRoomNote(folder, "main.kvo", {}), "");
    EXPECT_EQ(uSceneMainNote::MainLoadsNoRoomNote(folder, "gone.kvo", rooms), "");
}
