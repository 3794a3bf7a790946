// The validator on small rooms: each row builds one room and lists every
// problem it must give, in list order, with its level, place and ids.
#include "scenes/check/uSceneCheck.h"
#include "scenes/codegen/uSceneCodeGen.h"

#include "../IdeTestSupport.h"
#include "SceneTestSupport.h"

#include <QDateTime>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The captions here end up word for word in the expected texts of the rows below, so renaming one
// means editing those texts too: the behaviour "path" is printed as "Follow route" and the event
// "start" as "When the room starts". Ids are what the rows pass as kinds; captions are what the
// messages show.
uSceneComponents::TCatalogue CheckCatalogue() {
    uSceneComponents::TCatalogue c;
    // Returns a reference to the entry just stored in c.behaviours, so that flags can be set on it
    // after the fact. Use it before the next call: adding another behaviour may move the stored
    // entries and leave the reference dangling.
    auto behaviour = [&](const QString& id, const QString& caption, TSceneFieldDefs fields) -> TSceneComponentDef& {
        TSceneComponentDef d;
        d.Id = id;
        d.Caption = caption;
        d.Fields = std::move(fields);
        c.behaviours.push_back(d);
        return c.behaviours.back();
    };
    TSceneComponentDef& follow = behaviour("follow", "Follow", {SceneField("target", "Target", sfkObject, sfeString, "")});
    // This flag is why the shape "box" in the references row is told that Follow needs an object
    // with a sprite.
    follow.SpritesOnly = true;
    follow.StopMode = 1;
    // Without room physics this flag gives "needs the room physics"; with physics on, the same
    // behaviour asks for a Dynamic body instead. Two rows cover one case each.
    behaviour("jump", "Jump", {}).NeedsPhysics = true;
    behaviour("path", "Follow route", {SceneField("route", "Route", sfkTag, sfeRoutePoints, "")});
    behaviour("health", "Health", {SceneField("pool", "Pool", sfkChoice, sfeChoiceIndex, "this object")});
    behaviour("animator", "Animate", {SceneField("rate", "Rate", sfkInteger, sfeNumber, "8")});
    behaviour("topdown", "Top-down", {}).StopMode = 1;
    c.events = {{"start", "When the room starts", "", {}},
                {"key", "When a control is pressed", "",
                 {SceneField("control", "Control", sfkControl, sfeControlIndex, ""),
                  SceneField("tag", "Tag", sfkTag, sfeString, "")}},
                {"zone", "When something enters a zone", "", {SceneField("zone", "Zone", sfkZone, sfeZoneRect, "")}},
                {"collide", "When two things touch", "",
                 {SceneField("taga", "Tag A", sfkTag, sfeString, ""), SceneField("tagb", "Tag B", sfkTag, sfeString, "")}}};
    // The first choice, "subject", is also the default of the field "target". An action built with
    // no values therefore counts as acting on the subject, which is what the first "destroy" of
    // the rules row relies on.
    c.actions = {{"destroy", "Destroy", "",
                  {SceneField("target", "Which", sfkChoice, sfeChoiceIndex, "subject", 0, 0,
                              "subject|other|every object with tag"),
                   SceneField("tag", "Tag", sfkTag, sfeString, "")}},
                 {"call", "Call a function of yours", "", {SceneField("fn", "Function", sfkText, sfeString, "")}},
                 {"goto", "Go to a room", "", {SceneField("scene", "Room", sfkRoom, sfeString, "")}},
                 {"setvar", "Set a variable", "",
                  {SceneField("variable", "Variable", sfkVariable, sfeString, ""),
                   SceneField("value", "Value", sfkNumber, sfeNumber, "")}},
                 {"spawn", "Create from a template", "",
                  {SceneField("template", "Template", sfkTemplate, sfeTemplateIndex, ""),
                   SceneField("at", "At", sfkChoice, sfeChoiceIndex, "a zone or a position")}},
                 {"music", "Play or stop music", "",
                  {SceneField("mode", "Mode", sfkChoice, sfeChoiceIndex, "play"),
                   SceneField("music", "Music", sfkMusic, sfeString, "")}},
                 {"loselife", "Lose a life", "", {}}};
    // The default "1" of "secs" is the number printed when the stored value cannot be read: " soon
    // " gives "is not a number, so it uses 1".
    c.transitions = {{"touch", "Touching a tag", "", {SceneField("tag", "Tag", sfkTag, sfeString, "")}},
                     {"timer", "After a time", "", {SceneField("secs", "Seconds", sfkNumber, sfeNumber, "1")}}};
    return c;
}

// Tests keep this as a named object, a local or a fixture member, so that the small catalogue
// stays in place for as long as they validate.
class SceneCheckCatalogue : public TestCatalogueScope {
public:
    SceneCheckCatalogue() : TestCatalogueScope(CheckCatalogue()) {}
};

// Looks at the last layer alone. If that is not an entities layer, or there is none, it adds
// "Things". A row that adds its own entities layer therefore steers the objects after it into that
// layer: in the constants row the last "coin" lands in "Decor".
TSceneLayer* entities(TSceneDocument& doc) {
    if (doc.layers.empty() || doc.layers.back()->kind != lkEntities) doc.AddLayer("Things", lkEntities);
    return doc.layers.back().get();
}

// Despite the name it makes an element of whatever kind is passed; a sprite is just the default.
// Each one takes the document's next id, so in a fresh room ids follow the order of the calls: the
// second object is the 2 in "E 2 2 -1". Reordering the calls in a row changes its expected ids.
// The layer owns the element; the pointer returned is for further setup.
TSceneElement* sprite(TSceneDocument& doc, const QString& name, std::int32_t kind = ekSprite) {
    TSceneLayer* layer = entities(doc);
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->name = name;
    e->kind = kind;
    layer->elements.push_back(std::move(e));
    return layer->elements.back().get();
}

// Neither the kind nor the keys are checked against the catalogue, so a row can store an unknown
// action such as "fly" or leave out a field to test the missing value.
TSceneAction* action(TSceneActions& list, const QString& kind, std::initializer_list<std::pair<QString, QString>> values = {}) {
    list.push_back(std::make_unique<TSceneAction>());
    list.back()->kind = kind;
    for (const auto& [k, v] : values) list.back()->values.Set(k, v);
    return list.back().get();
}

