// Rules and actions as data: the start actions and rules sections of a room
// record, and the action records the state machines share.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/catalogue/uSceneComponents.h"

#include <algorithm>
#include <cmath>

namespace uSceneCodeGen {
namespace {
// The position of a kind in its list is both the number written to the table and the case label in
// the switches below, so "key" is rule 1 and "spawn" is action 7. A kind inserted in the middle
// would shift the codes after it and break those switches; add new ones at the end.
const QStringList kRuleKinds = {"every", "key", "var", "collide", "zone"};
const QStringList kActionKinds = {"goto",    "setvar", "sfx",   "call",  "destroy", "loselife",
                                  "newgame", "spawn",  "damage", "music", "anim",    "behaviour"};

// Gives the first position SceneSameText accepts, or -1, which the writers test for before they
// switch on the code.
int KindIndex(const QStringList& kinds, const QString& kind) {
    for (int i = 0; i < kinds.size(); ++i)
        if (SceneSameText(kinds[i], kind)) return i;
    return -1;
}

// The whole trimmed text must be an integer: "12" gives 12, while "", "12.5" and "abc" give the
// fallback. No range is applied here, so callers clamp where the field needs it.
int IntOr(const QString& text, int fallback) {
    bool ok = false;
    const int v = SceneTrim(text).toInt(&ok);
    return ok ? v : fallback;
}

// An action's or rule's value, the definition's default standing in.
struct TFields {
    TSceneRuleDef Def;
    // A reference, so the values must outlive this object. Def is held by value, which lets
    // WriteAction start with an empty one and have FindRuleAction fill it in.
    const TSceneValues& Values;
    QString Get(const QString& key) const { return uSceneComponents::RuleFieldValue(Def, Values, key); }
    QString Trimmed(const QString& key) const { return SceneTrim(Get(key)); }
};

// Each branch writes a selector byte and then a text, empty for the subject and the other, so the
// record keeps one shape. A target that is neither word is taken as a tag. WriteAction uses a
// further selector, 3, for every object in the room.
void PutWhom(TSceneWorldWriter& w, const TFields& f) {
    const QString target = f.Get("target");
    if (target == "subject") {
        w.PutByte(0);
        w.PutText({});
    } else if (target == "other") {
        w.PutByte(1);
        w.PutText({});
    } else {
        w.PutByte(2);
        w.PutText(f.Trimmed("tag"));
    }
}

// Writes one of two layouts, told apart by the first byte: 1 for the explosion, 0 for a tone.
// Numbers are clamped after the fallback is applied, so a volume of 999 becomes 255 and one that
// does not parse becomes 180.
void PutSound(TSceneWorldWriter& w, const TFields& f) {
    const int channel = std::clamp(IntOr(f.Get("channel"), 1), 0, 3);
    const int volume = std::clamp(IntOr(f.Get("volume"), 180), 0, 255);
    // The lower bound also keeps the division by pitch below away from zero.
    const int pitch = std::clamp(IntOr(f.Get("pitch"), 100), 25, 400);
    const QString effect = f.Get("effect");
    if (effect == "explosion") {
        w.PutByte(1);
        w.PutByte(volume);
        // This value falls as the pitch rises: pitch 100 gives 24, 400 gives 6 and 25 gives 96.
        // The channel is not part of this layout.
        w.PutByte(std::clamp(static_cast<int>(std::nearbyint(2400.0 / pitch)), 1, 255));
        return;
    }
    struct TTone {
        const char* name;
        int wave, from, to, ms;
    };
    static const TTone tones[] = {{"jump", 0, 330, 880, 140},  {"coin", 0, 988, 1319, 90}, {"hit", 1, 220, 90, 180},
                                  {"powerup", 2, 440, 1760, 420}, {"blip", 0, 660, 660, 60}, {"fall", 2, 700, 110, 520}};
    // Stays in use when the effect's name matches no row of the table.
    TTone tone{"", 1, 1400, 220, 160};
    for (const TTone& t : tones)
        if (effect == t.name) tone = t;
    // Scales both ends of the sweep by the pitch in percent, so "coin" at pitch 200 runs from 1976
    // to 2638. The upper limit keeps the result within a 16-bit word.
    const auto frequency = [pitch](int hz) {
        return std::clamp(static_cast<int>(std::nearbyint(hz * pitch / 100.0)), 20, 20000);
    };
    w.PutByte(0);
    w.PutByte(channel);
    w.PutWord(frequency(tone.from));
    w.PutWord(frequency(tone.to));
    w.PutByte(volume);
    w.PutByte(tone.wave);
    w.PutWord(tone.ms);
}

// The first byte names the layout that follows: 0 a point, 1 a zone, 2 the subject, 3 the other.
// The subject and the other are tested first, then a zone that can be found, and x and y are the
// last resort.
void PutSpawnPlace(TSceneWorldWriter& w, const TSceneDocument& scene, const TFields& f, const TScenePrefab& prefab) {
    const QString at = f.Get("at");
    const double x = NumberOr(f.Get("x"), 0), y = NumberOr(f.Get("y"), 0);
    if (at == "at the subject" || at == "at the other") {
        w.PutByte(at == "at the subject" ? 2 : 3);
        w.PutNumber(x);
        w.PutNumber(y);
        const QString face = f.Get("face");
        // "true" counts the same as "like it"; a text that is none of the three choices writes 0.
        w.PutByte(face == "like it" || face == "true" ? 1 : face == "like it, drawn facing left" ? 2 : 0);
        w.PutBool(prefab.element && prefab.element->FindComponent("linear") != nullptr);
        return;
    }
    if (const TSceneElement* zone = scene.FindZone(f.Trimmed("zone"))) {
        w.PutByte(1);
        w.PutNumber(zone->x);
        w.PutNumber(zone->y);
        // Writes the size less one, so a zone 32 wide gives 31. A width or height of zero or less
        // gives 0 instead of a negative number.
        w.PutWord(std::max(0, zone->w - 1));
        w.PutWord(std::max(0, zone->h - 1));
        return;
    }
    w.PutByte(0);
    w.PutNumber(x);
    w.PutNumber(y);
}

}  // namespace

int RuleKindCode(const QString& kind) { return KindIndex(kRuleKinds, kind); }
int ActionKindCode(const QString& kind) { return KindIndex(kActionKinds, kind); }

// The variable's type, not the look of the text, picks the leading byte: 1 false, 2 true, 3 a
// number, 4 a text. A text variable holding "5" is therefore still written as text, untrimmed.
void WriteVariableValue(TSceneWorldWriter& w, const TSceneVariable& variable, const QString& text) {
    if (variable.type == 2) {
        const QString t = SceneTrim(text);
        w.PutByte(SceneSameText(t, "true") || t == "1" ? 2 : 1);
        w.PutWord(0);
        return;
    }
    if (variable.type == 3) {
        w.PutByte(4);
        w.PutText(text);
        return;
    }
    double v = 0;
    // Text that is not a number counts as 0. Type 0 then drops the fraction towards zero, so 2.9
    // becomes 2 and -2.9 becomes -2.
    if (!uSceneTypes::TryParseNumber(text, v)) v = 0;
    if (variable.type == 0) v = std::trunc(v);
    // Remembers whether the writer had an error before this number, so the variable's name is
    // added only to an error that this write caused.
    const bool clean = w.FirstError().isEmpty();
    w.PutByte(3);
    w.PutNumber(v);
    if (clean && !w.FirstError().isEmpty()) w.ExtendError(QString(" (variable \"%1\")").arg(variable.name));
}

// Called twice per action: first with write off to learn whether it can be stored, then with write
// on for those that passed. Every error return comes before the first byte is put, so a refused
// action leaves nothing in the table. The second call repeats the checks because they also look up
// the variable, template, music and behaviour that the writing part uses.
QString WriteAction(TSceneWorldWriter& w, const TSceneDocument& scene, const TSceneAction& action, bool write) {
    const int code = ActionKindCode(action.kind);
    TFields f{{}, action.values};
    // FindRuleAction also fills f.Def, which the field lookups below depend on, so it must run
    // before the first f.Get.
    if (code < 0 || !uSceneComponents::FindRuleAction(action.kind, f.Def))
        return "the action \"" + uSceneComponents::RuleActionLabel(action.kind) + "\" does not run as data yet";
    bool isGame = false;
    TSceneVariable* variable = nullptr;
    const TScenePrefab* prefab = nullptr;
    int prefabIndex = -1;
    TSceneComponentDef behaviour;
    QString music;
    switch (code) {
    case 1:
        variable = FindVariableRef(&scene, f.Trimmed("variable"), isGame);
        if (!variable || !isGame)
            return "\"Change a variable\" on " + f.Trimmed("variable") + " does not run as data yet: only game variables do";
        break;
    case 3:
        if (f.Trimmed("fn").isEmpty()) return "\"Call\" has no function name";
        // A word of the language as a function name would break the whole
        // runtime's compile, so it never reaches the table.
        if (uSceneComponents::IsReservedWord(SceneIdent(f.Trimmed("fn"))))
            return "\"Call\" names \"" + SceneIdent(f.Trimmed("fn")) + "\", a word of the language";
        break;
    case 7:
        prefabIndex = scene.IndexOfPrefab(f.Trimmed("prefab"));
        if (prefabIndex < 0) return "template \"" + f.Get("prefab") + "\" does not exist in this room";
        // The highest index accepted is 254, which makes 255 templates and fits the single byte
        // written for it.
        if (prefabIndex >= 255) return "a room holds 255 templates as data";
        prefab = scene.prefabs[static_cast<size_t>(prefabIndex)].get();
        break;
    case 9:
        // Stopping needs no track, so the name is not checked and an empty text is written in its
        // place.
        if (f.Get("mode") != "stop") {
            music = MusicResourcePath(f.Trimmed("music"));
            if (music.isEmpty()) return "music \"" + f.Get("music") + "\" is not in the project";
        }
        break;
    case 11:
        if (!uSceneComponents::FindBehaviourByName(f.Trimmed("behaviour"), behaviour) || behaviour.ListName.isEmpty())
            return "\"" + f.Trimmed("behaviour") + "\" is not a behaviour that can be turned on or off";
        break;
    default:
        break;
    }
    if (!write) return {};
    w.PutByte(code);
    // The operands must follow in exactly this order, as nothing in the record names them. Kinds 5
    // and 6, "loselife" and "newgame", have none and consist of the code byte alone.
    switch (code) {
    case 0: {
        const QString room = f.Trimmed("scene");
        // The room index knows a room by its file's name, not its title.
        w.PutText(room == "(this room)" ? RoomIndexName(scene) : room);
        break;
    }
    case 1: {
        const QString op = f.Get("op");
        w.PutText(variable->name);
        // An operation that is not "set", "subtract" or "multiply" is written as 1.
        w.PutByte(op == "set" ? 0 : op == "subtract" ? 2 : op == "multiply" ? 3 : 1);
        WriteVariableValue(w, *variable, f.Get("value"));
        break;
    }
    case 2: PutSound(w, f); break;
    case 3: w.PutText(SceneIdent(f.Trimmed("fn"))); break;
    case 4: PutWhom(w, f); break;
    case 7:
        w.PutByte(prefabIndex);
        PutSpawnPlace(w, scene, f, *prefab);
        break;
    case 8:
        PutWhom(w, f);
        w.PutWord(std::clamp(IntOr(f.Get("amount"), 1), 0, 65535));
        break;
    case 9: {
        const QString mode = f.Get("mode");
        w.PutByte(mode == "stop" ? 2 : mode == "play once" ? 1 : 0);
        w.PutText(music);
        break;
    }
    case 10: {
        PutWhom(w, f);
        const int first = IntOr(f.Get("first"), 0);
        // A last frame that does not parse takes the first one, which gives a single frame.
        const int last = IntOr(f.Get("last"), first);
        w.PutByte(std::clamp(first, 0, 255));
        w.PutByte(std::clamp(last, 0, 255));
        w.PutNumber(std::clamp(NumberOr(f.Get("fps"), 8), 0.1, 120.0));
        // The mode is stored as its position in the list, "pingpong" being 2; a negative result
        // for an unknown mode is raised to 0, "loop".
        w.PutByte(std::max(0, uSceneComponents::ChoiceIndex("loop|once|pingpong", f.Get("mode"))));
        break;
    }
    case 11:
        w.PutByte(BehaviourNumber(behaviour.Id));
        w.PutBool(f.Get("mode") == "on");
        w.PutByte(behaviour.StopMode);
        if (f.Get("target") == "every object in the room") {
            w.PutByte(3);
            w.PutText({});
        } else {
            PutWhom(w, f);
        }
        break;
    default: break;
    }
    return {};
}

// Gathers the actions of all enabled start events into one list, in scene order. The count byte
// comes before the actions, so the ones that cannot be stored have to be sorted out, each with a
// message, before anything is written.
void WriteStartActions(TSceneWorldWriter& w, const TSceneDocument& scene, QStringList& messages) {
    std::vector<const TSceneAction*> passing;
    for (const auto& event : scene.events) {
        if (!event->enabled || !SceneSameText(event->kind, "start")) continue;
        for (const auto& action : event->actions) {
            const QString error = WriteAction(w, scene, *action, false);
            if (error.isEmpty()) passing.push_back(action.get());
            else messages << "When the room starts: " + error + ".";
        }
    }
    if (passing.size() > 255) w.Record("more than 255 start actions cannot go in the table");
    w.PutByte(static_cast<std::int32_t>(std::min<size_t>(passing.size(), 255)));
    for (const TSceneAction* action : passing) WriteAction(w, scene, *action, true);
}

namespace {
// A null list means the caller does not want the keys, and nothing is collected.
void AddRuleKey(QStringList* keys, const QString& key) {
    if (keys) AddDataKey(*keys, key);
}

// Writes the operands of one rule and notes in keys the runtime features this rule makes
// necessary. It relies on WriteRules having dropped rules whose variable or zone cannot be found,
// since both pointers are used here without a test.
void PutRuleFields(TSceneWorldWriter& w, const TSceneDocument& scene, int code, const TFields& f, QStringList* keys) {
    switch (code) {
    case 0:
        // The floor keeps a period of zero or less from reaching the table; text that is not a
        // number gives 2 seconds.
        w.PutNumber(std::max(0.01, NumberOr(f.Get("seconds"), 2)));
        w.PutBool(f.Get("once") == "true");
        break;
    case 1: {
        // The field's definition, when there is one, turns the chosen control into its stored
        // text, which must be an integer for the byte below.
        const QString control = f.Def.Fields.empty()
                                    ? f.Get("control")
                                    : FieldValueText(scene, f.Def.Fields.front(), f.Get("control"), nullptr);
        const bool held = f.Get("mode") == "while held";
        const double cooldown = NumberOr(f.Get("cooldown"), 0);
        w.PutByte(IntOr(control, 14));
        w.PutBool(held);
        w.PutText(f.Trimmed("tag"));
        w.PutNumber(cooldown);
        if (held) AddRuleKey(keys, "@data.held");
        if (!f.Trimmed("tag").isEmpty()) AddRuleKey(keys, "@data.keytag");
        if (cooldown > 0) AddRuleKey(keys, "@data.cooldown");
        break;
    }
    case 2: {
        bool isGame = false;
        const TSceneVariable* variable = FindVariableRef(&scene, f.Trimmed("variable"), isGame);
        w.PutText(variable->name);
        // The operator is stored as its position in the list, so "<=" is 3; one that is not found
        // becomes 0, "==".
        w.PutByte(std::max(0, uSceneComponents::ChoiceIndex("==|!=|<|<=|>|>=", f.Get("op"))));
        WriteVariableValue(w, *variable, f.Get("value"));
        w.PutBool(f.Get("once") == "true");
        break;
    }
    case 3: {
        const QString a = f.Trimmed("taga"), b = f.Trimmed("tagb");
        const double cooldown = NumberOr(f.Get("cooldown"), 0);
        w.PutText(a);
        w.PutText(b);
        w.PutNumber(cooldown);
        // The comparison is exact after trimming, so tags that differ in capitals do not ask for
        // the same-tag key.
        if (a == b) AddRuleKey(keys, "@data.sametag");
        if (cooldown > 0) AddRuleKey(keys, "@data.cooldown");
        break;
    }
    case 4: {
        const TSceneElement* zone = scene.FindZone(f.Trimmed("zone"));
        w.PutText(f.Trimmed("tag"));
        w.PutNumber(zone->x);
        w.PutNumber(zone->y);
        // Unlike the spawn zone, this is the full size, and never less than 1.
        w.PutWord(std::max(1, zone->w));
        w.PutWord(std::max(1, zone->h));
        const bool entering = f.Get("mode") == "enter";
        w.PutBool(entering);
        // A mode other than "enter" needs the extra key.
        if (!entering) AddRuleKey(keys, "@data.zonein");
        break;
    }
    default: break;
    }
}
}  // namespace

// Works in two passes, as the number of rules comes before the rules. The first keeps those that
// can be stored, and the second writes each as kind, length, operands, action count and actions. A
// rule whose actions are all refused is still written, with a count of 0.
void WriteRules(TSceneWorldWriter& w, const TSceneDocument& scene, QStringList& messages, QStringList* keys) {
    std::vector<std::pair<const TSceneEvent*, TSceneRuleDef>> kept;
    for (const auto& event : scene.events) {
        if (!event->enabled || SceneSameText(event->kind, "start")) continue;
        TSceneRuleDef def;
        const int code = RuleKindCode(event->kind);
        if (code < 0 || !uSceneComponents::FindRuleEvent(event->kind, def)) {
            messages << QString("The rule \"%1\" does not run as data yet.").arg(uSceneComponents::RuleEventLabel(event->kind));
            continue;
        }
        const TFields f{def, event->values};
        if (code == 2) {
            bool isGame = false;
            const TSceneVariable* v = FindVariableRef(&scene, f.Trimmed("variable"), isGame);
            if (!v || !isGame) {
                messages << "the rule on " + f.Get("variable") + " does not run as data yet: only game variables do.";
                continue;
            }
        }
        // A collision or zone rule with a tag left blank, or with no such zone, is left out
        // without a message.
        if (code == 3 && (f.Trimmed("taga").isEmpty() || f.Trimmed("tagb").isEmpty())) continue;
        if (code == 4 && (f.Trimmed("tag").isEmpty() || !scene.FindZone(f.Trimmed("zone")))) continue;
        kept.emplace_back(event.get(), def);
    }
    if (kept.size() > 255) w.Record("more than 255 rules cannot go in the table");
    w.PutByte(static_cast<std::int32_t>(std::min<size_t>(kept.size(), 255)));
    for (const auto& [event, def] : kept) {
        const int code = RuleKindCode(event->kind);
        w.PutByte(code);
        // The length is not known yet, so a zero word holds its place and its position is kept for
        // the patch at the end.
        const std::int32_t lengthAt = w.Position();
        w.PutWord(0);
        PutRuleFields(w, scene, code, TFields{def, event->values}, keys);
        std::vector<const TSceneAction*> passing;
        for (const auto& action : event->actions) {
            const QString error = WriteAction(w, scene, *action, false);
            if (error.isEmpty()) passing.push_back(action.get());
            else
                messages << "Rule \"" + uSceneComponents::RuleEventLabel(event->kind) + "\": " + error + ".";
        }
        if (passing.size() > 255) w.Record("a rule with more than 255 actions cannot go in the table");
        w.PutByte(static_cast<std::int32_t>(std::min<size_t>(passing.size(), 255)));
        for (const TSceneAction* action : passing) WriteAction(w, scene, *action, true);
        // Counts the bytes after the length word, hence the 2 taken off for the word itself: with
        // the word at 10 and the record ending at 52, the length is 40. It must come after the
        // last action is written.
        w.PatchWord(lengthAt, w.Position() - lengthAt - 2);
    }
}
}  // namespace uSceneCodeGen
