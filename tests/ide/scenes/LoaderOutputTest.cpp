// The rooms-table loader, for every switch the data-feature scan can turn on
// alone, none, all, and many mixes of them, and for the rooms the tests keep
// as files (one by one and a project's together), compared byte for byte with what
// it wrote before its fixed text moved into templates: each case's hash is
// kept in golden/loader.sha256 (KIVO_UPDATE_GOLDENS=1 rewrites it; the texts
// themselves go to the folder KIVO_LOADER_TEXTS names, to diff two versions).
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/codegen/uSceneCodeScan.h"

#include <QCryptographicHash>
#include <random>

using namespace uSceneCodeGen;

namespace {
// Every key the loader looks at, each a switch of its own.
QStringList LoaderKeys() {
    QStringList keys = {"@data.image", "@data.imgwrap", "@data.imgent", "@data.scroll", "@data.decor",
                        "@data.decorimg", "@data.shapes", "@data.keep", "@data.rules", "@data.start",
                        "@data.tpl", "@data.fsm", "@data.phys", "@data.bounds", "@data.follows", "@data.gridpos",
                        "@data.collmap", "@data.plat", "@data.collpos", "@data.collider", "@data.sametag",
                        "@data.cooldown", "@data.held", "@data.keytag", "@data.zonein", "@data.field.named",
                        "@data.field.worldW", "@data.field.worldH", "@data.field.dt", "@data.field.elapsed",
                        "@data.gridcoll", "@data.always", "SceneFollowCamera", "SceneZone", "SceneResolve",
                        "@machine", "@machval", "@anim", "health", "@data.call:Jump", "@data.call:boom",
                        "@data.fsm.v.linear.vx", "@data.fsm.v.follow.speed",
                        QString("@data.code:Level1") + QChar(1) + "println(\"made\")",
                        QString("@data.code:Level2") + QChar(1) + "println(\"made\")",
                        QString("@data.code:Level3") + QChar(1) + "x = 1\ny = 2"};
    for (const QString kind : {"goto", "setvar", "sfx", "call", "destroy", "loselife", "newgame", "spawn", "damage",
                                "music", "anim", "behaviour"})
        keys << "@data.act." + kind;
    for (const QString kind : {"every", "key", "var", "collide", "zone"}) keys << "@data.rule." + kind;
    for (const QString kind : {"timer", "touch", "var", "near"}) keys << "@data.fsm.tr." + kind;
    for (const auto& def : uSceneComponents::BehaviourDefs()) keys << def.Id << "@data.beh." + def.Id;
    for (const QString& field : BodyFieldNames()) keys << "@data." + field;
    return keys;
}

// The user texts of the quoting tests, as the names a room can bring.
const QStringList kOddNames = {"say \"hi\"", "it's", "back\\\"slash", "trailing\\", "lf\nhere", "tab\there",
                               QString::fromUtf8("é😀"), "", "\\n is not a break"};

struct TLoaderCase {
    QString Name;
    QStringList Features;
    int Game = 0;  // 0 none, 1 empty, 2 with variables, 3 with odd names
};

// What a build in data mode scans of these rooms, as the build step does.
QStringList RoomFileFeatures(const QStringList& files) {
    QStringList features = {"@data"};
    for (const QString& file : files) {
        TSceneDocument scene;
        scene.LoadFromFile(file);
        QStringList own;
        CollectRuntimeNeeds(scene, own);
        for (const QString& f : own) AddFeature(features, f);
        CollectDataFeatures(scene, features);
    }
    AddDataPiecesUsedByCode(features);
    return features;
}

// The rooms kept as files: the project of the window tests, alone and
// together, and the seeds of the scene fuzzers.
void AddRoomFileCases(std::vector<TLoaderCase>& cases) {
    const QString tests = QString(KIVO_SCENE_GOLDENS) + "/../..";
    const QStringList project = {tests + "/ide/xvfb/scenes/Scenes/Level.scn", tests + "/ide/xvfb/scenes/Scenes/Cave.scn"};
    for (const QString& file : project) cases.push_back({"room-" + QFileInfo(file).baseName(), RoomFileFeatures({file}), 1});
    cases.push_back({"project-xvfb", RoomFileFeatures(project), 1});
    for (const char* seed : {"room_source/full", "room_source/level", "scene/level", "scene_check/room",
                             "scene_inspect/room", "scene_inspect/sketch", "scene_canvas/far", "scene_canvas/level"}) {
        const QString file = tests + "/fuzz/corpus_" + seed + ".scn";
        cases.push_back({"seed-" + QString(seed).replace('/', '-'), RoomFileFeatures({file}), 2});
    }
}

std::vector<TLoaderCase> LoaderCases() {
    const QStringList keys = LoaderKeys();
    std::vector<TLoaderCase> cases;
    cases.push_back({"none", {"@data"}, 0});
    cases.push_back({"all", QStringList{"@data"} + keys, 2});
    for (int k = 0; k < keys.size(); ++k) {
        cases.push_back({QString("alone-%1").arg(k), {"@data", keys[k]}, 2});
        QStringList rest = keys;
        rest.removeAt(k);
        cases.push_back({QString("allbut-%1").arg(k), QStringList{"@data"} + rest, k % 4});
    }
    std::mt19937 random(91);
    for (int n = 0; n < 600; ++n) {
        const double share = n % 3 == 0 ? 0.15 : n % 3 == 1 ? 0.5 : 0.85;
        std::bernoulli_distribution pick(share);
        TLoaderCase c{QString("mix-%1").arg(n), {"@data"}, n % 4};
        for (const QString& key : keys)
            if (pick(random)) c.Features << key;
        cases.push_back(c);
    }
    for (int n = 0; n < kOddNames.size(); ++n) {
        const QString& odd = kOddNames[n];
        cases.push_back({QString("odd-%1").arg(n),
                         {"@data", "@data.rules", "@data.start", "@data.act.call", "@data.act.setvar",
                          "@data.rule.var", "@data.call:" + odd, "@data.code:" + odd + QChar(1) + "println(1)"},
                         3});
    }
    AddRoomFileCases(cases);
    // The keys that came after the cases above were captured: the "Show a
    // variable" texts alone, with a sprite fixed on screen, without a game;
    // a spawner on a marker; and all of them with every other key.
    const QStringList later = {"@data.showvar", "@data.showsprite", "@data.spriteless"};
    cases.push_back({"showvar", {"@data", later[0]}, 2});
    cases.push_back({"showvar-sprite", {"@data", later[0], later[1]}, 2});
    cases.push_back({"showvar-nogame", {"@data", later[0], later[1]}, 0});
    cases.push_back({"spriteless", {"@data", "@data.tpl", "@data.beh.spawner", "spawner", later[2]}, 2});
    // A game loop that calls SceneUpdate over rooms with no program.
    cases.push_back({"update-named", {"@data", "SceneUpdate"}, 2});
    cases.push_back({"later-all", QStringList{"@data"} + keys + later, 2});
    return cases;
}

void FillGame(TSceneGame& game, int kind) {
    if (kind == 2) {
        game.AddVariable("coins");
        game.AddVariable("best")->type = 1;
    } else if (kind == 3) {
        for (const QString& odd : kOddNames) game.AddVariable(odd);
    }
}

// Every piece of the loader, kept or not, then the runtime written with it.
QByteArray LoaderText(const TLoaderCase& c) {
    TSceneGame game;
    FillGame(game, c.Game);
    const TSceneGame* g = c.Game == 0 ? nullptr : &game;
    QString out;
    for (const auto& p : DataLoaderPieces(c.Features, g)) out += "=== " + p.name + "\n" + p.text;
    out += "=== runtime\n" + SharedRuntimeText(c.Features, g);
    return out.toUtf8();
}
}  // namespace