// Rules are numbered in the messages by their place in doc.events, starting at 1, so the third
// call of this function in a row is "Rule 3". The rule stays owned by the document.
TSceneEvent* rule(TSceneDocument& doc, const QString& kind, std::initializer_list<std::pair<QString, QString>> values = {}) {
    doc.events.push_back(std::make_unique<TSceneEvent>());
    doc.events.back()->kind = kind;
    for (const auto& [k, v] : values) doc.events.back()->values.Set(k, v);
    return doc.events.back().get();
}

// The target is stored as plain text without looking up the state, which lets a row point at a
// state that does not exist.
TSceneTransition* transition(TSceneState* state, const QString& kind, const QString& target) {
    state->transitions.push_back(std::make_unique<TSceneTransition>());
    state->transitions.back()->kind = kind;
    state->transitions.back()->target = target;
    return state->transitions.back().get();
}

// "E|W where element layer text" for each problem, in list order.
QStringList validate(TSceneDocument& doc, const QStringList* otherRooms = nullptr) {
    TSceneProblems problems;
    uSceneCheck::ValidateScene(&doc, otherRooms, &problems);
    QStringList lines;
    // Text and fix go in through one two-argument arg() call, which fills both placeholders in a
    // single pass. With separate calls, a percent sign followed by a digit inside the problem text
    // could be taken for a placeholder.
    for (const auto& p : problems)
        lines << QString("%1 %2 %3 %4 %5%6")
                     .arg(p->Kind == splError ? "E" : "W")
                     .arg(p->Where)
                     .arg(p->ElementId)
                     .arg(p->LayerIndex)
                     .arg(p->Text, p->FixControl.isEmpty() ? QString() : " [fix " + p->FixControl + "]");
    return lines;
}

// Takes away the layers and cell values a document may start with. Rows depend on it: the first
// layer they add has to get index 0, as in "W 1 0 0 Layer", and no collision value may be present
// that the row did not set itself.
void freshRoom(TSceneDocument& doc) {
    doc.layers.clear();
    doc.solidValues.clear();
    doc.platformValues.clear();
}

// One room and its complete result. The expected list is compared whole, so a problem too many,
// one missing or two in another order all fail the row.
struct Row {
    const char* name;
    std::function<void(TSceneDocument&)> build;
    QStringList expected;
};

