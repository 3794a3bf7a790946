// Rule and state actions as lines of the room file.
#include "scenes/codegen/uSceneRoomGen.h"

#include <algorithm>
#include <cmath>

namespace {
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;
using uSceneCodeGen::QuotedText;

QString value(const TSceneRuleDef& def, const TSceneAction& a, const QString& key) {
    return uSceneComponents::RuleFieldValue(def, a.values, key);
}
QString trimmed(const TSceneRuleDef& def, const TSceneAction& a, const QString& key) { return SceneTrim(value(def, a, key)); }

// The whole text must be an integer: "2.5", "3px" and an empty text all give the fallback.
int wholeOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = SceneTrim(text).toInt(&ok);
    return ok ? v : fallback;
}

// A call on the action's target: every object with the tag, the subject, or
// the other object. `call` has %1 where the object goes.
void targeted(QStringList& list, const TSceneRuleDef& def, const TSceneAction& a, const QString& I, const QString& subject,
              const QString& other, const QString& call) {
    // The target expression has three cases: empty means the objects are chosen by tag, "nil"
    // means this event has no such object, and anything else is put in place of %1.
    const QString target = uSceneCodeGen::ActionTargetExpr(def, a, subject, other);
    if (target.isEmpty()) {
        const QString tag = trimmed(def, a, "tag");
        if (tag.isEmpty()) {
            list << I + "// No tag given: not emitted.";
            return;
        }
        const QString t = QuotedText(tag);
        // The emitted test for the tag comes before the loop, so the room file does not index a
        // tag that room.tagged lacks.
        list << I + "if (room.tagged.contains(" + t + ")) then"
             << I + "    foreach (var td in room.tagged[" + t + "]) " + call.arg("td") + " end" << I + "end";
    } else if (target == "nil") {
        list << I + "// This event has no " + CommentText(value(def, a, "target")) + ": not emitted.";
    } else {
        list << I + call.arg(target);
    }
}

// Emits an assignment to a room or game variable. With the operation "subtract" and the value 1
// the line reads r = r - 1, where r is the variable's reference; an operation that is not known
// adds.
void setVariable(QStringList& list, const TRoomGenContext& g, const TSceneRuleDef& def, const TSceneAction& a, const QString& I) {
    const uSceneCodeGen::TVariableRef ref = uSceneCodeGen::VariableRefExpr(*g.Scene, trimmed(def, a, "variable"));
    if (ref.Reference.isEmpty()) {
        list << I + "// " + CommentText(ref.Error) + ": not emitted.";
        return;
    }
    const QString L = uSceneCodeGen::TypedValueText(ref.Variable, value(def, a, "value"));
    const QString op = trimmed(def, a, "op");
    const QString r = ref.Reference;
    if (SceneSameText(op, "set")) list << I + r + " = " + L;
    else if (SceneSameText(op, "subtract")) list << I + r + " = " + r + " - " + L;
    else if (SceneSameText(op, "multiply")) list << I + r + " = " + r + " * " + L;
    else list << I + r + " = " + r + " + " + L;
    // A write to the game's health or maxHealth is followed by the clamp call. A room variable
    // with one of these names gets none.
    if (ref.IsGame && (ref.Variable->name == "health" || ref.Variable->name == "maxHealth")) list << I + "SceneGameClamp()";
}
double numberOr(const QString& text, double fallback) {
    double v = 0;
    return uSceneCodeGen::ParseNumber(SceneTrim(text), v) ? v : fallback;
}

