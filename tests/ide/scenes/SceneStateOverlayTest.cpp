// The state overlay's colours, short texts and geometry: rings of any size
// give only the dashes that cross the view, the card moves left near the
// edge, and labels try their directions in order.
#include "scenes/editor/uSceneOverlays.h"

#include "scenes/catalogue/uSceneComponents.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
// Builds a small catalogue with known captions and defaults, which the tests of the overlay's
// texts rely on. Actions and transitions store just the values that were set, and the overlay
// fills the gaps from the catalogue. The geometry tests need none of it: they pass sizes, zoom and
// view bounds directly and check the shapes that come back.
uSceneComponents::TCatalogue overlayCatalogue() {
    uSceneComponents::TCatalogue c;
    TSceneComponentDef patrol;
    patrol.Id = "patrol";
    patrol.Caption = "Patrol";
    c.behaviours = {patrol};
    // The key doubles as the caption, and def is the value shown when an action or transition does
    // not set the field.
    auto f = [](const char* key, const char* def) { return SceneField(key, key, sfkText, sfeString, def); };
    c.actions = {{"anim", "Animation", "", {f("first", "0"), f("last", "3")}},
                 {"sound", "Sound", "", {f("freq", "440")}},
                 {"setvar", "Set a variable", "", {f("variable", "score"), f("op", "set"), f("value", "1")}},
                 {"behaviour", "Switch a behaviour", "", {f("behaviour", "patrol"), f("mode", "off")}},
                 {"call", "Call", "", {f("fn", "")}},
                 {"destroy", "Destroy", "", {}}};
    c.transitions = {{"timer", "After a time", "", {f("seconds", "1")}},
                     {"near", "Distance", "", {f("target", ""), f("mode", "closer than"), f("dist", "32")}},
                     {"touch", "Touch", "", {f("tag", "")}},
                     {"var", "Variable", "", {f("variable", "hp"), f("op", "<"), f("value", "1")}}};
    return c;
}

class SceneStateOverlay : public ::testing::Test {
protected:
    void SetUp() override { uSceneComponents::SetCatalogueForTests(overlayCatalogue()); }
    // The catalogue lives outside the fixture, so it has to be reset here, or this one would stay
    // in force for later tests in the same process.
    void TearDown() override { uSceneComponents::SetCatalogueForTests(std::nullopt); }
};

// Keys left out of values stay unset on purpose, which is how the tests reach the catalogue's
// defaults.
TSceneAction action(const QString& kind, std::initializer_list<std::pair<QString, QString>> values = {}) {
    TSceneAction a;
    a.kind = kind;
    for (const auto& [k, v] : values) a.values.Add(k, v);
    return a;
}

TSceneTransition transition(const QString& kind, std::initializer_list<std::pair<QString, QString>> values = {}) {
    TSceneTransition t;
    t.kind = kind;
    for (const auto& [k, v] : values) t.values.Add(k, v);
    return t;
}
}  // namespace

TEST_F(SceneStateOverlay, StateColours) {
    // -1 stands apart with its own colour. The state colours repeat after six, so state 6 looks
    // like state 0, and the second argument sets the alpha.
    EXPECT_EQ(SceneStateColour(-1), 0xFFFF6060u);
    EXPECT_EQ(SceneStateColour(0), 0xFF5EEAD4u);
    EXPECT_EQ(SceneStateColour(6), 0xFF5EEAD4u);
    EXPECT_EQ(SceneStateColour(5, 40), qRgba(0xA3, 0xE6, 0x35, 40));
}

TEST_F(SceneStateOverlay, ShortTexts) {
    // first is not set and comes from the catalogue as 0; the stored " 7 " is trimmed.
    EXPECT_EQ(ActionShortText(action("anim", {{"last", " 7 "}})), "anim 0\u20137");
    EXPECT_EQ(ActionShortText(action("sound")), "note 440 Hz");
    EXPECT_EQ(ActionShortText(action("setvar", {{"op", "add"}})), "score + 1");
    EXPECT_EQ(ActionShortText(action("setvar", {{"op", "subtract"}})), "score \u2212 1");
    EXPECT_EQ(ActionShortText(action("setvar", {{"op", "times"}})), "score \u00d7 1");
    EXPECT_EQ(ActionShortText(action("behaviour")), "patrol off");
    // Kinds are matched without regard to case. A known kind with no short form of its own falls
    // back to its caption, and an unknown one to its raw name.
    EXPECT_EQ(ActionShortText(action("CALL", {{"fn", "hello"}})), "hello()");
    EXPECT_EQ(ActionShortText(action("destroy")), "Destroy");
    EXPECT_EQ(ActionShortText(action("zap")), "zap");
    EXPECT_EQ(TransitionShortText(transition("timer", {{"seconds", "2"}})), "after 2 s");
    // An empty target or tag shows as "?", so an unfinished transition still reads as one. The
    // mode is also compared without regard to case.
    EXPECT_EQ(TransitionShortText(transition("near")), "? < 32 px");
    EXPECT_EQ(TransitionShortText(transition("near", {{"target", "hero"}, {"mode", "Farther Than"}})), "hero > 32 px");
    EXPECT_EQ(TransitionShortText(transition("touch")), "touches ?");
    EXPECT_EQ(TransitionShortText(transition("var")), "hp < 1");
    EXPECT_EQ(TransitionShortText(transition("zap")), "zap (unknown)");
    TSceneState state;
    state.behaviours << "patrol" << "gone";
    // The part before the dot becomes a caption if it names a behaviour in the catalogue. "x" does
    // not and ".z" has nothing before its dot, so both keys stay as stored.
    state.values.Add("patrol.range", " 10 ");
    state.values.Add("x.y", "2");
    state.values.Add(".z", "3");
    EXPECT_EQ(BehaviourListText(state), "Patrol, gone");
    EXPECT_EQ(StateValuesText(state), "Patrol range 10 \u00b7 x.y 2 \u00b7 .z 3");
}