// The builders run later, one at a time, each on its own document, so rows do not depend on each
// other and new ones can go anywhere in the table.
const Row Rows[] = {
    {"an empty room", [](TSceneDocument&) {}, {}},
    {"object constants clash, hidden and decor objects do not",
     [](TSceneDocument& d) {
         // "coin" and "Coin" both become COIN, and the problem sits on the later one, id 2. The
         // hidden "COIN" and the "coin" in the decor layer add nothing. "c-o-i-n" stays apart
         // because a dash turns into an underscore, giving C_O_I_N.
         sprite(d, "coin");
         sprite(d, "Coin");
         sprite(d, "COIN")->visible = false;
         sprite(d, "c-o-i-n", ekShape);
         d.AddLayer("Decor", lkEntities)->isDecor = true;
         sprite(d, "coin");
     },
     {"E 2 2 -1 \"coin\" and \"Coin\" become the same constant (COIN): the generated code does not compile. Rename one of them."}},
    {"tags: errors move before warnings",
     [](TSceneDocument& d) {
         // Tags are trimmed before they are compared, so " Enemy " is reported as "Enemy". The
         // second exact "enemy" is no problem, and neither it nor the template's "ENEMY" adds
         // another line. The clash of "big one" and "big-one" is found on object 4, after the
         // warning on object 2, yet comes first because it is an error.
         sprite(d, "a")->tag = "enemy";
         sprite(d, "b")->tag = " Enemy ";
         sprite(d, "c")->tag = "big one";
         sprite(d, "e", ekMarker)->tag = "big-one";
         sprite(d, "f")->tag = "enemy";
         d.AddPrefab("T")->element->tag = "ENEMY";
     },
     {"E 2 4 -1 Tags \"big one\" and \"big-one\" become the same constant (BIG_ONE): the generated code does not compile.",
      "W 2 2 -1 Tags \"enemy\" and \"Enemy\" differ only in capitals: the game treats them as two different tags."}},
    {"room variables",
     [](TSceneDocument& d) {
         // The type is left at its default, a whole number. Together with "-0.5" at the end of the
         // row this pins down the conversion: 2.75 becomes 2 and -0.5 becomes 0, so the fraction
         // is cut off towards zero. Rounding would give 3 for the first and rounding down would
         // give -1 for the second.
         d.AddVariable("hit points")->value = "2.75";
         d.AddVariable("Hit-Points");
         TSceneVariable* on = d.AddVariable("on");
         // By the messages, type 2 holds true or false and type 1 a number with decimals. A value
         // that does not fit falls back to false or 0, and is quoted without the spaces around it.
         on->type = 2;
         on->value = " maybe ";
         TSceneVariable* f = d.AddVariable("speed");
         f->type = 1;
         f->value = "fast";
         // Matches the game variable "score" although the capitals differ. This is a warning
         // rather than an error: both can exist, but rules that use the bare name reach the room's
         // own.
         d.AddVariable("SCORE");
         d.AddVariable("tilt")->value = "-0.5";
     },
     {"E 0 0 -1 Variables \"hit points\" and \"Hit-Points\" become the same field: the generated code does not compile.",
      "W 0 0 -1 Variable \"hit points\" starts at \"2.75\", which is not a whole number: it starts at 2 instead (Room > Variables).",
      "W 0 0 -1 Variable \"on\" starts at \"maybe\", which is not true or false: it starts at false instead (Room > Variables).",
      "W 0 0 -1 Variable \"speed\" starts at \"fast\", which is not a number: it starts at 0 instead (Room > Variables).",
      "W 0 0 -1 Room variable \"SCORE\" has the name of a game variable: rules that say \"SCORE\" change this room's, which "
      "starts again every time the room loads, and game.score is the one that carries over. Remove it if you meant the "
      "game one (Room > Variables).",
      "W 0 0 -1 Variable \"tilt\" starts at \"-0.5\", which is not a whole number: it starts at 0 instead (Room > Variables)."}},
    {"camera follows a missing object; Generate off",
     [](TSceneDocument& d) {
         // No object has id 42, so the follow points at nothing.
         d.followId = 42;
         d.generate = false;
         // A known rule without actions gives no line of its own, so the two warnings of this row
         // are all there is.
         rule(d, "start");
     },
     {"W 0 0 -1 Camera > Follow: the object it followed is gone, so the camera does not follow anything.",
      "W 0 0 -1 \"Generate .kvo\" is off for this room (Room > Build): a Build does not generate it."}},
    {"camera follows a nameless object, then one with smooth 0",
     [](TSceneDocument& d) {
         // A name made of spaces counts as no name. The smooth value of 0 set next is not reported
         // here, because the follow is not generated in the first place.
         d.followId = sprite(d, " ")->id;
         d.smooth = 0;
     },
     {"W 2 1 -1 Camera > Follow: the followed object has no name, so the follow is not generated. Give it one."}},
    {"camera smooth 0; template properties without code",
     [](TSceneDocument& d) {
         // Here the followed object does have a name, so this time the smooth value of 0 is
         // reported. Compare the row above, where the same value stays silent.
         d.followId = sprite(d, "hero")->id;
         d.smooth = 0;
         TScenePrefab* t = d.AddPrefab("Shot");
         t->element->props.Add("power", "3");
         // The property with an empty name is left out of the message, which lists "power, life".
         t->element->props.Add("", "x");
         t->element->props.Add("life", "2");
         // A template with code is fine, since the code receives the properties. AddPrefab puts
         // the new template at the end, so prefabs.back() on the next line is still "Coded".
         d.AddPrefab("Coded")->element->code = "print(props)";
         d.prefabs.back()->element->props.Add("a", "1");
     },
     {"W 0 0 -1 Camera > Smooth is 0: with 0 the camera does not move at all. 100 sticks to the object; lower values "
      "trail behind it.",
      "W 4 0 -1 Template Shot > Properties (power, life): no copy gets them. A copy does not go through the Load "
      "function: only its code receives them, as props, and this template has no code."}},
    {"continuous collision with a rule and a transition",
     [](TSceneDocument& d) {
         d.physicsEnabled = true;
         TSceneElement* ball = sprite(d, "ball");
         ball->bodyType = btDynamic;
         ball->bullet = true;
         ball->tag = "ball";
         // The rule meets the ball's tag "ball" through " BALL ", so tags in rules are trimmed and
         // compared without regard to capitals. "taga" is left unset on purpose of the last line
         // of the row, "no tag chosen".
         rule(d, "collide", {{"tagb", " BALL "}});
         TSceneElement* slow = sprite(d, "slow");
         // Same tag and same bullet flag as the ball, but Kinematic: no warning, so the check
         // depends on the body being Dynamic.
         slow->bodyType = btKinematic;
         slow->bullet = true;
         slow->tag = "ball";
         TScenePrefab* t = d.AddPrefab("Shot");
         t->element->bodyType = btDynamic;
         t->element->bullet = true;
         // The state goes to itself, so there is no missing state to report. What remains is the
         // touch transition of a bullet body and the tag "wall", which nothing in the room
         // carries.
         transition(t->element->AddState("fly"), "touch", "fly")->values.Set("tag", "wall");
     },
     {"W 2 1 -1 ball > Continuous collision: the body stops right at the surface of what it hits and never overlaps it, "
      "so \"When two things touch\" does not see that hit. Turn it off, or react in code with sprite.onCollision.",
      "W 4 0 -1 Template Shot > Continuous collision: the body stops right at the surface of what it hits and never "
      "overlaps it, so \"Touching a tag\" does not see that hit. Turn it off, or react in code with sprite.onCollision.",
      "W 4 0 -1 Template Shot > state fly > Touching a tag > Tag: nothing in the room carries the tag \"wall\".",
      "W 3 0 -1 Rule 1 (When two things touch) > Tag A: no tag chosen, so it does nothing."}},
    {"the collision map's layer drifts and wraps; cell values",
     [](TSceneDocument& d) {
         // The layer below counts as the one that paints the collision map because its
         // tilemapNodeID has the same number.
         d.collisionMapNodeID = 5;
         // Commas, semicolons and spaces all separate values. The result is 1, "a" and 300: just
         // "a" is reported as left out, and 300 passes without a remark.
         d.solidValues = "1, a; 300";
         // With no number at all the message changes from "left out" to "has no whole numbers",
         // and quotes the text trimmed, as "x y".
         d.platformValues = " x y ";
         TSceneLayer* map = d.AddLayer("Ground", lkTiles);
         map->tilemapNodeID = 5;
         // Parallax is a factor here and a percentage in the message: 0.5 and 0.52 are printed as
         // 50% x 52%. Parallax, scrolling and Wrap are joined into one problem for the layer
         // rather than three.
         map->parallaxX = 0.5;
         map->parallaxY = 0.52;
         map->scrollSpeedY = 1;
         map->wrapX = true;
     },
     {"W 1 0 0 Layer \"Ground\" paints the collision map with parallax 50% x 52% and its own scroll and Wrap. The "
      "collision only follows its offset: what you see and what collides drift apart when the camera moves, and the "
      "repeated copies of the map are not solid. Leave that layer at parallax 100%, with no scroll and no Wrap.",
      "W 0 0 -1 Solid values: \"a\" left out: only whole numbers count.",
      "W 0 0 -1 One-way values \"x y\" has no whole numbers, so no cell is one-way. Separate them with commas, spaces or "
      "semicolons: 1, 2, 3."}},
    {"the scene map only wraps; tile values",
     [](TSceneDocument& d) {
         d.collisionMapNodeID = 5;
         // Changes the wording from values and cells to tiles: "Solid tiles" and "no tile is
         // solid" in place of "Solid values" and "no cell".
         d.collisionFromTiles = true;
         d.solidValues = "z";
         TSceneLayer* map = d.AddLayer("Map", lkTiles);
         map->tilemapNodeID = 5;
         // For a scene map the parallax of 0.2 set below is not held against the layer, so the
         // message speaks of Wrap alone. The row also uses wrapY where the one above uses wrapX:
         // either direction is enough.
         map->isSceneMap = true;
         map->parallaxX = 0.2;
         map->wrapY = true;
     },
     {"W 1 0 0 Layer \"Map\" paints the collision map with Wrap. The collision only follows its offset: the repeated "
      "copies of the map are not solid. Leave that layer at parallax 100%, with no scroll and no Wrap.",
      "W 0 0 -1 Solid tiles \"z\" has no whole numbers, so no tile is solid. Separate them with commas, spaces or "
      "semicolons: 1, 2, 3."}},
    {"routes",
     [](TSceneDocument& d) {
         // One node and no tag are independent problems, so this route gets two lines.
         TSceneElement* lone = sprite(d, "lone", ekPath);
         lone->points = {{0, 0}};
         TSceneElement* a = sprite(d, "a", ekPath);
         a->points = {{0, 0}, {1, 1}};
         a->tag = "loop";
         TSceneElement* b = sprite(d, "b", ekPath);
         b->points = {{0, 0}, {1, 1}};
         // Routes are matched without regard to capitals, so "LOOP" clashes with "loop" twice:
         // once as a tag spelled in two ways and once as a shared route tag. The first route in
         // the room, "a", is the one that is followed, while the message quotes the tag as spelled
         // on the later one.
         b->tag = "LOOP";
         TSceneElement* c = sprite(d, "c", ekPath);
         c->points = {{0, 0}, {1, 1}};
         c->tag = "beat";
         // A marker may carry the same tag as a route, but then the route wins. The leading space
         // is dropped before comparing, and the capital also gives the tag warning on object 5.
         sprite(d, "m1", ekMarker)->tag = " Beat";
         TSceneElement* hidden = sprite(d, "h", ekPath);
         // A hidden route is skipped: this one has neither nodes nor a tag and still gives no
         // line.
         hidden->visible = false;
     },
     {"W 2 3 -1 Tags \"loop\" and \"LOOP\" differ only in capitals: the game treats them as two different tags.",
      "W 2 5 -1 Tags \"beat\" and \"Beat\" differ only in capitals: the game treats them as two different tags.",
      "W 2 1 -1 Route \"lone\" has 1 node(s): a route needs at least two.",
      "W 2 1 -1 Route \"lone\" has no tag: \"Follow route\" finds a route by its tag, so nothing can follow this one.",
      "W 2 3 -1 Routes \"a\" and \"b\" share the tag \"LOOP\": only \"a\" is followed. Give each route its own tag.",
      "W 2 4 -1 Route \"c\" and the marker \"m1\" share the tag \"beat\": the drawn route wins and the markers are not "
      "part of it."}},
    {"references of behaviours and transitions",
     [](TSceneDocument& d) {
         TSceneElement* hero = sprite(d, "Hero");
         // The target is left empty here and names a missing object on the next line; the two
         // cases have different messages.
         hero->AddComponent("follow");
         hero->AddComponent("follow")->values.Set("target", "ghost");
         hero->AddComponent("teleport");
         // The tag does exist, on the sprite itself, but a route field accepts only tags found on
         // a route or a marker, so it is still reported.
         hero->AddComponent("path")->values.Set("route", "hero");
         hero->tag = "hero";
         TSceneState* idle = hero->AddState("idle");
         // Two problems in one transition, each with its own line: the missing state "run" and the
         // unreadable time. The unknown kind "blink" further down gives a single line, and its
         // target is fine.
         transition(idle, "timer", "run")->values.Set("secs", " soon ");
         transition(idle, "blink", "idle");
         // Once a behaviour is dropped for lack of a sprite, nothing more is said about its
         // fields.
         sprite(d, "box", ekShape)->AddComponent("follow")->values.Set("target", "hero");
     },
     {"W 2 1 -1 Hero > Follow > Target: no object chosen, so it does nothing.",
      "W 2 1 -1 Hero > Follow > Target: there is no object called \"ghost\".",
      "W 2 1 -1 Hero: behaviour \"teleport\" is not known to this IDE, so it is not generated.",
      "W 2 1 -1 Hero > Follow route > Route: the tag \"hero\" is not on a route nor on any marker, so there is nothing "
      "to follow. Draw a route with the Path tool and give it that tag.",
      "W 2 1 -1 Hero > state idle > After a time: goes to a state called \"run\" that does not exist, so it is not "
      "generated.",
      "W 2 1 -1 Hero > state idle > After a time > Seconds: \"soon\" is not a number, so it uses 1.",
      "W 2 1 -1 Hero > state idle: transition \"blink\" is not known to this IDE.",
      "W 2 2 -1 box > Follow: needs an object with a sprite, so it is not generated."}},
    {"rules and actions",
     [](TSceneDocument& d) {
         // Carries the tag that rule 3 names, so that rule is reported for its control alone.
         sprite(d, "hero")->tag = "hero";
         TSceneEvent* start = rule(d, "start");
         // With no target stored the default "subject" applies, and a room start has none.
         action(start->actions, "destroy");
         action(start->actions, "destroy", {{"target", "every object with tag"}});
         // Choices are matched without regard to capitals, so "Other" is "other". The action is
         // rejected for that, and the tag "ghost", which nothing carries, is not reported on top.
         action(start->actions, "destroy", {{"target", "Other"}, {"tag", "ghost"}});
         // The prefix "game." sends the lookup to the game variables, and the name is printed as
         // "game.lives". The variable is found, so the warning is about setting it in a room-start
         // rule, which runs on every load.
         action(start->actions, "setvar", {{"variable", "game.Lives"}, {"value", "1"}});
         action(start->actions, "setvar", {{"variable", "game.nope"}});
         // Without the prefix the name is looked up among the room's own variables, hence the
         // different message from "game.nope".
         action(start->actions, "setvar", {{"variable", "mine"}});
         action(start->actions, "fly");
         TSceneEvent* key = rule(d, "key");
         // The rule has no tag and so no subject. Both spawns name a template that is added at the
         // end of this builder; that works because validation starts after the whole room is
         // built. The lower-case "shot" in the next action is found as well.
         action(key->actions, "spawn", {{"template", "Shot"}, {"at", "AT THE SUBJECT"}});
         action(key->actions, "spawn", {{"template", "shot"}, {"at", "at the other"}});
         action(key->actions, "goto", {{"scene", "  "}});
         action(key->actions, "call", {{"fn", " "}});
         // Stopping needs no piece of music, so this action is silent. The next one has no mode,
         // falls back to "play" and is reported for the missing music.
         action(key->actions, "music", {{"mode", "STOP"}});
         action(key->actions, "music");
         // The one problem in the table with a FixControl, which carries the name of the missing
         // control and shows up as "[fix fire]".
         rule(d, "key", {{"control", "fire"}, {"tag", "hero"}});
         // A single space is looked up as a name here, unlike the blank room and function names
         // above, which count as empty. The zone left unset on the next line gets the "no zone
         // chosen" text.
         rule(d, "zone", {{"zone", " "}});
         rule(d, "zone");
         // A rule of unknown kind gives no line, so the expected list ends with rule 5.
         rule(d, "later");
         d.AddPrefab("Shot");
     },
     {"W 3 0 -1 Rule 1 (When the room starts) > Destroy: this rule has no subject to act on, so it is not generated. "
      "Use \"every object with tag\".",
      "W 3 0 -1 Rule 1 (When the room starts) > Destroy > Tag: no tag chosen, so it does nothing.",
      "W 3 0 -1 Rule 1 (When the room starts) > Destroy: only \"When two things touch\" has an \"other\", so it is not "
      "generated.",
      "W 3 0 -1 Rule 1 (When the room starts) > Set a variable: changes game.lives every time this room loads, also when "
      "it is repeated after losing a life, so it does not carry over from the room before. Give it its start value in "
      "Game > Variables, and put it back with \"Start a new game\".",
      "W 3 0 -1 Rule 1 (When the room starts) > Set a variable > Variable: the game has no variable called \"nope\" "
      "(Game > Variables), so it is not generated.",
      "W 3 0 -1 Rule 1 (When the room starts) > Set a variable > Variable: the room has no variable called \"mine\", so "
      "it is not generated.",
      "W 3 0 -1 Rule 1 (When the room starts): action \"fly\" is not known to this IDE, so it is not generated.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Control: no control chosen, so the rule never fires.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Create from a template: \"at the subject\", but this rule has no "
      "subject, so it is not generated. Give the rule a tag, or use a zone.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Create from a template: \"at the other\", but only \"When two "
      "things touch\" has one, so it is not generated.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Go to a room: no room name.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Call a function of yours: no function name.",
      "W 3 0 -1 Rule 2 (When a control is pressed) > Play or stop music > Music: no music chosen, so it is not generated.",
      "W 3 0 -1 Rule 3 (When a control is pressed) > Control: the game has no control called \"fire\" (Game > "
      "Controls), so it never responds. [fix fire]",
      "W 3 0 -1 Rule 4 (When something enters a zone) > Zone: there is no zone or marker called \" \".",
      "W 3 0 -1 Rule 5 (When something enters a zone) > Zone: no zone chosen, so the rule never fires."}},
    {"physics needs of behaviours",
     [](TSceneDocument& d) {
         sprite(d, "a")->AddComponent("jump");
         // A collision map while physics is off. The warning about passing through solid cells
         // comes once for "b", although it has two path behaviours, while the missing route is
         // reported for each of them.
         d.collisionMapNodeID = 3;
         d.solidValues.clear();
         TSceneElement* b = sprite(d, "b");
         b->AddComponent("path");
         b->AddComponent("path");
         // Flags are read leniently: " TRUE " counts as on and "0" as off. Neither key is a field
         // of the catalogue's animator, so the check reads them straight from the stored values.
         // The object's Frame is still 0, which is the case the message spells out.
         b->AddComponent("animator")->values.Set("backwards", " TRUE ");
         b->components.back()->values.Set("loop", "0");
     },
     {"W 2 1 -1 a > Jump: needs the room physics (Room > Physics), so it is not generated.",
      "W 2 2 -1 b > Follow route: the room has a collision map but no physics, and without physics the map does not "
      "stop what the behaviours move: it will go through the solid cells.",
      "W 2 2 -1 b > Follow route > Route: no tag chosen, so it does nothing.",
      "W 2 2 -1 b > Follow route > Route: no tag chosen, so it does nothing.",
      "W 2 2 -1 b > Animate: Backwards without Loop plays from the object's Frame down to 0, and there the sprite turns "
      "off. Its Frame is 0, so it is gone at once: set Frame to the last one, or turn Loop or Ping-pong on."}},
    {"bodies under physics",
     [](TSceneDocument& d) {
         d.physicsEnabled = true;
         // The body is left at its default, which the message calls Visual.
         sprite(d, "a")->AddComponent("jump");
         TSceneElement* b = sprite(d, "b");
         b->bodyType = btStatic;
         b->AddComponent("topdown");
         TSceneElement* c = sprite(d, "c");
         c->bodyType = btDynamic;
         c->AddComponent("topdown");
         TSceneElement* e = sprite(d, "e");
         e->bodyType = btDynamic;
         // Differs from "c" only in this value, and gives no line: with a gravity scale of 0 a
         // Dynamic body does not fall. It shows that the advice in the message for "c" really
         // clears the warning.
         e->gravityScale = 0;
         e->AddComponent("topdown");
     },
     {"W 2 1 -1 a > Jump: needs Body = Dynamic (it is Visual), or it neither falls nor moves.",
      "W 2 2 -1 b > Top-down: the room has physics, and with Body = Static nothing moves it: set Body = Kinematic (or "
      "Dynamic, to also fall).",
      "W 2 3 -1 c > Top-down: the room has gravity (Room > Physics) and the body is Dynamic, so it falls: set its "
      "Gravity scale to 0, or the room Gravity to 0."}},
    {"shared game health",
     [](TSceneDocument& d) {
         // The pool choice matches whatever the capitals. The "1 other(s)" in the message is the
         // template "Foe"; "q" keeps its own health and is not counted.
         sprite(d, "p")->AddComponent("health")->values.Set("pool", "The Game Health");
         sprite(d, "q")->AddComponent("health")->values.Set("pool", "this object");
         TScenePrefab* t = d.AddPrefab("Foe");
         t->element->AddComponent("health")->values.Set("pool", "the game health");
         // With nothing happening on death the template is spared the warning about being
         // destroyed before the life is taken, and keeps the one about sharing.
         t->element->components.back()->values.Set("ondeath", "nothing");
         // An action inside a template's state is enough for the room to count as taking a life,
         // which is what gives "p" its first line.
         action(t->element->AddState("hurt")->actions, "loselife");
     },
     {"W 2 1 -1 p > Health: uses the game health and destroys the object when it runs out, and this room takes a life "
      "(\"Lose a life\"). Health runs before the rules, so the object is gone before the life gives the health back: "
      "set \"When it runs out\" to nothing.",
      "W 2 1 -1 p > Health: uses the game health, like 1 other(s) in this room. They all share one health: hitting any "
      "of them hurts all. It is meant for the player.",
      "W 4 0 -1 Template Foe > Health: every copy uses the game health, like the others that do in this room. They all "
      "share one health: it is meant for the player."}},
};
}  // namespace

