// The colliders over the room on the shown canvas: every one with the
// Colliders view on, the selection's only with it off, and a collider that
// only partly reaches the part repainted still drawn there.
#include "SceneCanvasSupport.h"

namespace {
constexpr QRgb ColliderColour = 0xC98A3C;  // a collider of its own

class SceneCanvasColliders : public SceneCanvasTools {
protected:
    void SetUp() override {
        SceneCanvasTools::SetUp();
        editor()->ViewFlags[1] = false;  // no grid
        editor()->ViewFlags[5] = false;  // no names
        door().x = 100, door().y = 60;
        door().w = door().h = 32;
        door().useCollider = true;
        door().colliderX = door().colliderY = 4;
        door().colliderW = 24, door().colliderH = 20;
    }
    // Collider pixels on the top edge of the door's collider: the frame from
    // (84, 44) (its pivot is its centre), the collider 4 in, 88..111 at y 48.
    int onTopEdge(const QImage& image, int fromX = 88, int toX = 112) {
        int n = 0;
        for (int x = fromX; x < toX; ++x) n += (image.pixel(onCanvas(x, 48)) & 0xFFFFFF) == ColliderColour;
        return n;
    }
    QImage rendered(const QRegion& region = {}) {
        QImage image(canvas()->size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        const QRegion part = region.isEmpty() ? QRegion(canvas()->rect()) : region;
        canvas()->render(&image, part.boundingRect().topLeft(), part);  // at its own place
        return image;
    }
};
}  // namespace

TEST_F(SceneCanvasColliders, DrawnWithTheViewOnOrForTheSelection) {
    editor()->ViewFlags[4] = true;
    EXPECT_GE(onTopEdge(rendered()), 8);
    editor()->ViewFlags[4] = false;
    EXPECT_EQ(onTopEdge(rendered()), 0);
    editor()->SelectElement(door().id);
    EXPECT_GE(onTopEdge(rendered()), 8);
}

TEST_F(SceneCanvasColliders, APartialRepaintDrawsThePartOfAColliderInIt) {
    editor()->ViewFlags[4] = true;
    // Only the collider's right end lies in the region painted.
    const QPoint from = onCanvas(104, 30), to = onCanvas(200, 100);
    const QImage image = rendered(QRegion(QRect(from, to)));
    EXPECT_GE(onTopEdge(image, 104, 112), 2);
    EXPECT_EQ(onTopEdge(image, 88, 102), 0) << "outside the region nothing is painted";
}
