// The rooms table of a whole game: its room index, the sprites every room
// shares, the failures that keep the file from being written, and the file
// read back by the real KivoVM through GridMap.
#include "../IdeTestSupport.h"
#include "RoomsTableReader.h"
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneDataTable.h"
#include "shell/uProjectManager.h"

using namespace uSceneCodeGen;

namespace {
// Builds rooms in memory; the tests hand them to BuildRoomsTable directly, with no scene file
// written first.
class RoomsTable : public ProjectFixture {
protected:
    // The caller owns the room. BuildRoomsTable is given plain pointers, so the result must be
    // kept in a variable until the table is built.
    std::unique_ptr<TSceneDocument> room(const QString& file, const QString& name, std::int32_t width = 640) {
        auto s = std::make_unique<TSceneDocument>();
        s->FileName = path(file);
        s->name = name;
        s->worldWidth = width;
        return s;
    }
    // Uses the first layer whatever its kind and adds an entity layer only when the room has none.
    // Ids count from 1 within that layer.
    static void place(TSceneDocument& s, std::int32_t resource) {
        if (s.layers.empty()) s.AddLayer("Objects", lkEntities);
        auto e = std::make_unique<TSceneElement>();
        e->id = static_cast<std::int32_t>(s.layers[0]->elements.size()) + 1;
        e->name = "e";
        e->resourceNodeID = resource;
        s.layers[0]->elements.push_back(std::move(e));
    }
};

// Reads the file as a map 256 cells wide, one byte per cell: position 1000 is column 232, row 3.
// An index row takes 5 bytes, a word for the name's text and a 24-bit record position; the
// record's first word is printed as the width.
const QByteArray TableProgram = R"(use GridMap
use Math
var m = GridMap.load("Scenes/World.gmap")
func b(m, p)
  return m.get(p % 256, Math.floor(p / 256))
end
func w(m, p)
  return b(m, p) + b(m, p + 1) * 256
end
func t24(m, p)
  return w(m, p) + b(m, p + 2) * 65536
end
func text(m, i)
  var e = t24(m, 5) + 4 * i
  var at = t24(m, e)
  var s = ""
  for (var k = 0; k < b(m, e + 3); k++)
    s = s + chr(b(m, at + k))
  end
  return s
end
println(chr(b(m, 0)) + chr(b(m, 1)))
var rooms = w(m, 8)
println(rooms)
var index = t24(m, 10)
for (var r = 0; r < rooms; r++)
  println(text(m, w(m, index + 5 * r)))
  println(w(m, t24(m, index + 5 * r + 2)))
end
)";
}  // namespace

TEST_F(RoomsTable, IndexByFileNameReadByTheVm) {
    write("Sprites/coin.spr", "{}");
    TProjectNode* coin = manager->AddSpriteFile(path("Sprites/coin.spr"), root("Sprites")->ID);
    const auto a = room("Scenes/Level1.scn", "Level One", 800);
    const auto b = room("Scenes/Cave.scn", "Cave", 321);
    // The same sprite goes into both rooms, which is what puts it in the "in every room" line.
    place(*a, coin->ID);
    place(*b, coin->ID);
    a->creationCode = "println(1)";
    const TRoomsTable table = BuildRoomsTable({a.get(), b.get()});
    ASSERT_FALSE(table.Failed) << table.Lines.join("\n").toStdString();
    EXPECT_EQ(table.Lines, QStringList{"    - In every room, so loaded once and kept: Sprites/coin.spr"});
    EXPECT_TRUE(table.Keys.contains("@data.always"));
    // The key joins the room's file name and its code with the character 1.
    EXPECT_TRUE(table.Keys.contains("@data.code:Level1" + QString(QChar(1)) + "println(1)"));

    SaveRoomsTable(table.Bytes);
    EXPECT_EQ(read("Build/Flash/Scenes/World.gmap"), table.Bytes);
    QTemporaryDir run;
    WriteTextFile(run.filePath("Scenes/World.gmap"), table.Bytes);
    WriteTextFile(run.filePath("main.kvo"), TableProgram);
    // Rooms appear in the order given, named after their files: "Level1", not "Level One".
    EXPECT_EQ(RunKivoProgram(run.path()), "KD\n2\nLevel1\n800\nCave\n321\n");
}

// Two files in different folders share a base name, which is the name the index uses.
TEST_F(RoomsTable, FailuresWriteNoTable) {
    const auto a = room("Scenes/a/Level1.scn", "A");
    const auto b = room("Scenes/b/Level1.scn", "B");
    TRoomsTable table = BuildRoomsTable({a.get(), b.get()});
    EXPECT_TRUE(table.Failed);
    EXPECT_TRUE(table.Bytes.isEmpty());
    EXPECT_EQ(table.Lines,
              QStringList{"error: World.gmap: two rooms are named \"Level1\" (Scenes/a/Level1.scn, Scenes/b/Level1.scn)"});

    const auto ok = room("Scenes/Fine.scn", "Fine");
    const auto wide = room("Scenes/Wide.scn", "Wide", 70000);
    wide->AddLayer("Ground", lkTiles)->tilemapNodeID = 424242;  // no such node: not a mapped layer
    wide->collisionMapNodeID = -1;
    // One failing room is enough: the good room beside it does not save the table.
    table = BuildRoomsTable({ok.get(), wide.get()});
    EXPECT_TRUE(table.Failed);
    EXPECT_TRUE(table.Bytes.isEmpty());
    EXPECT_EQ(table.Lines, QStringList{"error: Scenes/Wide.scn: the value 70000 does not fit in 16 bits"});

    // A room's messages are warnings; the table still goes.
    const auto rules = room("Scenes/Rules.scn", "Rules");
    rules->events.push_back(std::make_unique<TSceneEvent>());
    rules->events.back()->kind = "nosuch";
    table = BuildRoomsTable({rules.get()});
    EXPECT_FALSE(table.Failed);
    EXPECT_EQ(table.Lines, QStringList{"warning: Scenes/Rules.scn: The rule \"nosuch (unknown)\" does not run as data yet."});
    // The first index row begins with the text index of the room's name.
    TTableReader r{table.Bytes};
    EXPECT_EQ(r.Word(8), 1);
    EXPECT_EQ(r.Text(r.Word(r.Value24(10))), "Rules");
}