TEST(SceneValidator, RoomsTable) {
    SceneCheckCatalogue catalogue;
    // The rows count on the game variables "lives" and "score" and on there being no control
    // "fire", so settings left by an earlier test must go first.
    uSceneCodeGen::DiscardGameSettings();
    for (const Row& row : Rows) {
        TSceneDocument doc;
        freshRoom(doc);
        row.build(doc);
        // The text of the whole document is taken before and after, because validating must not
        // alter the room, not even by tidying a tag or a value it has trimmed for comparison.
        const QString before = doc.AsText();
        EXPECT_EQ(validate(doc).join("\n").toStdString(), row.expected.join("\n").toStdString()) << row.name;
        EXPECT_EQ(doc.AsText(), before) << row.name << ": the validator changed the room";
    }
}

TEST(SceneValidator, NamesThatMeetAnotherFileOrNameOfTheBuildOrPassTheBounds) {
    SceneCheckCatalogue catalogue;
    auto named = [](TSceneDocument& doc, const QString& room) {
        freshRoom(doc);
        doc.name = room;
    };
    const struct {
        QString Room, Problem;
    } rooms[] = {
        {"SceneRuntime", "E 0 0 -1 This room and the shared scene runtime generate the same file (SceneRuntime.gen.kvo): "
                         "one overwrites the other. Rename the room."},
        {"actors", "E 0 0 -1 This room and the actors of the sprites generate the same file (actors.gen.kvo): one "
                   "overwrites the other. Rename the room."},
        {"Board", "E 0 0 -1 This room and the board's code generate the same file (Board.gen.kvo): one overwrites the "
                  "other. Rename the room."},
        {QString(49, 'a'), "E 0 0 -1 The room's name has 49 characters: at most 48 fit into the names of its generated "
                           "code. Shorten it (Room > Name)."},
    };
    // Each of these rooms must give its one problem and nothing else. The three reserved names
    // clash with files the build makes itself, and the last name is one character over the limit
    // of 48.
    for (const auto& r : rooms) {
        TSceneDocument doc;
        named(doc, r.Room);
        EXPECT_EQ(validate(doc), QStringList{r.Problem}) << r.Room.toStdString();
    }
    // The other side of the bound: exactly 48 characters pass without any problem.
    TSceneDocument fits;
    named(fits, QString(48, 'a'));
    EXPECT_TRUE(validate(fits).isEmpty());

    // Templates and states the room finds ignoring capitals.
    TSceneDocument doc;
    named(doc, "Hall");
    doc.AddPrefab("Egg");
    doc.AddPrefab("Nest");
    // Differs from "Egg" in capitals alone. The first template wins, so the message says that
    // spawning either makes "Egg". The same rule applies to the states "Jump" and "JUMP" below,
    // where the first one added is entered.
    TScenePrefab* second = doc.AddPrefab("egg");
    second->element->AddState("Jump");
    second->element->AddState("JUMP");
    // The message shortens the name and ends it with dots, but still gives the full length of 49.
    doc.AddPrefab(QString(49, 'T'));
    // Built by hand instead of through sprite() so that the id can be set to 7, a number that is
    // easy to recognise in "E 2 7 -1". States inside a template have no such object and are
    // reported with id -1.
    TSceneLayer& layer = *doc.AddLayer("Objects", lkEntities);
    layer.elements.push_back(std::make_unique<TSceneElement>());
    TSceneElement& hero = *layer.elements.back();
    hero.kind = ekSprite;
    hero.name = "Hero";
    hero.id = 7;
    hero.AddState("Run");
    // A state in between, so that the clash of "Run" and "run" is found even when the two are not
    // neighbours.
    hero.AddState("Idle");
    hero.AddState("run");
    const QStringList problems = validate(doc);
    // Looks for each line anywhere in the result, leaving the order and any further problems open,
    // unlike the exact comparison in the table.
    for (const QString& expected :
         {QString("E 0 0 -1 Templates \"Egg\" and \"egg\" have the same name to the room (capitals aside): spawning "
                  "either makes \"Egg\". Rename one of them."),
          QString("E 0 0 -1 Template \"TTTTTTTTTTTTTTTTTTTTTTTT...\" has a name of 49 characters: at most 48 fit into the "
                  "generated code."),
          QString("E 2 7 -1 \"Hero\": states \"Run\" and \"run\" have the same name to the room (capitals aside): going "
                  "to either enters \"Run\". Rename one of them."),
          QString("E 2 -1 -1 Template \"egg\": states \"Jump\" and \"JUMP\" have the same name to the room (capitals "
                  "aside): going to either enters \"Jump\". Rename one of them.")})
        EXPECT_TRUE(problems.contains(expected)) << expected.toStdString() << "\nin:\n" << problems.join("\n").toStdString();
}

