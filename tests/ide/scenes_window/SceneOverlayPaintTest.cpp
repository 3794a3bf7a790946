// The behaviour and state-machine drawings by pixels: a linear motion's
// arrow in its colour, the dots of the states, a "near" ring at its radius,
// and no ring for a distance that is no number or encloses the whole view.
#include "SceneWindowSupport.h"

#include "scenes/editor/uSceneGeometry.h"
#include "scenes/editor/uSceneOverlays.h"
#include "scenes/widgets/uSceneEditorCanvas.h"

#include <QPainter>

namespace {
class SceneOverlayPaint : public SceneWindowFixture {
protected:
    void SetUp() override {
        SceneWindowFixture::SetUp();
        editor()->OpenScene(level);
        editor()->ViewFlags[6] = true;
        door().x = 100;
        door().y = 100;
    }
    TSceneElement& door() { return *doc().layers[1]->elements[0]; }
    QImage paint(bool states) {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        if (states) editor()->PaintStateOverlay(p, QRectF(image.rect()));
        else editor()->PaintBehaviourOverlay(p, QRectF(image.rect()));
        return image;
    }
    static int count(const QImage& image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    }
    // Where an object stands and its bounds, on the canvas.
    QPointF centre(const TSceneElement* e = nullptr) {
        if (!e) e = &door();
        return uSceneGeometry::WorldToScreenF(SceneEditorView(*editor()), e->x, e->y);
    }
    QRectF bounds(const TSceneElement* e = nullptr) {
        if (!e) e = &door();
        const TSceneView view = SceneEditorView(*editor());
        const TSceneRect r = uSceneGeometry::ElementBounds(view, *e);
        return {uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Left), static_cast<double>(r.Top)),
                uSceneGeometry::WorldToScreenF(view, static_cast<double>(r.Right), static_cast<double>(r.Bottom))};
    }
    // Pixels about radius r from c whose colour is close to the given one.
    static int onCircle(const QImage& image, QPointF c, double r, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                if (std::abs(std::hypot(x - c.x(), y - c.y()) - r) > 1.0) continue;
                const QColor px = image.pixelColor(x, y), want = QColor::fromRgba(colour);
                // Hue and brightness: blended over black, the colour keeps its balance.
                n += px.value() > 80 && std::abs(px.hue() - want.hue()) < 12;
            }
        return n;
    }
    TSceneElement* addObject(const QString& name, double x, double y, const QString& tag = {}) {
        auto e = std::make_unique<TSceneElement>();
        e->id = doc().NewElementId();
        e->kind = ekSprite;
        e->name = name;
        e->tag = tag;
        e->x = x;
        e->y = y;
        doc().layers[1]->elements.push_back(std::move(e));
        return doc().layers[1]->elements.back().get();
    }
    void nearState(const QString& dist) {
        door().states.clear();
        door().AddState("idle");
        door().AddState("chase");
        auto t = std::make_unique<TSceneTransition>();
        t->kind = "near";
        t->target = "chase";
        t->values.Add("dist", dist);
        door().states[0]->transitions.push_back(std::move(t));
    }
};
}  // namespace

TEST_F(SceneOverlayPaint, ALinearMotionIsSketchedInItsColourAndNothingWhenOff) {
    TSceneComponent* c = door().AddComponent("linear");
    c->values.Set("vx", "60");
    EXPECT_GT(count(paint(false), qRgb(0xFF, 0xD0, 0x60)), 10);
    editor()->ViewFlags[6] = false;
    EXPECT_EQ(count(paint(false), qRgb(0xFF, 0xD0, 0x60)), 0);
}

TEST_F(SceneOverlayPaint, StateDotsAndANearRingAtItsRadius) {
    nearState("40");
    const QImage image = paint(true);
    const QPointF c = centre();
    // The ring: pixels about 40 px from the centre in the start state's colour.
    int onRing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor px = image.pixelColor(x, y);
            if (px.value() < 60) continue;
            const double d = std::hypot(x - c.x(), y - c.y());
            if (std::abs(d - 40) <= 1.5) ++onRing;
        }
    EXPECT_GT(onRing, 40);
    // The two dots in their pill under the object, the start state's first.
    const double pillLeft = c.x() - (2 * 11 + 8) / 2.0, dotY = bounds().bottom() + 5 + 6.5;
    EXPECT_EQ(image.pixel(static_cast<int>(pillLeft + 9.5), static_cast<int>(dotY)), SceneStateColour(0));
    EXPECT_EQ(image.pixel(static_cast<int>(pillLeft + 20.5), static_cast<int>(dotY)), SceneStateColour(1));
}

