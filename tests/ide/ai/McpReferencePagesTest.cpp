// The behaviours, states and rules pages: every entry of the real catalogue
// where the page puts it, and the exact text for a small hand-made catalogue
// that holds the odd fields (internal, empty ranges, choices, blank help).
#include "McpTestSupport.h"
#include "ai/uMcpReference.h"
#include "ai/uMcpResourcesPages.h"
#include "scenes/catalogue/uSceneComponents.h"

namespace {

// Checks the reference pages for behaviours, rules and states in two ways. Against the real
// catalogue, the tests walk its definitions, find each entry by its Head() and let ExpectFields
// compare the field keys, so the expectations follow the catalogue. Against HandMadeCatalogue,
// whole sections are compared letter by letter. That small catalogue replaces the real one
// globally until TearDown, so it must not be left in place. Page() fetches the text and starts
// with isError true, so a page that does not clear the flag fails.
QString Page(const QString& name) {
    bool isError = true;
    const QString text = ReferencePage(name, isError);
    EXPECT_FALSE(isError) << name.toStdString();
    return text;
}

// The leading newline ties the match to the start of a line, so an id that ends another word is
// not taken for a head. Callers have to allow for that extra character.
QString Head(const QString& id, const QString& caption) { return "\n" + id + " (\"" + caption + "\" in the editor)"; }

// The lines of the field list that follows a head, up to the next empty line.
QStringList EntryLines(const QString& page, const QString& head) {
    const qsizetype at = page.indexOf(head);
    // A missing head gives no lines, the same as an entry without any.
    if (at < 0) return {};
    QStringList lines;
    // at + 1 steps over the newline that the head begins with. The first piece of the split is
    // then the head line itself, which mid(1) drops.
    for (const QString& line : page.mid(at + 1).split('\n').mid(1)) {
        if (line.isEmpty()) break;
        lines << line;
    }
    return lines;
}

// Compares the keys in order, so a field that is missing, extra or out of place fails; hidden
// fields must not appear.
void ExpectFields(const QString& page, const QString& head, const TSceneFieldDefs& fields, const QString& what) {
    const QStringList lines = EntryLines(page, head);
    QStringList keys;
    // The dash separates fields from the description, which has the same indent. From "    - steps
    // (whole number; default 0)", mid(6) leaves "steps (whole..." and the part before the first
    // space is "steps".
    for (const QString& line : lines)
        if (line.startsWith("    - ")) keys << line.mid(6).section(' ', 0, 0);
    QStringList expected;
    for (const TSceneFieldDef& f : fields)
        if (!f.Hidden) expected << f.Key;
    EXPECT_EQ(keys, expected) << what.toStdString();
}

TEST(McpReferencePages, RealCatalogueEveryEntryInItsSection) {
    const QString behaviours = Page("behaviours");
    ASSERT_TRUE(behaviours.startsWith("# Behaviours of the objects of a scene\n\n"));
    const qsizetype gameplay = behaviours.indexOf("\n## Gameplay\n"), spawning = behaviours.indexOf("\n## Spawning\n");
    // indexOf gives -1 for a missing heading, and these two asserts reject that as well as a wrong
    // order. The positions can then serve as section limits.
    ASSERT_GT(gameplay, behaviours.indexOf("\n## Movement\n"));
    ASSERT_GT(spawning, gameplay);
    for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs()) {
        const QString head = Head(def.Id, def.Caption);
        const qsizetype at = behaviours.indexOf(head);
        ASSERT_GE(at, 0) << def.Id.toStdString();
        // An entry must lie between the start of its own section and the next: category 1 between
        // Gameplay and Spawning, category 0 before Gameplay, and anything else from Spawning to
        // the end.
        const qsizetype section = def.Category == 0 ? 0 : def.Category == 1 ? gameplay : spawning;
        const qsizetype next = def.Category == 0 ? gameplay : def.Category == 1 ? spawning : behaviours.size();
        EXPECT_TRUE(at > section && at < next) << def.Id.toStdString();
        // The text at this position begins with a newline, so part 0 is empty and part 1 is the
        // head line.
        EXPECT_TRUE(behaviours.mid(at).section('\n', 1, 1).endsWith(", one per object")) << def.Id.toStdString();
        ExpectFields(behaviours, head, def.Fields, def.Id);
    }
    // One entry written out in full, because the loop above takes its expectations from the
    // catalogue and never looks at the description.
    EXPECT_TRUE(behaviours.contains("\npatrol (\"Patrol\" in the editor), sprites only, one per object\n"
                                    "    Goes back and forth around the placed position.\n"));