TEST(SceneValidator, GeneratedFileNamesOfOtherRooms) {
    SceneCheckCatalogue catalogue;
    TSceneDocument doc;
    freshRoom(doc);
    doc.name = "Level 1";
    // All names are turned into file names before comparing, and capitals do not matter: "Level 1"
    // becomes Level_1, which meets level_1 and LEVEL_1, while Level_2 stays apart. The messages
    // quote the other room's name as given.
    const QStringList others{"level-1", "Level 2", "LEVEL_1"};
    const QString text = " generate the same file (Level_1.gen.kvo): one overwrites the other. Rename one of them.";
    EXPECT_EQ(validate(doc, &others),
              (QStringList{"E 0 0 -1 This room and \"level-1\"" + text, "E 0 0 -1 This room and \"LEVEL_1\"" + text}));
    // Without a list of other rooms there is nothing to compare with, so the same room has no
    // problems.
    EXPECT_TRUE(validate(doc).isEmpty());
    TSceneProblems problems;
    // The entry already in the list shows that a null document leaves the list as it was: it is
    // neither emptied nor added to.
    problems.push_back(std::make_unique<TSceneProblem>());
    uSceneCheck::ValidateScene(nullptr, &others, &problems);
    EXPECT_EQ(problems.size(), 1u);
    // No expectation is needed here: the call has to return normally when there is no list to
    // fill.
    uSceneCheck::ValidateScene(&doc, nullptr, nullptr);
}

