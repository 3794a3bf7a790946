// The twelve behaviours, in the order every list shows them (a behaviour's
// position is its number in the rooms table). Their ids, keys and choice
// texts are stored in scene files: they stay exactly so.
#include "scenes/catalogue/uSceneComponents.h"

namespace {
// Takes and returns the field by value, so it can be wrapped around a SceneField call inside a
// field list.
TSceneFieldDef stateCanSet(TSceneFieldDef f) {
    f.StateCanSet = true;
    return f;
}

// The shared on/off switch. It is not marked StateCanSet; the rule action named in its hint is
// what switches it. OmitIfDefault covers the usual case, "true".
TSceneFieldDef enabledField() {
    TSceneFieldDef f = SceneField("enabled", "Enabled", sfkBoolean, sfeBoolean, "true", 0, 0, "",
                                  "false = it starts turned off, keeping its settings. The rule action \"Turn a "
                                  "behaviour on or off\" switches it.");
    f.OmitIfDefault = true;
    return f;
}

// Shared by patrol, platformer and topdown. The default has to be one of the choice texts, letter
// for letter, and as the field goes out as an index, the order of the choices matters as much as
// their wording.
TSceneFieldDef faceField() {
    TSceneFieldDef f = SceneField("face", "Face", sfkChoice, sfeChoiceIndex, "no", 0, 0,
                                  "no|the way it moves|the way it moves, drawn facing left",
                                  "Flips the sprite (flipX) towards where it goes. Standing still it keeps facing the "
                                  "last way. Pick the third if the art faces left.");
    f.OmitIfDefault = true;
    f.StateCanSet = true;
    return f;
}

// Used by the health behaviour alone. It chooses whose hit points count, and unlike ondeath it is
// not open to states.
TSceneFieldDef poolField() {
    TSceneFieldDef f = SceneField("pool", "Hit points from", sfkChoice, sfeChoiceIndex, "this object", 0, 0,
                                  "this object|the game health",
                                  "The game health (Game > health) goes from room to room: use it for the player, and "
                                  "then \"Hit points\" is not used. If a rule takes a life when it runs out, set \"When "
                                  "it runs out\" to nothing: destroy removes the object first.");
    f.OmitIfDefault = true;
    return f;
}

// Every speed field shares the key, the range 0 to 10000 and StateCanSet; only the default
// differs, such as 90 for platformer and 40 for patrol. Direction never comes from a negative
// speed, as the range starts at 0.
TSceneFieldDef speed(const char* def) {
    return stateCanSet(SceneField("speed", "Speed (px/s)", sfkNumber, sfeNumber, def, 0, 10000));
}

// A field that names a game control and goes out as that control's index. Callers ask for the hint
// on the first control of a behaviour only, so the same sentence is not repeated under each one.
TSceneFieldDef control(const char* key, const char* caption, const char* def, bool hint) {
    return stateCanSet(SceneField(key, caption, sfkControl, sfeControlIndex, def, 0, 0, "",
                                  hint ? "One of the game controls (Game > Controls)." : ""));
}

// Fills what the behaviours have in common. Each is limited to one per object, and its runtime
// code is looked up by id, so an id changed here must change in BehaviourCode as well. Flags
// without a parameter, such as NeedsPhysics, are set by the caller on the returned definition.
TSceneComponentDef behaviour(const char* id, const char* caption, std::int32_t category, const char* description,
                             bool spritesOnly, const char* structName, const char* listName, std::int32_t stopMode,
                             TSceneFieldDefs fields) {
    TSceneComponentDef d;
    d.Id = id, d.Caption = caption, d.Category = category, d.Description = description;
    d.SpritesOnly = spritesOnly;
    d.OnePerObject = true;
    d.StructName = structName, d.ListName = listName, d.StopMode = stopMode;
    d.Fields = std::move(fields);
    d.Code = uSceneComponents::BehaviourCode(d.Id);
    return d;
}
}  // namespace

