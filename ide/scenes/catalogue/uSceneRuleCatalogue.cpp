// The catalogues of rule events, actions and state-machine transitions. Their
// ids, keys and choice texts are stored in scene files: they stay exactly so.
#include "scenes/catalogue/uSceneComponents.h"

namespace {
// Fills the event, action and transition lists of a catalogue with fixed definitions, each an id,
// a caption, a description and its fields. The small helpers build the entries and the fields that
// recur, and SceneField builds the rest. A field says both how it is edited and what is written
// for it: a choice is kept as text but written as its position in the "|" list, so the order of
// choices matters as much as their wording. The finished lists are what the Find functions search
// by id.
const char* const TargetHint =
    "subject is the object the rule is about: Tag A in \"When two things touch\", the one that enters the zone or "
    "leaves the room. other is the one it touched (Tag B). \"every object with tag\" means all the objects carrying "
    "the Tag below.";

// The braces fill TSceneRuleDef by position, so the order of its members has to stay Id, Caption,
// Description, Fields. Leaving out the fields gives an entry without any, as for "start" and
// "newgame".
TSceneRuleDef rule(const char* id, const char* caption, const char* description, TSceneFieldDefs fields = {}) {
    // The field list arrives by value and is moved on. The later copy into the catalogue's vector
    // shares the same fields, so building these tables does not duplicate each list again.
    return {id, caption, description, std::move(fields)};
}

// The key is "tag" whatever the caption, so a definition can use this helper once: RuleFieldValue
// stops at the first field with a matching key. "collide" needs two tags and therefore spells out
// its own fields, "taga" and "tagb".
TSceneFieldDef tag(const char* caption = "Tag", const char* hint = "") {
    // The default is empty, so a new rule starts with no tag chosen. The zeros only fill the range
    // arguments that stand before the choices and the hint; both 0 means no range.
    return SceneField("tag", caption, sfkTag, sfeString, "", 0, 0, "", hint);
}
// The default has to be spelled as one of the choices, because ChoiceIndex finds its position by
// text and gives -1 for anything else. With ThreeTargets, "subject" is 0, "other" is 1 and "every
// object with tag" is 2.
TSceneFieldDef target(const char* def, const char* choices) {
    // The shared hint speaks of "the Tag below", so each action that uses this field puts tag()
    // directly after it. Keep the two together and in that order when adding an action.
    return SceneField("target", "What", sfkChoice, sfeChoiceIndex, def, 0, 0, choices, TargetHint);
}
// The positions are what gets written, so a new choice belongs at the end. The "behaviour" action
// does this in its own list: it repeats these three and adds "every object in the room" as 3,
// which leaves 0 to 2 with the same meaning everywhere.
const char* const ThreeTargets = "subject|other|every object with tag";
// Shared by the "var" event and the "var" transition, so a position means the same comparison in
// both: "==" is 0, "<" is 2 and ">=" is 5. Reordering it would change the number written for an
// operator in both places.
const char* const Comparisons = "==|!=|<|<=|>|>=";
}  // namespace