TEST_F(SceneOverlayPaint, ADiscLargerThanAStampIsFilledInsideAndEdgedAtItsRadius) {
    nearState("80");
    editor()->ZoomTo(4);  // a ring of 320 px: filled row by row, not from a stamp
    const QImage image = paint(true);
    const QPointF c = centre();
    const QRect inside = image.rect().adjusted(2, 2, -2, -2);
    int tinted = 0, outsideLit = 0, onRing = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) {
            if (!inside.contains(x, y)) continue;
            const double d = std::hypot(x - c.x(), y - c.y());
            const bool lit = (image.pixel(x, y) & 0xFFFFFF) != 0;
            if (d > 60 && d < 300) tinted += lit;
            if (d > 330) outsideLit += lit;
            if (std::abs(d - 320) <= 1.5 && image.pixelColor(x, y).value() >= 60) ++onRing;
        }
    EXPECT_GT(tinted, 1000) << "the disc's inside is tinted";
    EXPECT_LT(outsideLit, 40) << "nothing past its edge but labels";
    EXPECT_GT(onRing, 5) << "its edge is drawn";
}

TEST_F(SceneOverlayPaint, DistancesThatAreNoNumberOrHugeDrawNoRing) {
    for (const char* dist : {"nan", "inf", "1e300", "100000"}) {
        nearState(dist);
        doc().editorZoom = 8;
        const QImage image = paint(true);
        // Only the two dots remain: nothing on the far part of the view.
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) lit += (image.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_LT(lit, 200) << dist;
        // Selected, its ring gets a label and the object its card, but no
        // disc fills the view.
        editor()->SelectElement(door().id);
        const QImage selected = paint(true);
        lit = 0;
        for (int y = 0; y < selected.height(); ++y)
            for (int x = 0; x < selected.width(); ++x) lit += (selected.pixel(x, y) & 0xFFFFFF) != 0;
        EXPECT_LT(lit, selected.width() * selected.height() / 4) << dist;
        editor()->SelectElement(0);
    }
}

TEST_F(SceneOverlayPaint, TheSelectedObjectsCardGoesLeftNearTheRightEdge) {
    nearState("40");
    editor()->SelectElement(door().id);
    const auto lit = [](const QImage& image, QPointF p) { return (image.pixel(p.toPoint()) & 0xFFFFFF) != 0; };
    QImage image = paint(true);
    EXPECT_TRUE(lit(image, {bounds().right() + 28 + 30, centre().y()})) << "the card on the right";
    EXPECT_FALSE(lit(image, {bounds().left() - 28 - 30, centre().y()}));

    door().x = 700;  // the card would leave the 800 px overlay
    ASSERT_LT(bounds().right(), 800);
    image = paint(true);
    EXPECT_TRUE(lit(image, {bounds().left() - 28 - 30, centre().y()})) << "the card on the left";
    // Its accent bar, in the start state's colour, 1 to 4 px inside the card's left.
    bool accent = false;
    for (int x = 0; x < bounds().left() && !accent; ++x) accent = image.pixel(x, static_cast<int>(centre().y())) == SceneStateColour(0);
    EXPECT_TRUE(accent);

    // No card for an object that is not selected alone.
    editor()->CurrentTab->Selection.AddToSelection(addObject("other", 300, 300)->id);
    EXPECT_FALSE(lit(paint(true), {bounds().left() - 28 - 30, centre().y()}));
}

TEST_F(SceneOverlayPaint, TouchRingsSpreadByStateModuloThree) {
    TSceneElement* coin = addObject("coin", 400, 300, "gold");
    for (int i = 0; i < 4; ++i) door().AddState(QString("s%1").arg(i));
    const auto touch = [&](int state) {
        auto t = std::make_unique<TSceneTransition>();
        t->kind = "touch";
        t->target = "s0";
        t->values.Add("tag", "gold");
        door().states[static_cast<size_t>(state)]->transitions.push_back(std::move(t));
    };
    touch(0);
    touch(1);
    editor()->SelectElement(door().id);
    const QImage image = paint(true);
    const QRectF b = bounds(coin);
    const double r0 = std::max(6.0, std::max(b.width(), b.height()) / 2) + 3;
    EXPECT_GT(onCircle(image, centre(coin), r0, SceneStateColour(0)), 30) << "state 0 at its radius";
    EXPECT_GT(onCircle(image, centre(coin), r0 + 3, SceneStateColour(1)), 30) << "state 1, 3 px out";

    door().states[1]->transitions.clear();
    touch(3);
    const QImage same = paint(true);
    EXPECT_GT(onCircle(same, centre(coin), r0, SceneStateColour(3)), 30) << "state 3 on state 0's radius";
    EXPECT_LT(onCircle(same, centre(coin), r0 + 3, SceneStateColour(1)), 5);
}