TEST_F(SceneStateOverlay, RingRadii) {
    struct Case { QString dist; double zoom, radius; };
    // The radius is distance times zoom. 10 at 0.25 gives 2.5, too small to draw, so 0; 12 gives 3
    // and is kept. Text that is not a finite positive number gives 0 as well, a decimal comma
    // included, and huge values stop at the coordinate limit.
    const Case cases[] = {{"10", 0.25, 0}, {"12", 0.25, 3}, {"100", 2, 200}, {"nan", 1, 0}, {"inf", 1, 0},
                          {"2,5", 8, 0},   {"far", 1, 0},    {"-50", 1, 0},   {"1e300", 1, SceneOverlayCoordLimit}};
    for (const Case& c : cases) EXPECT_EQ(NearRingRadius(c.dist, c.zoom), c.radius) << c.dist.toStdString();
    // The radius is half the longer side plus 3, so 16 gives 11 and 40 gives 23. State 1 lies 3
    // further out so that neighbouring rings stay apart, and the offset starts over at state 3.
    EXPECT_EQ(TouchRingRadius(16, 16, 1, 0), 11);
    EXPECT_EQ(TouchRingRadius(16, 16, 1, 3), 11) << "states 0 and 3 coincide";
    EXPECT_EQ(TouchRingRadius(16, 16, 1, 1), 14);
    EXPECT_EQ(TouchRingRadius(40, 10, 1, 0), 23);
}

TEST_F(SceneStateOverlay, HugeRingsDrawOnlyWhatCrossesTheView) {
    const QRectF view(0, 0, 1600, 1000);
    const double huge = NearRingRadius("100000", 8);
    // 100000 at zoom 8 is a radius of 800,000, so the line runs far outside the view although the
    // view lies within the circle. Such a ring must cost no dashes.
    EXPECT_FALSE(RingCrossesArea({800, 500}, huge, view)) << "a ring enclosing the view";
    EXPECT_TRUE(VisibleRingDashes({800, 500}, huge, view).empty());
    EXPECT_TRUE(VisibleRingDashes({800, 500}, NearRingRadius("1e300", 8), view).empty());
    EXPECT_TRUE(VisibleRingDashes({-5000, 500}, 100, view).empty()) << "a ring outside the view";

    const std::vector<int> small = VisibleRingDashes({800, 500}, 100, view);
    EXPECT_EQ(static_cast<int>(small.size()), DashedCircleCount(100)) << "a ring inside shows every dash";
    EXPECT_EQ(DashedCircleCount(3), 8);

    // The top of a ring of 800,000 px whose centre lies below the view.
    const QPointF below(800, 1000 + huge - 100);
    const std::vector<int> arc = VisibleRingDashes(below, huge, view);
    ASSERT_FALSE(arc.empty());
    EXPECT_LT(arc.size(), 400u) << "of " << DashedCircleCount(huge);
    const double step = 2 * M_PI / DashedCircleCount(huge);
    for (int k : arc) {
        // Takes a point 0.3 of a step into dash k. The margin of 20 allows for dashes that reach
        // the view with just a part of their length.
        const double a = (k + 0.3) * step;
        const QPointF p = below + QPointF(huge * std::cos(a), huge * std::sin(a));
        EXPECT_TRUE(view.adjusted(-20, -20, 20, 20).contains(p)) << k;
    }
}

