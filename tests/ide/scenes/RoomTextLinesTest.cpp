// The line routines every part of a room file shares: long list literals,
// variable references and user code cut into lines.
#include "RoomTestSupport.h"

namespace {
QStringList listLines(const QStringList& rows) {
    TRoomGenContext g;
    g.EmitListLiteral("T", rows);
    return g.Lines;
}
QStringList rows(int n, const QString& row = "    1") { return QStringList(n, row); }
}  // namespace

TEST(RoomTextLines, ListLiteralsSplitWhereTheStackEnds) {
    EXPECT_EQ(listLines({}), QStringList({"var T = [", "]"}));
    const QStringList full = listLines(rows(192));
    EXPECT_EQ(full.size(), 194);
    EXPECT_EQ(full[192], "    1");
    EXPECT_EQ(full.back(), "]");
    const QStringList more = listLines(rows(193));
    EXPECT_EQ(more.mid(192), QStringList({"    1", "]",
                                          "// More rows than a list literal can hold on the VM stack: the rest, one by one.",
                                          "T.append(1)"}));
    // A big last row needs its own slots: the appends start before it.
    QStringList big = rows(191);
    big << "    [" + QStringList(100, "7").join(", ") + "]";
    const QStringList split = listLines(big);
    EXPECT_EQ(split.back(), "T.append([" + QStringList(100, "7").join(", ") + "])");
}

TEST(RoomTextLines, VariableReferences) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.AddVariable("end");
    scene.AddVariable("hp");
    struct Case {
        QString name, reference, error;
    } cases[] = {
        {"end", "room.vars.end_", ""},
        {"hp", "room.vars.hp", ""},
        {"nope", "", "Variable \"nope\" does not exist in this room"},
        {"game.nothing", "", "Game variable \"game.nothing\" does not exist"},
    };
    for (const Case& c : cases) {
        const auto r = uSceneCodeGen::VariableRefExpr(scene, c.name);
        EXPECT_EQ(r.Reference, c.reference) << c.name.toStdString();
        EXPECT_EQ(r.Error, c.error) << c.name.toStdString();
    }
}

TEST(RoomTextLines, UserCodeIsCutAtEveryLineBreakAndCompiles) {
    EXPECT_EQ(uSceneCodeGen::SplitCodeLines(QString("a\r\nb\rc\nd") + QChar(0) + "e"), QStringList({"a", "b", "c", "de"}));
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Code";
    scene.creationCode = "println(1)\rprintln(2)\r\r\nprintln(3)\n";
    const QString text = uSceneCodeGen::RoomSourceText(scene);
    EXPECT_EQ(text.count('\r'), text.count("\r\n"));
    EXPECT_EQ(RunRoom(scene, "var room = CodeLoad(nil)\r\n"), "1\n2\n3\n");
}

TEST(RoomTextLines, BigTablesLoadInTheVm) {
    RoomCatalogueScope catalogue;
    TSceneDocument scene;
    scene.name = "Big";
    QStringList solids;
    for (int i = 0; i < 300; ++i) solids << QString::number(i);
    scene.solidValues = solids.join(",");
    TSceneLayer& l = EntityLayer(scene);
    for (int i = 0; i < 192; ++i) AddElement(l, ekSprite, "", i, 0);
    for (int i = 0; i < 200; ++i) l.elements.back()->props.Add("p" + QString::number(i), QString::number(i));
    for (int i = 0; i < 130; ++i) {
        scene.events.push_back(std::make_unique<TSceneEvent>());
        scene.events.back()->kind = i % 2 ? "every" : "zone";
    }
    EXPECT_EQ(RunRoom(scene, "var room = BigLoad(nil)\r\nprintln(len(BIG_ENTITIES), \" \", BIG_ENTITIES[191].props[\"p199\"])\r\n"
                             "BigUpdate(room)\r\nprintln(len(room.evt), \" \", len(room.evtIn))\r\n"),
              "192 199\n260 130\n");
}