namespace {
// Gives the tests a small project on disk with game settings, code and three scenes, for the
// checks that look beyond a single room.
class SceneValidatorProject : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        // Dropped before Game.json is written, so that the settings used by the tests are the ones
        // from this project.
        uSceneCodeGen::DiscardGameSettings();
        // The values are chosen to cause problems: 5 fps is below the limit of 10, and the control
        // has a key and a pad button but no GPIO pin, so on a board it depends on the gamepad.
        write("Scenes/Game.json", R"({"version": 1, "fps": 5, "controls": [{"name": "jump", "id": 0, "key": "SPACE", "pad": "A"}],
            "gamepad": {"enable": true, "type": "seesaw"}})");
        write("Code/main.kvo", "func jump(spr, power)\n");
        // A function in a generated file does not count as project code: calling "generated" is
        // reported until main.kvo defines it too.
        write("Code/Lib.gen.kvo", "func generated()\n");
        manager->AddCodeFile(path("Code/main.kvo"), root("Code")->ID);
        manager->AddCodeFile(path("Code/Lib.gen.kvo"), root("Code")->ID);
        level = manager->AddSceneFile(write("Scenes/Level.scn", "{}"), root("Scenes")->ID);
        // A second scene that differs from the first in capitals alone. It stays a separate node,
        // which the tests on other rooms rely on.
        manager->AddSceneFile(write("Scenes/level.scn", "{}"), root("Scenes")->ID);
        manager->AddSceneFile(write("Scenes/Boss.scn", "{}"), root("Scenes")->ID);
    }
    void TearDown() override {
        // The lookup is shared by the whole process, so it has to be taken out here or it would
        // answer for the tests that run later.
        uSceneCodeGen::SetI2CBusLookup(nullptr);
        uSceneCodeGen::DiscardGameSettings();
        ProjectFixture::TearDown();
    }
    TProjectNode* level = nullptr;
    // As a member it is in place before SetUp runs and goes away after TearDown.
    SceneCheckCatalogue catalogue;
};
}  // namespace