TEST_F(SceneStateOverlay, CardGoesLeftNearTheEdgeAndLabelsFollowIt) {
    bool right = false;
    // The card starts 28 right of the bounds, 132 + 28 = 160, and is centred on y 116, so its top
    // is 76.
    QRectF card = PlaceStateCard({100, 100, 32, 32}, 116, 200, 80, 1600, 1000, right);
    EXPECT_TRUE(right);
    EXPECT_EQ(card, QRectF(160, 76, 200, 80));
    // On the right the card would end at 1432 + 28 + 200 = 1660, past 1600, so it goes left: 1400
    // - 28 - 200 = 1172. Its bottom would be 1016, so it is lifted to end 8 above the edge.
    card = PlaceStateCard({1400, 960, 32, 32}, 976, 200, 80, 1600, 1000, right);
    EXPECT_FALSE(right);
    EXPECT_EQ(card, QRectF(1172, 912, 200, 80)) << "left of the bounds, lifted off the bottom";
    // Too wide for either side, so the card's top left corner is held 8 inside the view.
    card = PlaceStateCard({10, 0, 32, 32}, 0, 2000, 80, 1600, 1000, right);
    EXPECT_EQ(card.topLeft(), QPointF(8, 8));

    // Carried from call to call: PlaceRingLabel adds its label here and avoids those already
    // present, so the order of calls decides who gets the first choice of direction.
    std::vector<QRectF> placed;
    QPointF anchor;
    const QRectF upLeft = PlaceRingLabel({800, 500}, 100, 60, 20, true, 1600, 1000, placed, anchor);
    EXPECT_LT(upLeft.right(), anchor.x());
    EXPECT_LT(upLeft.bottom(), anchor.y()) << "-135 degrees first when the card is on the right";
    const QRectF upRight = PlaceRingLabel({800, 500}, 100, 60, 20, false, 1600, 1000, placed, anchor);
    EXPECT_GT(upRight.left(), anchor.x()) << "-45 degrees first when it is on the left";
    EXPECT_LT(upRight.bottom(), anchor.y());
    // Asks for the same side as the first label, whose place is now taken, so another has to be
    // found.
    const QRectF next = PlaceRingLabel({800, 500}, 100, 60, 20, true, 1600, 1000, placed, anchor);
    EXPECT_FALSE(next.adjusted(-3, -3, 3, 3).intersects(upLeft)) << "keeps away from the labels placed";
    EXPECT_EQ(placed.size(), 3u);
    // A ring far outside still gives a label inside the view.
    const QRectF pushed = PlaceRingLabel({1e9, 1e9}, 1e12, 60, 20, true, 1600, 1000, placed, anchor);
    EXPECT_TRUE(QRectF(0, 0, 1600, 1000).contains(pushed));
}

TEST_F(SceneStateOverlay, DashedLinesShowOnlyTheStrokesInTheView) {
    const QRectF view(0, 0, 1600, 1000);
    auto dashes = VisibleLineDashes({10, 10}, {100, 10}, view);
    // The strokes start 9 apart, at 10, 19 and so on up to 91, and the last one ends at 96.
    ASSERT_EQ(dashes.size(), 10u) << "5 px strokes, 4 px gaps, from the start";
    EXPECT_EQ(dashes[0].first, QPointF(10, 10));
    EXPECT_EQ(dashes[0].second, QPointF(15, 10));
    EXPECT_EQ(dashes[1].first, QPointF(19, 10));
    EXPECT_EQ(dashes.back().second, QPointF(96, 10));
    EXPECT_EQ(VisibleLineDashes({5, 5}, {5, 5}, view).size(), 1u) << "at least 1 px long";
    EXPECT_TRUE(VisibleLineDashes({-500, -500}, {-10, -900}, view).empty());
    // A line of 134 million px across the view: only what the view holds.
    const double far = SceneOverlayCoordLimit * 8;
    dashes = VisibleLineDashes({-far, 500}, {far, 500}, view);
    // 1600 / 9 is about 178 strokes, so the count follows the view's width and not the line's
    // length.
    EXPECT_GT(dashes.size(), 150u);
    EXPECT_LT(dashes.size(), 200u);
    for (const auto& [a, b] : dashes) EXPECT_TRUE(view.adjusted(-12, -12, 12, 12).contains(a)) << a.x();
    // An end that is not a number gives no strokes at all.
    EXPECT_TRUE(VisibleLineDashes({std::nan(""), 0}, {10, 10}, view).empty());
}

TEST_F(SceneStateOverlay, ANearTransitionOfTheStartStateFiresAtOnce) {
    // The first argument is true for "farther than", then come the transition's distance and the
    // actual one. 40 is below 50, so the transition would fire as soon as the start state begins.
    EXPECT_TRUE(NearFiresAtStart(false, 50, 40)) << "closer than 50, standing 40 apart";
    EXPECT_FALSE(NearFiresAtStart(false, 30, 40));
    EXPECT_TRUE(NearFiresAtStart(true, 30, 40)) << "farther than 30";
    EXPECT_FALSE(NearFiresAtStart(true, 50, 40));
    EXPECT_EQ(TransitionValue(transition("near"), "dist"), "32") << "the field's default";
    // A stored value is returned trimmed even for a kind the catalogue does not know. Without one
    // there is no field to take a default from, so the result is empty.
    EXPECT_EQ(TransitionValue(transition("zap", {{"dist", " 7 "}}), "dist"), "7");
    EXPECT_EQ(TransitionValue(transition("zap"), "dist"), "");
}