    const QString rules = Page("rules");
    const qsizetype actions = rules.indexOf("\n## Actions: what a rule does\n");
    ASSERT_GT(actions, rules.indexOf("\n## Events: what fires a rule\n"));
    for (const TSceneRuleDef& def : uSceneComponents::RuleEventDefs()) {
        EXPECT_LT(rules.indexOf(Head(def.Id, def.Caption)), actions) << def.Id.toStdString();
        ExpectFields(rules, Head(def.Id, def.Caption), def.Fields, def.Id);
    }
    for (const TSceneRuleDef& def : uSceneComponents::RuleActionDefs()) {
        // Searched from the Actions heading on, so an event with the same head is not found
        // instead. A missing action gives -1 and fails too.
        EXPECT_GT(rules.indexOf(Head(def.Id, def.Caption), actions), actions) << def.Id.toStdString();
        ExpectFields(rules, Head(def.Id, def.Caption), def.Fields, def.Id);
    }

    const QString states = Page("states");
    for (const TSceneRuleDef& def : uSceneComponents::TransitionDefs())
        ExpectFields(states, Head(def.Id, def.Caption), def.Fields, def.Id);
    // The keys are gathered without regard to Hidden: a field that the behaviours page leaves out
    // can still be one that a state changes.
    for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs()) {
        QStringList keys;
        for (const TSceneFieldDef& f : def.Fields)
            if (f.StateCanSet) keys << f.Key;
        const bool listed = states.contains("\n- " + def.Id + ": ");
        // Listed exactly when the behaviour has a list name and at least one such field; lacking
        // either one keeps it off the page.
        EXPECT_EQ(listed, !def.ListName.isEmpty() && !keys.isEmpty()) << def.Id.toStdString();
        if (listed) {
            EXPECT_TRUE(states.contains("\n- " + def.Id + ": " + keys.join(", ") + "\n"));
        }
    }
    EXPECT_TRUE(states.endsWith("reference with name \"behaviours\" explains each field.\n"));
}

// The key doubles as the caption, and sfeNumber is passed whatever the kind, so only kind decides
// how the value is described.
TSceneFieldDef Field(const QString& key, std::int32_t kind, const QString& def, double lo, double hi,
                     const QString& choices, const QString& hint) {
    return SceneField(key, key, kind, sfeNumber, def, lo, hi, choices, hint);
}

class HandMadeCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        uSceneComponents::TCatalogue c;
        TSceneComponentDef walk;
        walk.Id = "walk", walk.Caption = "Walk", walk.Category = 0;
        // The line break and the spaces after it become one space on the page, while the tab
        // within the line stays.
        walk.Description = "Walks\n  along\tthe ground.";
        walk.SpritesOnly = walk.NeedsPhysics = walk.OnePerObject = true;
        // Each field is one odd case. steps has equal bounds and a blank hint, so it shows neither
        // range nor colon. count has a large upper bound, speed a line break in its hint, and on a
        // range that means nothing for a boolean and is not shown. mode lists its choices, and
        // inner is hidden below.
        walk.Fields = {Field("steps", sfkInteger, "0", 0, 0, "", "  \n "),
                       Field("count", sfkInteger, "3", 1, 100000, "", "How many."),
                       Field("speed", sfkNumber, "2", 0.05, 600, "", "Pixels\nper frame."),
                       Field("on", sfkBoolean, "true", 0, 5, "", ""),
                       Field("mode", sfkChoice, "loop", 0, 0, "loop|pingpong|stop", ""),
                       Field("inner", sfkInteger, "0", 0, 0, "", "never shown")};
        // Hidden and yet open to states: inner is missing from the behaviours page but stands in
        // the states page, which gives "walk: speed, inner" in field order.
        walk.Fields[5].Hidden = true;
        walk.Fields[5].StateCanSet = true;
        walk.Fields[2].StateCanSet = true;
        walk.ListName = "walkers";
        TSceneComponentDef score;
        score.Id = "score", score.Caption = "Score", score.Category = 1, score.OnePerObject = true;
        score.Fields = {Field("points", sfkInteger, "1", 0, 0, "", "")};
        score.Fields[0].StateCanSet = true;  // no room list: no state fields
        TSceneComponentDef odd;
        // Category 7 belongs to no section, so this entry appears nowhere on the page.
        odd.Id = "odd", odd.Caption = "Odd", odd.Category = 7, odd.OnePerObject = true;
        c.behaviours = {walk, score, odd};
        // Empty texts: without a description the fields follow the head directly, and an empty
        // default still prints as "default ".
        c.transitions = {{"near", "Near", "", {Field("to_tag", sfkTag, "", 0, 0, "", ""),
                                                 Field("room", sfkRoom, "", 0, 0, "", "")}}};
        c.events = {{"start", "Room starts", "When the room\nbegins.", {}}};
        // 99 is no known kind and is described as plain text.
        c.actions = {{"say", "Say", "", {Field("text", 99, "hi", 0, 0, "", "")}}};
        uSceneComponents::SetCatalogueForTests(c);
    }
    // Brings the real catalogue back for the other tests of the same run.
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
};