void spawn(QStringList& list, TRoomGenContext& g, const TSceneRuleDef& def, const TSceneAction& a, const QString& I,
           const QString& subject, const QString& other) {
    const TSceneDocument& s = *g.Scene;
    // The template's position in the room's list goes into the emitted call as a number, so the
    // room file must be generated again when the order of the templates changes.
    const int idx = s.IndexOfPrefab(trimmed(def, a, "prefab"));
    if (idx < 0) {
        list << I + "// Template \"" + CommentText(value(def, a, "prefab")) + "\" does not exist in this room: not emitted.";
        return;
    }
    const QString at = trimmed(def, a, "at");
    // Empty means no anchor was asked for, while "nil" means one was asked for but the rule has
    // none. The two are handled apart below: the first spawns in a zone or at x, y, the second
    // emits a comment.
    const QString anchor = SceneSameText(at, "at the subject") ? subject : SceneSameText(at, "at the other") ? other : QString();
    const QString x = NumberText(numberOr(value(def, a, "x"), 0)), y = NumberText(numberOr(value(def, a, "y"), 0));
    const QString n = QString::number(idx);
    if (anchor.isEmpty()) {
        const TSceneElement* z = s.FindZone(trimmed(def, a, "zone"));
        // A zone takes precedence over x and y. With x = 100 and w = 32 the emitted position is
        // 100 + random(31); the lower bound of 0 keeps an empty zone from passing a negative
        // argument.
        if (z)
            list << I + "room.spawnFn(room, " + n + ", " + NumberText(z->x) + " + random(" + QString::number(std::max(0, z->w - 1)) + "), " +
                        NumberText(z->y) + " + random(" + QString::number(std::max(0, z->h - 1)) + "))";
        else
            list << I + "room.spawnFn(room, " + n + ", " + x + ", " + y + ")";
        return;
    }
    if (anchor == "nil") {
        list << I + "// \"Create from a template\" " + CommentText(value(def, a, "at")) + ", but this rule has none: not emitted.";
        return;
    }
    const QString face = trimmed(def, a, "face");
    const bool left = SceneSameText(face, "like it, drawn facing left");
    // Any other choice spawns without mirroring; "true" is accepted as another spelling of "like
    // it".
    if (!(left || SceneSameText(face, "like it") || SceneSameText(face, "true"))) {
        list << I + "room.spawnFn(room, " + n + ", " + anchor + ".x + (" + x + "), " + anchor + ".y + (" + y + "))";
        return;
    }
    // The counter lives in the room's context and goes up with each mirrored spawn, so the emitted
    // variables sp1, sp2 and so on do not clash within a room file.
    const QString k = QString::number(++g.SpawnCounter), S = "sp" + k;
    // Mirrors the spawn when the anchor is flipped. With x = 8, a flipped anchor puts the object
    // at anchor.x - (8) and toggles its flipX, and an unflipped one puts it at anchor.x + (8) as
    // it is. For art drawn facing left the test is reversed. The brackets keep a negative offset
    // valid, as in anchor.x - (-8), and the nil test covers a spawn that gave no object.
    list << I + "var " + S + " = nil" << I + (left ? "if (" + anchor + ".flipX == false) then" : "if (" + anchor + ".flipX) then")
         << I + "    " + S + " = room.spawnFn(room, " + n + ", " + anchor + ".x - (" + x + "), " + anchor + ".y + (" + y + "))"
         << I + "    if (" + S + " != nil) then" << I + "        " + S + ".flipX = not " + S + ".flipX";
    // Only an enabled Linear motion was appended by <Room>Spawn: a turned-off
    // one would make the last record another object's.
    const TSceneElement* e = s.prefabs[static_cast<size_t>(idx)]->element.get();
    const TSceneComponent* linear = e ? e->FindComponent("linear") : nullptr;
    // The emitted line takes the last Linear record as the new object's, so it must follow the
    // spawn with no other spawn between them. Reversing vx sends the object the way it now faces.
    if (linear && linear->enabled)
        list << I + "        var bl" + k + " = room.behLinear[len(room.behLinear) - 1]" << I + "        bl" + k + ".vx = 0 - bl" + k + ".vx";
    list << I + "    end" << I + "else"
         << I + "    " + S + " = room.spawnFn(room, " + n + ", " + anchor + ".x + (" + x + "), " + anchor + ".y + (" + y + "))" << I + "end";
}
}  // namespace