namespace uSceneComponents {

void BuildBehaviourCatalogue(TCatalogue& c) {
    // Clearing first makes a second call rebuild the list instead of doubling it, which would
    // shift no position but repeat every id.
    c.behaviours.clear();
    // Velocity is signed here, from -10000 to 10000 on each axis, so this entry has two fields of
    // its own instead of the shared speed.
    c.behaviours.push_back(behaviour("linear", "Linear motion", sccMovement, "Constant velocity, in pixels per second.",
                                     true, "SceneBehLinear", "behLinear", 1,
                                     {stateCanSet(SceneField("vx", "Speed X", sfkNumber, sfeNumber, "0", -10000, 10000)),
                                      stateCanSet(SceneField("vy", "Speed Y", sfkNumber, sfeNumber, "0", -10000, 10000)),
                                      enabledField()}));
    // Axis, range and starting side are fixed for the room, while speed and face can be set by a
    // state. With range 48 the object covers 96 px from end to end, 48 to each side of where it
    // was placed.
    c.behaviours.push_back(behaviour(
        "patrol", "Patrol", sccMovement, "Goes back and forth around the placed position.", true, "SceneBehPatrol",
        "behPatrol", 1,
        {SceneField("axis", "Axis", sfkChoice, sfeChoiceIndex, "x", 0, 0, "x|y"),
         SceneField("range", "Range (px)", sfkNumber, sfeNumber, "48", 0, 10000, "",
                    "Distance to each side of the starting point."),
         speed("40"), SceneField("back", "Start towards", sfkChoice, sfeChoiceIndex, "forward", 0, 0, "forward|backward"),
         enabledField(), faceField()}));
    // The route is picked by tag but goes out as points (sfeRoutePoints), and it is not open to
    // states; speed and the mode at the end are.
    c.behaviours.push_back(behaviour(
        "path", "Follow route", sccMovement, "Walks a route drawn with the Path tool, found by its tag.", true,
        "SceneBehPath", "behPath", 1,
        {SceneField("route", "Route tag", sfkTag, sfeRoutePoints, "", 0, 0, "",
                    "Draw a route with the Path tool and give it a tag. Markers sharing a tag still work, walked in "
                    "order of name (zone2 before zone10), through their centers."),
         speed("50"), stateCanSet(SceneField("mode", "At the end", sfkChoice, sfeChoiceIndex, "loop", 0, 0, "loop|pingpong|stop")),
         enabledField()}));
    // The target goes out as a string and stays the same in every state, while speed, mode and
    // stop distance may change. So a state can turn a chase into a flight from the same object.
    c.behaviours.push_back(behaviour(
        "follow", "Follow / flee", sccMovement, "Chases another object of the room, or runs away from it.", true,
        "SceneBehFollow", "behFollow", 1,
        {SceneField("target", "Target", sfkObject, sfeString, ""), speed("40"),
         stateCanSet(SceneField("mode", "Mode", sfkChoice, sfeChoiceIndex, "chase", 0, 0, "chase|flee")),
         stateCanSet(SceneField("stop", "Stop within (px)", sfkNumber, sfeNumber, "0", 0, 10000, "",
                                "Distance at which it stops approaching. 0 = never stops.")),
         enabledField()}));
    // The period starts at 0.05 because a wave of period 0 has no meaning. The phase is a fraction
    // of a whole turn: 0.25 starts a 2 second wave half a second in. Amplitude and period are open
    // to states, axis and phase are not.
    c.behaviours.push_back(behaviour(
        "sine", "Sine wave", sccMovement, "Oscillates around the placed position.", true, "SceneBehSine", "behSine", 0,
        {SceneField("axis", "Axis", sfkChoice, sfeChoiceIndex, "y", 0, 0, "x|y"),
         stateCanSet(SceneField("amp", "Amplitude (px)", sfkNumber, sfeNumber, "24", 0, 10000)),
         stateCanSet(SceneField("period", "Period (s)", sfkNumber, sfeNumber, "2", 0.05, 600)),
         SceneField("phase", "Phase (0..1)", sfkNumber, sfeNumber, "0", 0, 1), enabledField()}));
    // Built as a local variable because it needs two settings the helper has no parameter for; it
    // joins the list only once they are made.
    TSceneComponentDef platformer = behaviour(
        "platformer", "Platform control", sccMovement,
        "Left/right and jump, driven by the player. Needs room physics on.", true, "SceneBehPlatformer",
        "behPlatformer", 2,
        {speed("90"), stateCanSet(SceneField("jump", "Jump (px/s)", sfkNumber, sfeNumber, "260", 0, 10000)),
         control("aleft", "Control left", "left", true), control("aright", "Control right", "right", false),
         control("ajump", "Control jump", "jump", false), enabledField(), faceField()});
    platformer.NeedsPhysics = true;
    // $spr stands for the object's sprite. This start-up line turns its rotates property off,
    // which the other behaviours leave alone.
    platformer.InitCode = "$spr.rotates = false";
    c.behaviours.push_back(std::move(platformer));
    // "4" and "8" are choice texts, not numbers: what goes out is the position in the list, so "8"
    // is the second choice and not the value 8.
    c.behaviours.push_back(behaviour(
        "topdown", "Top-down control", sccMovement, "Four or eight way movement driven by the player.", true,
        "SceneBehTopdown", "behTopdown", 1,
        {speed("80"), stateCanSet(SceneField("diag", "Directions", sfkChoice, sfeChoiceIndex, "4", 0, 0, "4|8")),
         control("aleft", "Control left", "left", true), control("aright", "Control right", "right", false),
         control("aup", "Control up", "up", false), control("adown", "Control down", "down", false), enabledField(),
         faceField()}));
    // Hit points start at 1, so an object cannot be set up with none left. States may change what
    // happens when they run out, but not the number itself.
    c.behaviours.push_back(behaviour(
        "health", "Health", sccGameplay, "Hit points. The \"damage\" action takes them away.", true, "SceneBehHealth",
        "behHealth", 0,
        {SceneField("hp", "Hit points", sfkInteger, sfeNumber, "3", 1, 100000),
         stateCanSet(SceneField("ondeath", "When it runs out", sfkChoice, sfeChoiceIndex, "destroy", 0, 0, "destroy|nothing")),
         enabledField(), poolField()}));
    // The margin cannot be negative, so it never reaches into the room. It defaults to 32 px and
    // is open to states.
    c.behaviours.push_back(behaviour(
        "offscreen", "Destroy when it leaves", sccGameplay, "Removes the object once it is outside the room.", true,
        "SceneBehOffscreen", "behOffscreen", 0,
        {stateCanSet(SceneField("margin", "Margin (px)", sfkNumber, sfeNumber, "32", 0, 10000)), enabledField()}));
    // Not limited to sprites, since it is meant for markers. It has neither the shared enabled
    // switch nor any field a state can set.
    c.behaviours.push_back(behaviour(
        "showvar", "Show a variable", sccGameplay,
        "Writes a variable on screen, label first: the lives, the score... It goes where the object is in the editor, "
        "so put it on a marker.",
        false, "", "", 0,
        {SceneField("variable", "Variable", sfkVariable, sfeString, "game.lives"),
         SceneField("label", "Label", sfkText, sfeString, "Lives:", 0, 0, "",
                    "Written before the value, with a space in between."),
         SceneField("color", "Color", sfkChoice, sfeChoiceIndex, "white", 0, 0, "white|yellow|red|green|cyan|black"),
         SceneField("screen", "Fixed on screen", sfkBoolean, sfeBoolean, "true", 0, 0, "",
                    "It does not move with the camera: its place in the room, as seen with the camera at 0, 0, is its "
                    "place on screen.")}));
    // Kept in a local variable so that InitCode can be added before it joins the list. The rate
    // goes out as a frame time and not as typed: 8 frames per second is an eighth of a second for
    // each. A rate of 0 has no such time and must go on meaning a frozen frame.
    TSceneComponentDef animator = behaviour(
        "animator", "Animation", sccGameplay,
        "How the sprite frames play: speed, loop, ping-pong (there and back) and backwards.", true, "", "", 0,
        {SceneField("rate", "Frames per second", sfkInteger, sfeFrameTime, "8", 0, 240, "",
                    "0 freezes the frame, which is what you want to pick it by hand."),
         SceneField("loop", "Loop", sfkBoolean, sfeBoolean, "true", 0, 0, "",
                    "Without loop the sprite deactivates when it ends."),
         SceneField("yoyo", "Ping-pong", sfkBoolean, sfeBoolean, "false", 0, 0, "",
                    "Goes to the last frame and back, over and over. Loop does not matter then."),
         SceneField("backwards", "Backwards", sfkBoolean, sfeDirection, "false", 0, 0, "",
                    "Plays down from the object's Frame. Without Loop it ends on frame 0 and deactivates.")});
    // Apart from $spr, the $ names are the keys of the fields above, so renaming a key means
    // changing it here too. The backwards field goes out as a direction (sfeDirection) because it
    // is assigned to dir, while loop and yoyo stay booleans.
    animator.InitCode = "$spr.frameRate = $rate\n$spr.loop = $loop\n$spr.yoyo = $yoyo\n$spr.dir = $backwards\n";
    c.behaviours.push_back(std::move(animator));
    // These two carry the object's own position along with the spawner's settings. They are hidden
    // because the position is set by placing the object, not by typing it.
    TSceneFieldDef selfX = SceneField("selfx", "", sfkNumber, sfeObjectX, "0");
    TSceneFieldDef selfY = SceneField("selfy", "", sfkNumber, sfeObjectY, "0");
    selfX.Hidden = selfY.Hidden = true;
    // Not limited to sprites, so a marker can spawn. With the defaults, one copy every 2 seconds,
    // the cap of 8 is reached after eight rounds if none disappears. At the limits, 64 copies
    // every 0.05 seconds, maxalive is what bounds the number, at 512 at most. The enabled field is
    // written out here instead of using enabledField, so it lacks OmitIfDefault.
    TSceneComponentDef spawner = behaviour(
        "spawner", "Spawner", sccSpawning, "Creates copies of a template every so often.", false, "SceneBehSpawner",
        "behSpawner", 0,
        {SceneField("prefab", "Template", sfkTemplate, sfeTemplateIndex, ""),
         stateCanSet(SceneField("interval", "Every (s)", sfkNumber, sfeNumber, "2", 0.05, 3600)),
         stateCanSet(SceneField("count", "How many each time", sfkInteger, sfeNumber, "1", 1, 64)),
         stateCanSet(SceneField("maxalive", "Max at once", sfkInteger, sfeNumber, "8", 1, 512, "",
                                "The cap that keeps a board from running out of memory.")),
         SceneField("area", "Inside zone", sfkZone, sfeZoneRect, "", 0, 0, "",
                    "Empty = it appears at the spawner position."),
         SceneField("enabled", "Enabled", sfkBoolean, sfeBoolean, "true"), selfX, selfY});
    // The spawner is the only behaviour with this flag, set before the definition is moved into
    // the list.
    spawner.StepsWhenOff = true;
    c.behaviours.push_back(std::move(spawner));
}

}  // namespace uSceneComponents
