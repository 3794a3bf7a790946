// The actions of the data-mode loader (SceneDo, SceneGameSet, SceneCall) and
// what it rebuilds of the objects' programs: behaviours, template copies,
// state machines, creation code, the followed camera and the zones. Their
// fixed text is templates/loader_actions.kvo; here are the lists it is filled with.
#include "scenes/codegen/uSceneCodeGenLoader.h"

#include "scenes/codegen/uSceneCodeGenData.h"

namespace uSceneCodeGen {
namespace {
QString ActionsPiece(const QString& piece, const TLoaderSwitches& s, const TKvoTemplate::TValues& values = {}) {
    return LoaderPiece("loader_actions.kvo", piece, s, values);
}

// One branch per item: "if" for the first, "elsif" after it, "end" after all.
QStringList Branches(const QStringList& tests, const std::vector<QStringList>& bodies = {}) {
    QStringList lines;
    for (qsizetype i = 0; i < tests.size(); ++i) {
        lines << (i == 0 ? "if " : "elsif ") + tests[i];
        // Bodies may be fewer than the tests or absent: a test without one carries its whole
        // statement after "then" on the same line.
        if (size_t(i) < bodies.size()) lines << bodies[size_t(i)];
    }
    // No tests give no lines at all, since an "end" without its "if" would break the text of the
    // piece.
    if (!tests.isEmpty()) lines << "end";
    return lines;
}

// Needs s.Game to be set, as it is dereferenced without a test.
QString GameSetPiece(const TLoaderSwitches& s) {
    // Exactly the variables the game-variables section holds: a name left out
    // for a clash of identifiers gets no branch and stores nothing.
    const auto fields = GameVariableFields(*s.Game);
    // Both lists are filled in the same pass, so a name that can be read can also be stored. A
    // variable score with the identifier score gives one branch that copies sceneGame.score to v
    // and one that copies v to sceneGame.score.
    QStringList gets, sets;
    TLoaderText clamped;
    for (const auto& [name, ident] : fields) {
        gets << QString("(name == %1) then v = sceneGame.%2").arg(QuotedText(name), ident);
        sets << QString("(name == %1) then sceneGame.%2 = v").arg(QuotedText(name), ident);
        // What the clamp made of it, so the value returned is the one stored.
        if (name == "health" || name == "maxHealth")
            clamped.Add(QString("if (name == %1) then v = sceneGame.%2 end").arg(QuotedText(name), ident));
    }
    return ActionsPiece("SceneGameSet", s, {{"gets", Branches(gets)}, {"sets", Branches(sets)},
                                            {"clamped", clamped.Lines}});
}

// The call's name serves both as the text compared and as the function called, so an entry of
// s.Calls has to be a valid function name of the generated program.
QString CallPiece(const TLoaderSwitches& s) {
    QStringList tests;
    for (const QString& call : s.Calls) tests << QString("(name == %1) then %2(spr, other, room)").arg(QuotedText(call), call);
    return ActionsPiece("SceneCall", s, {{"calls", Branches(tests)}});
}

// The branches must read literals in the order WriteBehaviours puts them: the struct's fields as
// the catalogue lists them, then the values of the InitCode assignments. A change to one side
// needs the same change to the other.
QString BehReadPiece(const TLoaderSwitches& s) {
    QStringList tests;
    std::vector<QStringList> bodies;
    for (const auto& def : s.Behaviours) {
        const int number = BehaviourNumber(def.Id);
        tests << QString("(k == %1) then    // %2").arg(number).arg(def.Id);
        QStringList body;
        if (!def.StructName.isEmpty()) {
            QString args;
            for (size_t f = 0; f < def.Fields.size(); ++f) {
                // One statement per field fixes the order of the reads. For behaviour 3 with two
                // fields this gives b3_0 and b3_1, then an append of the struct built from s, b3_0
                // and b3_1.
                body << QString("    var b%1_%2 = SceneLit()").arg(number).arg(f);
                args += QString(", b%1_%2").arg(number).arg(f);
            }
            body << QString("    room.%1.append(%2(s%3))").arg(def.ListName, def.StructName, args);
        }
        // Only the sprite field before "=" is needed here, because the record already holds the
        // resolved value. InitCode of another shape leaves the list empty and adds no read.
        QStringList assignments;
        if (SpriteFieldAssignments(def.InitCode, assignments))
            for (const QString& a : assignments) body << QString("    s.%1 = SceneLit()").arg(a.section('=', 0, 0));
        bodies.push_back(body);
    }
    return ActionsPiece("SceneBehRead", s, {{"reads", Branches(tests, bodies)}});
}

// These are separate tests that return at once, so they need no chain. A behaviour without a list
// gets no line.
QString BehListPiece(const TLoaderSwitches& s) {
    TLoaderText lists;
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty())
            lists.Add(QString("if (k == %1) then return room.%2 end").arg(BehaviourNumber(def.Id)).arg(def.ListName));
    return ActionsPiece("SceneBehList", s, {{"lists", lists.Lines}});
}

// Number and Field are the two indexes the generated code compares with k and f; Key is the member
// it then reads or writes.
struct TStateValue {
    int Number, Field;
    QString Key;
};

// Turns "behaviour.field" names into indexes, split at the first dot. A name without a dot, or
// whose behaviour or field the catalogue lacks, is dropped, so no branch is made for it.
std::vector<TStateValue> StateValueFields(const TLoaderSwitches& s) {
    std::vector<TStateValue> out;
    for (const QString& v : s.StateValues) {
        const qsizetype dot = v.indexOf('.');
        TSceneComponentDef def;
        if (dot < 0 || !uSceneComponents::FindBehaviourDef(v.left(dot), def)) continue;
        const int field = BehaviourFieldIndex(def, v.mid(dot + 1));
        if (field < 0) continue;
        out.push_back({BehaviourNumber(def.Id), field, def.Fields[static_cast<size_t>(field)].Key});
    }
    return out;
}

// Get and put come from the same list and so cover the same pairs of k and f.
void AddBehValuePieces(const TLoaderSwitches& s, TScenePreludePieces& pieces) {
    TLoaderText gets;
    QStringList puts;
    for (const TStateValue& v : StateValueFields(s)) {
        gets.Add(QString("if (k == %1 and f == %2) then return b.%3 end").arg(v.Number).arg(v.Field).arg(v.Key));
        puts << QString("(k == %1 and f == %2) then b.%3 = v").arg(v.Number).arg(v.Field).arg(v.Key);
    }
    pieces.push_back({"SceneBehGet", ActionsPiece("SceneBehGet", s, {{"gets", gets.Lines}})});
    pieces.push_back({"SceneBehPut", ActionsPiece("SceneBehPut", s, {{"puts", Branches(puts)}})});
}

// Codes and CodeRooms run in parallel: entry i of one belongs to entry i of the other. Code shared
// by rooms A and B is emitted once, under a test that joins both names with "or".
QString RoomCodePiece(const TLoaderSwitches& s) {
    QStringList tests;
    std::vector<QStringList> bodies;
    for (qsizetype i = 0; i < s.Codes.size(); ++i) {
        QStringList rooms;
        for (const QString& room : s.CodeRooms[i].split(QChar(1))) rooms << "name == " + QuotedText(room);
        tests << "(" + rooms.join(" or ") + ") then";
        QStringList body;
        for (const QString& line : QString(s.Codes[i]).remove('\r').split('\n')) body << "    " + line;
        bodies.push_back(body);
    }
    return ActionsPiece("SceneRoomCode", s, {{"codes", Branches(tests, bodies)}});
}

}  // namespace