TEST_F(SceneOverlayPaint, RingLabelsKeepOffTheReservedRectangle) {
    nearState("40");
    editor()->SelectElement(door().id);
    // The label's first place is up and left of the ring (the card is on the right).
    const QRectF upLeft(0, 0, centre().x() - 42, centre().y() - 20);
    const auto litIn = [](const QImage& image, const QRectF& r) {
        int n = 0;
        for (int y = std::max(0, int(r.top())); y < std::min(image.height(), int(r.bottom())); ++y)
            for (int x = std::max(0, int(r.left())); x < std::min(image.width(), int(r.right())); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    ASSERT_GT(litIn(paint(true), upLeft), 100);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    editor()->PaintStateOverlay(p, QRectF(image.rect()), upLeft);
    p.end();
    EXPECT_EQ(litIn(image, upLeft), 0);
}

TEST_F(SceneOverlayPaint, ARepaintDrawsWhatTheRoomIsNow) {
    // The overlay keeps its bitmap between repaints; a change made straight
    // to the room, with no call to say so, still shows on the next one.
    nearState("40");
    const QImage first = paint(true);
    EXPECT_EQ(paint(true), first) << "nothing changed, nothing moves";
    const QRgb grey = SceneStateColour(-1);
    ASSERT_GT(onCircle(first, centre(), 40, grey), 30);

    door().states[0]->transitions[0]->values.Set("dist", "60");
    QImage image = paint(true);
    EXPECT_GT(onCircle(image, centre(), 60, grey), 30);
    EXPECT_LT(onCircle(image, centre(), 40, grey), 5);

    door().x = 300;
    image = paint(true);
    EXPECT_GT(onCircle(image, centre(), 60, grey), 30) << "the ring follows its object";
    EXPECT_EQ(image.pixel(100, 100 - 60) & 0xFFFFFF, 0u) << "and leaves nothing where it was";
}

TEST_F(SceneOverlayPaint, ASketchLabelStandsWhereItsTextWouldBeDrawn) {
    // A spawner without a template is labelled "template?" in red under its
    // object; the label is copied from a drawn stamp, so it must land where
    // the text itself would.
    door().AddComponent("spawner");
    const QImage image = paint(false);
    QImage expected(image.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        p.setPen(QColor(0xFF, 0x40, 0x40));
        p.drawText(centre() + QPointF(0, 12) + QPointF(6, 4) + QPointF(6, 4 + 11), "template?");
    }
    const auto redBox = [](const QImage& im) {
        QRect box;
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x) {
                const QColor c = im.pixelColor(x, y);
                if (c.red() > 90 && c.green() < c.red() / 2) box |= QRect(x, y, 1, 1);
            }
        return box;
    };
    const QRect got = redBox(image), want = redBox(expected);
    ASSERT_FALSE(want.isEmpty());
    EXPECT_LE(std::abs(got.left() - want.left()), 1) << got.left() << " " << want.left();
    EXPECT_LE(std::abs(got.top() - want.top()), 1) << got.top() << " " << want.top();
    EXPECT_LE(std::abs(got.right() - want.right()), 1);
    EXPECT_LE(std::abs(got.bottom() - want.bottom()), 1);
}

TEST_F(SceneOverlayPaint, TheSelectedObjectAndTheOthersEachRedrawWhenTheyChange) {
    // The selected object is drawn over the others, each part kept apart:
    // moving it redraws it over the kept others, changing another redraws
    // those under it.
    nearState("40");
    TSceneElement* other = addObject("other", 500, 300);
    other->AddState("wait");
    auto t = std::make_unique<TSceneTransition>();
    t->kind = "near";
    t->target = "wait";
    t->values.Add("dist", "30");
    other->states[0]->transitions.push_back(std::move(t));
    editor()->SelectElement(door().id);
    const QRgb grey = SceneStateColour(-1);
    QImage image = paint(true);
    ASSERT_GT(onCircle(image, centre(), 40, grey), 30);
    ASSERT_GT(onCircle(image, centre(other), 30, grey), 30);

    door().x = 250;
    image = paint(true);
    EXPECT_GT(onCircle(image, centre(), 40, grey), 30) << "the selected ring moved";
    EXPECT_EQ(image.pixel(100, 100 - 40) & 0xFFFFFF, 0u) << "nothing left where it was";
    EXPECT_GT(onCircle(image, centre(other), 30, grey), 30) << "the other kept";

    other->states[0]->transitions[0]->values.Set("dist", "50");
    image = paint(true);
    EXPECT_GT(onCircle(image, centre(other), 50, grey), 30) << "the other redrawn";
    EXPECT_LT(onCircle(image, centre(other), 30, grey), 5);
    EXPECT_GT(onCircle(image, centre(), 40, grey), 30) << "the selected one over it again";
}