// The cases in parts of their own, each every kLoaderParts-th case, so that
// the parts run beside each other.
constexpr int kLoaderParts = 8;
class LoaderOutput : public ::testing::TestWithParam<int> {};

TEST_P(LoaderOutput, EveryCaseByteForByteAsBefore) {
    // Rewriting the kept hashes takes every case: the first part does it.
    const bool update = qEnvironmentVariableIsSet("KIVO_UPDATE_GOLDENS");
    if (update && GetParam() != 0) GTEST_SKIP() << "the first part rewrites the hashes of every case";
    const QString manifest = QString(KIVO_SCENE_GOLDENS) + "/loader.sha256";
    const std::vector<TLoaderCase> cases = LoaderCases();
    QByteArray written;
    QMap<QString, QByteArray> expected;
    for (const QByteArray& line : ReadTextFile(manifest).split('\n'))
        if (const qsizetype cut = line.indexOf(' '); cut > 0)
            expected[QString::fromUtf8(line.left(cut))] = line.mid(cut + 1);
    QTemporaryDir dir;
    dir.setAutoRemove(false);
    int compared = 0, differ = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (!update && static_cast<int>(i % kLoaderParts) != GetParam()) continue;
        const TLoaderCase& c = cases[i];
        const QByteArray text = LoaderText(c);
        const QByteArray hash = QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex() + " " +
                                QByteArray::number(text.size());
        written += c.Name.toUtf8() + " " + hash + "\n";
        if (qEnvironmentVariableIsSet("KIVO_LOADER_TEXTS"))
            WriteTextFile(qEnvironmentVariable("KIVO_LOADER_TEXTS") + "/" + c.Name + ".txt", text);
        ++compared;
        if (expected.value(c.Name) != hash) {
            ++differ;
            WriteTextFile(dir.filePath(c.Name + ".txt"), text);
            ADD_FAILURE() << c.Name.toStdString() << " differs; written to "
                          << dir.filePath(c.Name + ".txt").toStdString();
        }
    }
    if (qEnvironmentVariableIsSet("KIVO_UPDATE_GOLDENS")) WriteTextFile(manifest, written);
    EXPECT_EQ(expected.size(), qsizetype(cases.size()));
    if (differ == 0) dir.remove();
    std::printf("loader cases compared: %d\n", compared);
}

INSTANTIATE_TEST_SUITE_P(Parts, LoaderOutput, ::testing::Range(0, kLoaderParts));