TEST_F(SceneValidatorProject, ResourcesCallsBoardControlsAndFrameRate) {
    TSceneDocument doc;
    freshRoom(doc);
    // The ids 999, 998 and 997 belong to no node and give one "no longer in the project" line
    // each. The image layer's -1 means that none was chosen and gives no line.
    doc.musicNodeID = 999;
    doc.AddLayer("Tiles", lkTiles)->tilemapNodeID = 998;
    doc.AddLayer("Back", lkImage)->imageNodeID = -1;
    TSceneElement* s = sprite(doc, "s");
    // The id of a node that does exist, so this object is not reported. The check here is on
    // whether the node is there.
    s->resourceNodeID = level->ID;
    sprite(doc, "t")->resourceNodeID = 997;
    TSceneEvent* r = rule(doc, "start");
    action(r->actions, "call", {{"fn", "jump"}});
    action(r->actions, "call", {{"fn", "generated"}});
    // The space becomes an underscore, so the name looked up and reported is "hit_player".
    action(r->actions, "call", {{"fn", "hit player"}});
    action(r->actions, "music", {{"music", "theme"}});
    manager->TargetID = "esp32s3";
    manager->ActiveESP32Chip = "ESP32-S3";
    const QString board = "W 0 0 -1 The build target is a board (ESP32-S3) and no control of the game answers there: "
                          "none has a GPIO button for it, and the I2C gamepad is off, has no Pad buttons or the profile "
                          "of the board has no I2C pins. Set them in Game > Controls (the pins, in Config > ESP32, I2C Bus).";
    const QString call = "W 3 0 -1 Rule 1 (When the room starts) > Call a function of yours: no \"func %1(...)\" found "
                         "in the project code. Define it in a .kvo of the project, not in the code of a room or an "
                         "object: there it only exists inside the room. It compiles, and fails when the rule fires.";
    // The order is part of the expectation: room, layers, objects and rules first, then the build
    // target and the frame rate.
    const QStringList expected{
        "W 0 0 -1 Room music: the file is no longer in the project.",
        "W 1 0 0 Layer \"Tiles\": its tilemap is no longer in the project, so the layer is not generated.",
        "W 2 2 -1 t: its sprite or image is no longer in the project, so the object is not created in the game and its "
        "code does not run.",
        call.arg("generated"),
        call.arg("hit_player"),
        "W 3 0 -1 Rule 1 (When the room starts) > Play or stop music > Music: there is no music called \"theme\" in the "
        "project, so it is not generated.",
        board,
        "W 0 0 -1 Game > Frame rate is 5 fps: below 10 the behaviours of this room run slower than real time (each frame "
        "counts at most 0.1 s). Use 10 or more, or 0 to leave the rate to your code.",
    };
    // The counter runs on across tests, so only the difference matters. Three function calls in
    // the room cost one build of the cache, and a second validation with unchanged files costs
    // none.
    const int builds = uSceneCheck::FunctionCacheBuilds();
    EXPECT_EQ(validate(doc), expected);
    EXPECT_EQ(uSceneCheck::FunctionCacheBuilds(), builds + 1);
    validate(doc);
    EXPECT_EQ(uSceneCheck::FunctionCacheBuilds(), builds + 1);

    // The board passes once its profile has an I2C bus for the gamepad.
    uSceneCodeGen::SetI2CBusLookup([](const QString&, const QString&, const QString& chip, TESP32I2CBus&) {
        return chip == "ESP32-S3";
    });
    // Only the line about the board disappears once the bus is found; the rest must stay the same
    // and in the same order.
    QStringList withBus = expected;
    withBus.removeAll(board);
    EXPECT_EQ(validate(doc), withBus);
    manager->TargetID = " Windows ";
    EXPECT_EQ(validate(doc), withBus);

    // A new definition counts once the file's time changes.
    write("Code/main.kvo", "func jump(spr, power)\nconst generated = fn()\n");
    QFile main(path("Code/main.kvo"));
    ASSERT_TRUE(main.open(QIODevice::ReadWrite));
    // Moved a minute ahead because the file may have been rewritten within the resolution of its
    // timestamp, and then the cache would see no change. Qt needs the file open to set the time,
    // hence the open() above.
    ASSERT_TRUE(main.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    main.close();
    // A constant that holds an fn() counts as a definition just like func. "hit_player" is still
    // undefined, so its line stays.
    withBus.removeAll(call.arg("generated"));
    EXPECT_EQ(validate(doc), withBus);
    EXPECT_EQ(uSceneCheck::FunctionCacheBuilds(), builds + 2);

    QString parameters;
    EXPECT_TRUE(uSceneCheck::FindProjectFunction("jump", parameters));
    // The parameters come back as the text between the parentheses, without the parentheses
    // themselves.
    EXPECT_EQ(parameters, "spr, power");
    EXPECT_FALSE(uSceneCheck::FindProjectFunction("generated_nope", parameters));
}

TEST_F(SceneValidatorProject, OtherRoomsAreTheSceneNodesButThisOne) {
    // The old entry must be gone afterwards, since the list is replaced and not extended. Without
    // a document no room is left out.
    QStringList list{"stale"};
    uSceneCheck::ListOtherRooms(nullptr, list);
    EXPECT_EQ(list, (QStringList{"Level", "level", "Boss"}));
    TSceneDocument doc;
    // A document that has a node is recognised by its id, so "level" stays in the list although
    // its name differs in capitals alone.
    doc.NodeId = level->ID;
    uSceneCheck::ListOtherRooms(&doc, list);
    EXPECT_EQ(list, (QStringList{"level", "Boss"}));
    TSceneDocument byPath;
    // Without a node id the path decides. Backslashes and other capitals still lead to
    // Scenes/Boss.scn, as no other scene has that spelling.
    byPath.RelativePath = "SCENES\\BOSS.SCN";
    uSceneCheck::ListOtherRooms(&byPath, list);
    EXPECT_EQ(list, (QStringList{"Level", "level"}));
    // Two rooms whose paths differ only in case are two rooms.
    byPath.RelativePath = "Scenes\\level.scn";
    // An exact match takes priority over the loose one: "level" is left out and "Level" stays.
    uSceneCheck::ListOtherRooms(&byPath, list);
    EXPECT_EQ(list, (QStringList{"Level", "Boss"}));
}

namespace {
// kivo-scenecheck's exit code, standard output and standard error.
int sceneCheck(const QStringList& args, QByteArray& out, QByteArray& err) {
    QProcess p;
    p.start(KIVO_SCENECHECK_BINARY, args);
    // The limit of a minute keeps a hanging tool from blocking the whole test run.
    p.waitForFinished(60000);
    out = p.readAllStandardOutput();
    err = p.readAllStandardError();
    // A crash is reported as -1, which the tests cannot mistake for the tool's own codes 0 and 2.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
}  // namespace

TEST_F(SceneValidatorProject, CommandLinePrintsTheProblemsInListOrder) {
    uSceneComponents::SetCatalogueForTests(std::nullopt);  // the tool has the IDE's own catalogue
    TSceneDocument doc;
    freshRoom(doc);
    doc.name = "Level";
    sprite(doc, "a")->tag = "enemy";
    sprite(doc, "b")->tag = "Enemy";
    doc.AddVariable("hp");
    doc.AddVariable("HP");
    TSceneEvent* r = rule(doc, "start");
    action(r->actions, "call", {{"fn", "hit player"}});
    action(r->actions, "call", {{"fn", "jump"}});
    // Made for --code-calls below, which must print "helper" alone. "setup" is defined in the same
    // code, even if after its first call, and "x.y()" is a call on an object.
    doc.creationCode = "setup() x.y() func setup() end\nhelper(1)";
    const QString file = path("Scenes/Level.scn");
    // Overwrites the "{}" that SetUp wrote, so the room the tool reads is also one of the
    // project's scenes.
    doc.SaveToFile(file);
    manager->SaveProjectFile("Demo.kpr");

    QByteArray out, err;
    // The exit code is 0 although the room has errors: the problems go to standard output, and a
    // different code is kept for input that cannot be checked. Without a project there are no
    // lines about functions or frame rate.
    ASSERT_EQ(sceneCheck({"--other-rooms", "level,Boss", file}, out, err), 0) << err.toStdString();
    const QString enemy = "Tags \"enemy\" and \"Enemy\" differ only in capitals: the game treats them as two different tags.";
    // Columns are separated by tabs: level, place, element, layer and text. The errors come first
    // here as well.
    EXPECT_EQ(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts),
              (QStringList{"error\t0\t0\t-1\tVariables \"hp\" and \"HP\" become the same field: the generated code does not compile.",
                           "error\t0\t0\t-1\tThis room and \"level\" generate the same file (Level.gen.kvo): one overwrites "
                           "the other. Rename one of them.",
                           "warning\t2\t2\t-1\t" + enemy}));

    // With the project: its other rooms, its code and its game settings.
    ASSERT_EQ(sceneCheck({"--project", path("Demo.kpr"), file}, out, err), 0) << err.toStdString();
    const QStringList lines = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains("error\t0\t0\t-1\tThis room and \"level\" generate the same file (Level.gen.kvo): one "
                               "overwrites the other. Rename one of them."))
        << out.toStdString();
    // With the project loaded the calls can be checked: "hit_player" is missing, while "jump" is
    // found in main.kvo and must not show up on the next line.
    EXPECT_EQ(lines.filter("hit_player(...)").size(), 1) << out.toStdString();
    EXPECT_TRUE(lines.filter("\"func jump(...)\"").isEmpty()) << out.toStdString();
    EXPECT_EQ(lines.filter("Frame rate is 5 fps").size(), 1) << out.toStdString();

    ASSERT_EQ(sceneCheck({"--code-calls", file}, out, err), 0);
    EXPECT_EQ(out, "helper\n");
    ASSERT_EQ(sceneCheck({"--called-functions", file}, out, err), 0);
    // Lists the functions called by the rules, with names already converted, whether or not they
    // are defined anywhere.
    EXPECT_EQ(out, "hit_player\njump\n");

    // JSON cut off in the middle. The tool must fail with code 2, explain itself on standard error
    // and print nothing to standard output, so a reader of the output never takes a broken file
    // for a room without problems.
    write("Scenes/Broken.scn", "{\"layers\": [");
    EXPECT_EQ(sceneCheck({path("Scenes/Broken.scn")}, out, err), 2);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_TRUE(out.isEmpty());
    // A call without a file gives the same code as a file that cannot be read.
    EXPECT_EQ(sceneCheck({}, out, err), 2);
}
