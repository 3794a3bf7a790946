// kivo-sceneinspect on a room written by the test: its lines, and exit 2
// for a file that does not load or an element that is not there.
#include "scenes/model/uSceneTypes.h"

#include "SceneTestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// What one run left behind. Status starts at -1, which no test here expects, so an unfilled value
// cannot pass for exit 0 or 2.
struct TToolRun {
    int Status = -1;
    QString Out, Err;
};

// The arguments go as a list, so no shell splits a path with spaces. The streams are kept apart
// because the failure test wants text in Err and nothing in Out.
TToolRun runInspect(const QStringList& args) {
    QProcess p;
    p.start(KIVO_SCENEINSPECT_BINARY, args);
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

void writeRoom(const QString& file) {
    TSceneDocument doc;
    doc.layers.clear();
    doc.AddLayer("Ground", lkTiles);
    // The tab is deliberate: tabs part the columns of a printed row, so the tree has to show this
    // name as "Things and more".
    TSceneLayer* things = doc.AddLayer("Things\tand more", lkEntities);
    // The layer owns the element once it is moved in. The returned pointer stays good when the
    // vector grows, as only the unique_ptr moves.
    auto add = [&](const QString& name, const QString& tag) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc.NewElementId();
        e->name = name;
        e->tag = tag;
        things->elements.push_back(std::move(e));
        return things->elements.back().get();
    };
    TSceneElement* player = add("player", "");
    player->AddComponent("patrol");
    player->AddComponent("zzz");
    add("", "gold");
    TSceneState* idle = player->AddState("idle");
    player->AddState("run");
    idle->actions.push_back(std::make_unique<TSceneAction>());
    idle->actions.back()->kind = "zap";
    idle->transitions.push_back(std::make_unique<TSceneTransition>());
    idle->transitions.back()->kind = "zap";
    idle->transitions.back()->target = "run";
    doc.AddPrefab("Coin");
    auto rule = std::make_unique<TSceneEvent>();
    rule->kind = "mystery";
    rule->actions.push_back(std::make_unique<TSceneAction>());
    rule->actions.back()->kind = "boom\nbang";
    doc.events.push_back(std::move(rule));
    doc.SaveToFile(file);
}
}  // namespace

TEST(SceneInspectTool, PrintsTheRowTextsOfTheTreeRulesAndStates) {
    QTemporaryDir dir;
    const QString room = dir.filePath("Level.scn");
    writeRoom(room);
    TToolRun tree = runInspect({"tree", room});
    EXPECT_EQ(tree.Status, 0) << tree.Err.toStdString();
    // The first number is the sort of row (0 a layer, 1 an element, 3 a prefab), then come layer
    // and element index, with -1 for none. Layers run from last to first, so Things (1) stands
    // above Ground (0).
    EXPECT_EQ(tree.Out, "4\t-1\t-1\tFront\t\n"
                        "0\t1\t-1\tThings and more\t2 objects\n"
                        "1\t1\t0\tplayer\tPatrol +1\n"
                        "1\t1\t1\t(unnamed)\t\n"
                        "0\t0\t-1\tGround\tno tilemap\n"
                        "5\t-1\t-1\tBack\t\n"
                        "2\t-1\t-1\tTEMPLATES\t\n"
                        "3\t-1\t0\tCoin\t\n");
    // The filter finds the unnamed element by its tag "gold" in other capitals. Of the eight rows
    // only the player's goes, which leaves seven.
    tree = runInspect({"tree", "--filter", "GOLD", room});
    EXPECT_EQ(tree.Out.count('\n'), 7);
    EXPECT_TRUE(tree.Out.contains("1\t1\t1\t(unnamed)\t\n"));
    EXPECT_FALSE(tree.Out.contains("player"));

    const TToolRun rules = runInspect({"rules", room});
    EXPECT_EQ(rules.Out, "rule\tmystery: mystery\t1\naction\t1.  boom bang\tboom bang\n");
    const TToolRun states = runInspect({"states", room, "1"});
    EXPECT_EQ(states.Status, 0);
    EXPECT_EQ(states.Out, "state\tidle   (start)\t0 on / 1 out\n"
                          "action\t1.  zap (unknown)\t\n"
                          "transition\t1.  zap (unknown)\t-> run\n"
                          "state\trun\t0 on / 0 out\n");
}

TEST(SceneInspectTool, ExitTwoForABadFileOrElement) {
    QTemporaryDir dir;
    const QString room = dir.filePath("Level.scn");
    writeRoom(room);
    const QString broken = dir.filePath("Broken.scn");
    WriteTextFile(broken, "{ not json");
    struct Case { QStringList args; };
    // In order: an id not in the room, an id that is no number, a file that is not JSON, a missing
    // file, no file given, an unknown command, and states without an element.
    const Case cases[] = {{{"states", room, "99"}}, {{"states", room, "x"}}, {{"rules", broken}},
                          {{"tree", dir.filePath("missing.scn")}}, {{"rules"}}, {{"list", room}}, {{"states", room}}};
    for (const Case& c : cases) {
        const TToolRun run = runInspect(c.args);
        EXPECT_EQ(run.Status, 2) << c.args.join(' ').toStdString();
        EXPECT_FALSE(run.Err.isEmpty());
        EXPECT_TRUE(run.Out.isEmpty());
    }
}