namespace uSceneComponents {

// Runs inside call_once while the built-in catalogue is being made, so it must work on the
// catalogue it is given and not ask RuleEventDefs or a Find function. It assigns the three lists
// whole, so a second call replaces the entries instead of doubling them, and it leaves the
// behaviours and runtime texts alone.
void BuildRuleCatalogues(TCatalogue& c) {
    // Ids have to be unique within one list, since a lookup takes the first match, but may recur
    // across lists: "var" is an event here and also a transition. Defaults apply when an entry has
    // no value for the key: "every" without "seconds" gives "2", inside its range of 0.05 to 3600.
    // The "once" field starts as false for "every" but true for "var", whose condition is checked
    // every frame and can stay true for many of them.
    c.events = {
        rule("start", "When the room starts", "Runs once, at the end of the loader."),
        rule("every", "Every so often", "Runs on a timer.",
             {SceneField("seconds", "Every (s)", sfkNumber, sfeNumber, "2", 0.05, 3600),
              SceneField("once", "Only once", sfkBoolean, sfeBoolean, "false")}),
        rule("collide", "When two things touch", "Checks every pair of objects carrying those tags.",
             {SceneField("taga", "Tag A", sfkTag, sfeString, "", 0, 0, "",
                         "A tag the objects carry: give it to them in the inspector (Tag). The list offers the tags "
                         "already in the room. In the actions, the object with Tag A is the subject."),
              SceneField("tagb", "Tag B", sfkTag, sfeString, "", 0, 0, "",
                         "The tag of what it touches; it can be the same as Tag A. In the actions, that object is the "
                         "other."),
              SceneField("cooldown", "Not again for (s)", sfkNumber, sfeNumber, "0", 0, 600, "",
                         "0 fires on every frame of contact: right for picking things up, not for taking damage.")}),
        rule("zone", "When it enters a zone", "Objects with the tag, against a zone or marker of the room.",
             {tag(), SceneField("zone", "Zone", sfkZone, sfeZoneRect, ""),
              SceneField("mode", "Fires", sfkChoice, sfeChoiceIndex, "enter", 0, 0, "enter|while inside")}),
        rule("leave", "When it leaves the room",
             "Objects with the tag, once each time one goes out of the room by any side, all of its collider. With "
             "\"Lose a life\" and \"Ask for another room\" ((this room)) it is falling into a pit or being pushed off "
             "the edge.",
             {tag()}),
        rule("key", "When a control is pressed",
             "A control of the game (Game > Controls). With a tag it runs once for every object carrying it, and that "
             "object is the subject of the actions.",
             {SceneField("control", "Control", sfkControl, sfeControlIndex, ""),
              SceneField("mode", "Fires", sfkChoice, sfeChoiceIndex, "when pressed", 0, 0, "when pressed|while held"),
              tag("For every object with tag", "Empty = once, for the room, with no subject."),
              SceneField("cooldown", "Not again for (s)", sfkNumber, sfeNumber, "0", 0, 600, "",
                         "The fire rate, when held. 0 = every frame.")}),
        rule("var", "When a variable...",
             "Checks it every frame. \"Only once\" means once each time the room loads: with a game variable it can "
             "fire again in the next room.",
             {SceneField("variable", "Variable", sfkVariable, sfeString, ""),
              SceneField("op", "Is", sfkChoice, sfeChoiceIndex, "==", 0, 0, Comparisons),
              SceneField("value", "Than", sfkText, sfeString, "0"),
              SceneField("once", "Only once", sfkBoolean, sfeBoolean, "true")}),
    };
    // Several actions use the key "mode" with different choices, so a position means something
    // only beside its own definition: 0 is "off" for "behaviour", "loop" for "anim" and "play
    // looping" for "music". Target defaults differ too: "destroy" starts on the subject, "damage"
    // on the other. An untouched "setvar" adds 1, from its defaults "add" (position 1) and "1";
    // the value is text, written as a string, so it carries no numeric range.
    c.actions = {
        rule("setvar", "Change a variable",
             "A variable of the room, or of the game (game.<name>), which keeps its value from one room to the next. "
             "\"set\" gives it the value; add, subtract and multiply change it by the value. To see it, put \"Show a "
             "variable\" on a marker.",
             {SceneField("variable", "Variable", sfkVariable, sfeString, ""),
              SceneField("op", "Operation", sfkChoice, sfeChoiceIndex, "add", 0, 0, "set|add|subtract|multiply"),
              SceneField("value", "Value", sfkText, sfeString, "1")}),
        rule("spawn", "Create from a template",
             "Puts a copy of one of the room's templates in the game: inside a zone, at a position, or where the "
             "subject or the other is.",
             {SceneField("prefab", "Template", sfkTemplate, sfeTemplateIndex, ""),
              SceneField("at", "Where", sfkChoice, sfeChoiceIndex, "a zone or a position", 0, 0,
                         "a zone or a position|at the subject|at the other",
                         "At the subject or the other, X and Y are an offset from it."),
              SceneField("zone", "Inside zone", sfkZone, sfeZoneRect, "", 0, 0, "", "Empty = at the position below."),
              SceneField("x", "X", sfkNumber, sfeNumber, "0", -65535, 65535),
              SceneField("y", "Y", sfkNumber, sfeNumber, "0", -65535, 65535),
              SceneField("face", "Face like it", sfkChoice, sfeChoiceIndex, "no", 0, 0,
                         "no|like it|like it, drawn facing left",
                         "Only at the subject or the other: when that object faces left, mirrors the offset, the copy "
                         "and its Linear motion. Pick the third if its art faces left (the same choice as in its Face "
                         "setting).")}),
        rule("destroy", "Destroy", "Takes the object out of the game: it stops being drawn, moving and touching anything.",
             {target("subject", ThreeTargets), tag()}),
        rule("damage", "Take health away", "Needs the target to carry the Health component.",
             {target("other", ThreeTargets), tag(), SceneField("amount", "How much", sfkInteger, sfeNumber, "1", 1, 100000)}),
        rule("behaviour", "Turn a behaviour on or off",
             "Off, it keeps its settings and picks up where it left off. Health off takes no damage.",
             {SceneField("behaviour", "Behaviour", sfkBehaviour, sfeString, "", 0, 0, "",
                         "One of the behaviours the object carries."),
              SceneField("mode", "Turn it", sfkChoice, sfeChoiceIndex, "off", 0, 0, "off|on"),
              target("every object with tag", "subject|other|every object with tag|every object in the room"), tag()}),
        rule("anim", "Play an animation",
             "Frames first..last of the sprite sheet. \"once\" stops on the last frame and the object stays.",
             {target("subject", ThreeTargets), tag(),
              SceneField("first", "First frame", sfkInteger, sfeNumber, "0", 0, 255),
              SceneField("last", "Last frame", sfkInteger, sfeNumber, "0", 0, 255),
              SceneField("fps", "Frames per second", sfkNumber, sfeNumber, "8", 0.1, 120),
              SceneField("mode", "Plays", sfkChoice, sfeChoiceIndex, "loop", 0, 0, "loop|once|pingpong")}),
        rule("sound", "Play a note", "A beep through Sound.tone.",
             {SceneField("channel", "Channel", sfkInteger, sfeNumber, "0", 0, 3),
              SceneField("freq", "Frequency (Hz)", sfkNumber, sfeNumber, "440", 20, 20000),
              SceneField("volume", "Volume", sfkInteger, sfeNumber, "160", 0, 255),
              SceneField("ms", "Length (ms)", sfkInteger, sfeNumber, "120", 1, 10000)}),
        rule("sfx", "Play a sound effect",
             "A synthesised effect on one of the four tone channels (the explosion uses the noise channel).",
             {SceneField("effect", "Effect", sfkChoice, sfeChoiceIndex, "shoot", 0, 0,
                         "jump|shoot|coin|hit|explosion|powerup|blip|fall"),
              SceneField("channel", "Channel", sfkInteger, sfeNumber, "1", 0, 3, "",
                         "Music uses the low channels first: 3 is the safest for effects."),
              SceneField("volume", "Volume", sfkInteger, sfeNumber, "180", 0, 255),
              SceneField("pitch", "Pitch (%)", sfkInteger, sfeNumber, "100", 25, 400, "",
                         "100 = as designed; 200 = an octave up.")}),
        rule("music", "Play or stop music", "A .kms of the project. Only one plays at a time.",
             {SceneField("music", "Music", sfkMusic, sfeString, ""),
              SceneField("mode", "Do", sfkChoice, sfeChoiceIndex, "play looping", 0, 0, "play looping|play once|stop")}),
        rule("loselife", "Lose a life",
             "Game > lives goes down by one and Game > health goes back to its start value. It stays in this room: "
             "add \"Ask for another room\" with (this room) to restart it. To see the lives, put \"Show a variable\" on "
             "a marker."),
        rule("newgame", "Start a new game", "Every game variable (Game > Variables) back to its start value."),
        rule("goto", "Ask for another room", "Writes room.nextScene. The game reads it and decides when to switch.",
             {SceneField("scene", "Room", sfkRoom, sfeString, "", 0, 0, "",
                         "(this room) asks for this same room again: after losing a life, to restart it.")}),
        rule("call", "Call a function of yours",
             "It is called as f(spr, other, room): spr is the object the rule is about and other the one it touched, "
             "nil when there is none. Define it in your own code.",
             {SceneField("fn", "Function", sfkText, sfeString, "")}),
    };
    // Transitions share the rule type and field makers but are looked up separately, through
    // FindTransitionDef. In "near" the key "target" holds the name of an object and is written as
    // a string, unlike the choice that target() makes under the same key, so code reading "target"
    // must know which kind of definition it has. The "var" transition has the same first three
    // fields as the "var" event but no "once".
    c.transitions = {
        rule("timer", "After a while", "Seconds since it entered this state.",
             {SceneField("seconds", "After (s)", sfkNumber, sfeNumber, "2", 0.01, 3600)}),
        rule("near", "Distance to an object", "Distance to another object of the room, by name.",
             {SceneField("target", "Object", sfkObject, sfeString, ""),
              SceneField("mode", "Is", sfkChoice, sfeChoiceIndex, "closer than", 0, 0, "closer than|farther than"),
              SceneField("dist", "Distance (px)", sfkNumber, sfeNumber, "64", 0, 100000)}),
        rule("touch", "Touches a tag", "It is touching any live object carrying the tag.", {tag()}),
        rule("var", "When a variable...", "A variable of the room, checked every frame.",
             {SceneField("variable", "Variable", sfkVariable, sfeString, ""),
              SceneField("op", "Is", sfkChoice, sfeChoiceIndex, "==", 0, 0, Comparisons),
              SceneField("value", "Than", sfkText, sfeString, "0")}),
    };
}

}  // namespace uSceneComponents