namespace uSceneCodeGen {

// Pitch is a percentage: 330 Hz at 200 gives 660. A half is rounded to the even number under the
// default rounding mode, so 90 Hz at 25 is 22.5 and becomes 22. The result is kept within 20 to
// 20000.
QString PitchedFrequency(int hz, int pitch) {
    const double f = std::nearbyint(static_cast<double>(hz * pitch) / 100.0);
    return QString::number(static_cast<int>(std::clamp(f, 20.0, 20000.0)));
}

void EmitSoundEffect(QStringList& list, const QString& I, const QString& effect, int channel, int volume, int pitch) {
    // Limits are applied before anything is computed, so callers may pass numbers as the user
    // typed them. The lower limit for pitch also keeps the division for "explosion" away from
    // zero.
    channel = std::clamp(channel, 0, 3);
    volume = std::clamp(volume, 0, 255);
    pitch = std::clamp(pitch, 25, 400);
    struct TTone {
        const char* name;
        const char* wave;
        int start, end, ms;
    };
    // The row without a name is the fallback and is fetched by its index, 6, so a new effect added
    // before it has to move that index too.
    static const TTone tones[] = {{"jump", "SQUARE", 330, 880, 140},    {"coin", "SQUARE", 988, 1319, 90},
                                  {"hit", "SAW", 220, 90, 180},         {"powerup", "TRIANGLE", 440, 1760, 420},
                                  {"blip", "SQUARE", 660, 660, 60},     {"fall", "TRIANGLE", 700, 110, 520},
                                  {"", "SAW", 1400, 220, 160}};
    const QString name = SceneTrim(effect);
    if (SceneSameText(name, "explosion")) {
        // The noise figure runs against the pitch: 100 gives 24, 400 gives 6 and 25 gives 96. The
        // channel is not used for this effect.
        const int r = std::clamp(static_cast<int>(std::nearbyint(2400.0 / pitch)), 1, 255);
        list << I + "Sound.noise(" + QString::number(volume) + ", " + QString::number(r) + ", 0, 450)";
        return;
    }
    // An empty or unknown effect name keeps the fallback row, since the loop replaces it only on a
    // match with a named row.
    const TTone* t = &tones[6];
    for (const TTone& x : tones)
        if (*x.name && SceneSameText(name, x.name)) t = &x;
    list << I + "Sound.tone(" + QString::number(channel) + ", " + PitchedFrequency(t->start, pitch) + ", " + QString::number(volume) +
                ", Sound." + t->wave + ", " + QString::number(t->ms) + ")";
    // A tone that ends where it starts, such as "blip" at 660, needs no slide. "coin" on channel 1
    // at volume 180 and pitch 100 gives Sound.tone(1, 988, 180, Sound.SQUARE, 90) and then
    // Sound.slideFreq(1, 1319, 90).
    if (t->start != t->end)
        list << I + "Sound.slideFreq(" + QString::number(channel) + ", " + PitchedFrequency(t->end, pitch) + ", " + QString::number(t->ms) + ")";
}

// Hands back the caller's expression for the object, which may be "nil". Any other target gives an
// empty string, which targeted takes as a choice by tag.
QString ActionTargetExpr(const TSceneRuleDef& def, const TSceneAction& action, const QString& subject, const QString& other) {
    const QString target = SceneTrim(uSceneComponents::RuleFieldValue(def, action.values, "target"));
    if (SceneSameText(target, "other")) return other;
    if (SceneSameText(target, "subject")) return subject;
    return {};
}

void EmitAction(TRoomGenContext& g, QStringList& list, const TSceneAction& a, const QString& I, const QString& subject,
                const QString& other) {
    TSceneRuleDef def;
    // An action that cannot be translated leaves a comment in the room file instead of stopping
    // the build, here and in the branches below. User text passes through CommentText before it
    // enters such a line.
    if (!uSceneComponents::FindRuleAction(a.kind, def)) {
        list << I + "// Action \"" + CommentText(a.kind) + "\" is unknown to this IDE: not emitted.";
        return;
    }
    const QString kind = def.Id;
    if (SceneSameText(kind, "setvar")) {
        setVariable(list, g, def, a, I);
    } else if (SceneSameText(kind, "destroy")) {
        targeted(list, def, a, I, subject, other, "SceneDestroy(%1)");
    } else if (SceneSameText(kind, "damage")) {
        // A missing or unreadable amount counts as 1.
        const int amount = wholeOr(value(def, a, "amount"), 1);
        targeted(list, def, a, I, subject, other, "SceneDamage(room, %1, " + QString::number(amount) + ")");
    } else if (SceneSameText(kind, "loselife")) {
        list << I + "SceneGameLoseLife()";
    } else if (SceneSameText(kind, "newgame")) {
        list << I + "SceneGameReset()";
    } else if (SceneSameText(kind, "goto")) {
        QString name = trimmed(def, a, "scene");
        // The placeholder is replaced by the room's own name, so the action starts the same room
        // again.
        if (name == "(this room)") name = g.Scene->name;
        list << I + "room.nextScene = " + QuotedText(name);
    } else if (SceneSameText(kind, "call")) {
        const QString name = trimmed(def, a, "fn");
        const QString ident = SceneIdent(name);
        if (name.isEmpty()) list << I + "// No function name given: not emitted.";
        // A name that becomes a word of the language cannot be called.
        else if (uSceneComponents::IsReservedWord(ident))
            list << I + "// \"" + CommentText(name) + "\" is a word of the language, not a function name: not emitted.";
        else list << I + ident + "(" + subject + ", " + other + ", room)";
    } else if (SceneSameText(kind, "music")) {
        if (SceneSameText(trimmed(def, a, "mode"), "stop")) {
            list << I + "Sound.stopMusic()";
        } else {
            const QString name = trimmed(def, a, "music");
            const QString path = MusicResourcePath(name);
            if (path.isEmpty()) {
                list << I + "// Music \"" + CommentText(name) + "\" is not in the project: not emitted.";
            } else {
                // Playing is emitted inside the test, so it runs only when the music was loaded.
                // Any mode other than "stop" and "play once" loops.
                list << I + "if (Sound.loadMusic(" + QuotedText(path) + ")) then"
                     << I + (SceneSameText(trimmed(def, a, "mode"), "play once") ? "    Sound.playMusic(false)" : "    Sound.playMusic(true)")
                     << I + "end";
            }
        }
    } else if (SceneSameText(kind, "sound") && def.Fields.size() >= 4) {
        // The definition's first four fields are used by position: three go before the wave and
        // the fourth after it, so their order in the definition is the argument order of
        // Sound.tone. A definition with fewer fields ends in the last branch, as a comment.
        QStringList args;
        for (int k = 0; k < 4; ++k)
            args << FieldValueText(*g.Scene, def.Fields[static_cast<size_t>(k)], value(def, a, def.Fields[static_cast<size_t>(k)].Key), nullptr);
        list << I + "Sound.tone(" + args[0] + ", " + args[1] + ", " + args[2] + ", Sound.SQUARE, " + args[3] + ")";
    } else if (SceneSameText(kind, "spawn")) {
        spawn(list, g, def, a, I, subject, other);
    } else if (SceneSameText(kind, "behaviour")) {
        const QString b = trimmed(def, a, "behaviour");
        TSceneComponentDef beh;
        if (!uSceneComponents::FindBehaviourByName(b, beh) || beh.ListName.isEmpty()) {
            list << I + "// \"" + CommentText(b) + "\" is not a behaviour that can be turned on or off: not emitted.";
        } else if (!FeatureListHas(g.Features, beh.Id)) {
            list << I + "// No object of this room carries \"" + CommentText(beh.Caption) + "\": not emitted.";
        } else {
            const QString args = QString(SceneSameText(trimmed(def, a, "mode"), "on") ? "true" : "false") + ", " +
                                 QString::number(beh.StopMode);
            // Must be tested before targeted is called: ActionTargetExpr does not know this
            // choice, and it would be taken for a choice by tag.
            if (SceneSameText(trimmed(def, a, "target"), "every object in the room"))
                list << I + "foreach (var tb in room." + beh.ListName + ") SceneBehSet(room, tb, " + args + ") end";
            else
                targeted(list, def, a, I, subject, other, "SceneBehSwitch(room, room." + beh.ListName + ", %1, " + args + ")");
        }
    } else if (SceneSameText(kind, "anim")) {
        const int first = std::clamp(wholeOr(value(def, a, "first"), 0), 0, 255);
        // Without a last frame the first one is used, so first = 4 alone plays 4 to 4, a still
        // picture.
        const int last = std::clamp(wholeOr(value(def, a, "last"), first), 0, 255);
        const double fps = std::clamp(numberOr(value(def, a, "fps"), 8), 0.1, 120.0);
        // An unknown mode gives a negative index, which becomes 0, the place of "loop".
        const int mode = std::max(0, uSceneComponents::ChoiceIndex("loop|once|pingpong", trimmed(def, a, "mode")));
        // The two arg calls bind to the middle string alone. The %1 after "room, " therefore
        // survives for targeted, which puts the object there.
        targeted(list, def, a, I, subject, other,
                 "SceneAnimPlay(room, %1, " + QString("%1, %2, ").arg(first).arg(last) + NumberText(fps) + ", " + QString::number(mode) + ")");
    } else if (SceneSameText(kind, "sfx")) {
        // The fallbacks stand in for empty or unreadable fields; numbers out of range are limited
        // inside EmitSoundEffect.
        EmitSoundEffect(list, I, value(def, a, "effect"), wholeOr(value(def, a, "channel"), 1), wholeOr(value(def, a, "volume"), 180),
                        wholeOr(value(def, a, "pitch"), 100));
    } else {
        list << I + "// Action \"" + CommentText(kind) + "\" has no translation.";
    }
}

void EmitRuleActions(TRoomGenContext& g, QStringList& list, const TSceneEvent& rule, const QString& indent,
                     const QString& subject, const QString& other) {
    // A rule without actions still yields a line, so its block in the room file is not blank.
    if (rule.actions.empty()) {
        list << indent + "// (no actions)";
        return;
    }
    // Actions are emitted in the rule's order and share one context, which carries the spawn
    // counter from one to the next.
    for (const auto& a : rule.actions) EmitAction(g, list, *a, indent, subject, other);
}

}  // namespace uSceneCodeGen
