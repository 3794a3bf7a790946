// The behaviour and state-machine drawings by pixels: a linear motion's
// arrow in its colour, the dots of the states, a "near" ring at its radius,
// and no ring for a distance that is no number or encloses the whole view.
#include "SceneWindowSupport.h"

#include "scenes/uSceneGeometry.h"
#include "scenes/uSceneOverlays.h"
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
    // The door's bounds where the canvas draws it: zoom, scroll and margin.
    QRectF screenBounds() {
        const TSceneView view = SceneEditorView(*editor());
        const TSceneRect r = uSceneGeometry::ElementBounds(view, door());
        const auto screen = [&](std::int64_t x, std::int64_t y) {
            return uSceneGeometry::WorldToScreenF(view, static_cast<double>(x), static_cast<double>(y));
        };
        return QRectF(screen(r.Left, r.Top), screen(r.Right, r.Bottom));
    }
    QPointF centre() { return screenBounds().center(); }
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
    for (const double zoom : {1.0, 2.0}) {
        SCOPED_TRACE(zoom);
        doc().editorZoom = zoom;
        const QImage image = paint(true);
        const QPointF c = centre();
        // The ring: pixels about 40 room px from the object's centre on the canvas.
        int onRing = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                if (px.value() < 60) continue;
                const double d = std::hypot(x - c.x(), y - c.y());
                if (std::abs(d - 40 * zoom) <= 1.5) ++onRing;
            }
        EXPECT_GT(onRing, 40);
        // The two dots under the object.
        const int below = static_cast<int>(screenBounds().bottom() + 5);
        EXPECT_NE(image.pixel(static_cast<int>(c.x() - 4), below) & 0xFFFFFF, 0u);
        EXPECT_NE(image.pixel(static_cast<int>(c.x() + 4), below) & 0xFFFFFF, 0u);
    }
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
    }
}