TEST_F(HandMadeCatalogue, BehavioursPageExactly) {
    // Asked for by the other spelling, which must lead to the same page.
    const QString page = Page("behaviors");
    const qsizetype at = page.indexOf("\n\n## Movement\n");
    ASSERT_GT(at, 0);
    // Compared from the first section on, so the introduction can change freely. The Spawning
    // heading stays although no entry falls under it.
    EXPECT_EQ(page.mid(at), "\n\n## Movement\n"
                            "\n"
                            "walk (\"Walk\" in the editor), sprites only, needs the physics of the room on, one per object\n"
                            "    Walks along\tthe ground.\n"
                            "    - steps (whole number; default 0)\n"
                            "    - count (whole number, 1 to 100000; default 3): How many.\n"
                            "    - speed (number, 0.05 to 600; default 2): Pixels per frame.\n"
                            "    - on (true or false; default true)\n"
                            "    - mode (one of: loop | pingpong | stop; default loop)\n"
                            "\n## Gameplay\n"
                            "\n"
                            "score (\"Score\" in the editor), one per object\n"
                            "    - points (whole number; default 1)\n"
                            "\n## Spawning\n");
}

TEST_F(HandMadeCatalogue, StatesAndRulesPagesExactly) {
    const QString states = Page("states");
    const qsizetype at = states.indexOf("\n## Transitions");
    ASSERT_GT(at, 0);
    // score is absent from the last list: its field can be set by a state, but it has no list
    // name.
    EXPECT_EQ(states.mid(at), "\n## Transitions: what takes an object out of a state\n"
                              "\n"
                              "near (\"Near\" in the editor)\n"
                              "    - to_tag (a tag; default )\n"
                              "    - room (name of a scene, or \"(this room)\"; default )\n"
                              "\n## Fields a state can change, by behaviour\n"
                              "- walk: speed, inner\n"
                              "A state can switch on and off any behaviour of the object that runs every frame; "
                              "reference with name \"behaviours\" explains each field.\n");
    const QString rules = Page("rules");
    const qsizetype events = rules.indexOf("\n## Events");
    ASSERT_GT(events, 0);
    EXPECT_EQ(rules.mid(events), "\n## Events: what fires a rule\n"
                                 "\n"
                                 "start (\"Room starts\" in the editor)\n"
                                 "    When the room begins.\n"
                                 "\n## Actions: what a rule does\n"
                                 "\n"
                                 "say (\"Say\" in the editor)\n"
                                 "    - text (text; default hi)\n");
}

TEST(McpReferencePages, ValueKindTexts) {
    // Bounds count only for number kinds, and only when they differ: 0 to 10000 is printed, while
    // -1.5 to -1.5 gives plain "number". Boolean and text rows carry bounds that must be ignored.
    // Choices are split at the bar alone, so "the way it moves, drawn facing left" stays one
    // choice despite its comma. The kind -1 stands for an unknown one and falls back to "text".
    const struct {
        std::int32_t kind;
        double lo, hi;
        const char* choices;
        const char* text;
    } rows[] = {
        {sfkInteger, 0, 10000, "", "whole number, 0 to 10000"},
        {sfkNumber, -1.5, -1.5, "", "number"},
        {sfkNumber, -2.5, 3, "", "number, -2.5 to 3"},
        {sfkBoolean, 0, 1, "", "true or false"},
        {sfkChoice, 0, 3, "no|the way it moves|the way it moves, drawn facing left", "one of: no | the way it moves | the way it moves, drawn facing left"},
        {sfkText, 0, 9, "", "text"},
        {sfkObject, 0, 0, "", "name of an object of the scene"},
        {sfkZone, 0, 0, "", "name of a zone of the scene"},
        {sfkVariable, 0, 0, "", "a variable of the room, or game.<name> for one of the game"},
        {sfkTemplate, 0, 0, "", "name of a template of the scene"},
        {sfkControl, 0, 0, "", "name of a control of the game"},
        {sfkBehaviour, 0, 0, "", "title of a behaviour"},
        {sfkMusic, 0, 0, "", "name of a music of the project"},
        {-1, 0, 0, "", "text"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ValueKindText(Field("f", row.kind, "", row.lo, row.hi, row.choices, "")), row.text) << row.text;
}

}  // namespace