QString SceneDoPiece(const TLoaderSwitches& s) { return ActionsPiece("SceneDo", s, {{"value", ValueLines(s, "val = ", "d")}}); }

QString SceneGameSetPiece(const TLoaderSwitches& s) { return GameSetPiece(s); }

QString SceneCallPiece(const TLoaderSwitches& s) { return CallPiece(s); }

// Adds the pieces that the switches call for. SceneBehRead also comes with machines alone, and
// SceneBehList with either machines or the behaviour action. The last two pieces are added
// whatever the switches say.
void AddObjectPieces(const TLoaderSwitches& s, TScenePreludePieces& pieces) {
    const auto add = [&](const QString& name, const TKvoTemplate::TValues& values = {}) {
        pieces.push_back({name, ActionsPiece(name, s, values)});
    };
    if (s.beh || s.fsm) pieces.push_back({"SceneBehRead", BehReadPiece(s)});
    if (s.tpl) add("SceneSpawn", {{"bodyFields", BodyFieldLines(s)}});
    if (s.fsm || s.Act("behaviour")) pieces.push_back({"SceneBehList", BehListPiece(s)});
    if (!s.StateValues.isEmpty()) AddBehValuePieces(s, pieces);
    if (s.fsm) {
        add("SceneFsmData");
        add("SceneFsmNew");
        add("SceneFsmEnter", {{"value", ValueLines(s, "vv = ", "m")}});
        add("SceneFsmStep");
    }
    if (s.code) pieces.push_back({"SceneRoomCode", RoomCodePiece(s)});
    add("SceneFollowCamera");
    add("SceneZone");
}
}  // namespace uSceneCodeGen
