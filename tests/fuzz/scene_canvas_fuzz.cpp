// Arbitrary bytes as a scene text, then the room canvas's painting, geometry, hit tests,
// snapping, resizing, turning, route edits and arrangement on the room read:
// numbers from a file are anything, and none of it may crash, overflow or hang.
#include "scenes/editor/uSceneArrange.h"
#include "scenes/editor/uScenePaint.h"
#include "scenes/editor/uSceneRoutes.h"
#include "scenes/editor/uSceneSnap.h"
#include "shell/IdeServices.h"

#include <cstdint>

// The order matters: the room is painted and measured with the numbers as the file gave them, then
// routes are edited in place, and the arrangement steps work on the room those edits leave.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TSceneDocument doc;
    try {
        doc.LoadFromText(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const EIdeError&) {
        return 0;
    }
    TSceneView view;
    view.Document = &doc;
    view.PreviewX = 37, view.PreviewY = -5;
    // The canvas size is worked out from the view, so the document and preview offset are set
    // before it, and the origin it gives is stored before anything is painted or hit.
    const uSceneGeometry::TSceneCanvasSize canvas = uSceneGeometry::CanvasSize(view);
    view.OriginX = canvas.OriginX, view.OriginY = canvas.OriginY;
    QImage buffer(64, 48, QImage::Format_ARGB32_Premultiplied);
    uScenePaint::PaintLayers(buffer, view, 40, 30);
    (void)uSceneGeometry::ContentBounds(view, false);
    const TScenePoint points[] = {{0, 0}, {17, 33}, {-40, 9}, {1000, 700}};
    QList<std::int32_t> ids;
    int elements = 0;
    for (const auto& layer : doc.layers) {
        (void)uSceneGeometry::LayerParallaxShift(view, layer.get());
        for (const auto& e : layer->elements) {
            // The count runs across layers and the break leaves only the inner loop: past 2000,
            // each later layer stops at its first element, so ids never holds more than 2000.
            if (++elements > 2000) break;
            ids.append(e->id);
            (void)uSceneGeometry::ElementBounds(view, *e);
            for (const TScenePoint& p : points) {
                (void)uSceneSnap::HitElement(view, *e, p.X, p.Y);
                (void)uSceneSnap::ElementMeetsRect(view, *e, {p.X, p.Y, p.X - 20, p.Y + 30});
                if (e->kind == ekPath) {
                    (void)uSceneRoutes::PathNodeAt(view, *e, p.X, p.Y);
                    (void)uSceneRoutes::PathSegmentAt(view, *e, p.X, p.Y);
                }
            }
            // Handles 1 to 9 are asked for their points, but the resize below takes one of 1 to 8
            // by the running count: the first element gets 2, the eighth gets 1.
            for (int k = 1; k <= 9; ++k) (void)uSceneSnap::HandlePoint(view, *e, k);
            (void)uSceneSnap::ResizeRect(view, uSceneGeometry::ElementRect(view, *e), 1 + elements % 8, {5, 7});
            // Edits come after this element's hit tests, and longer routes are left unedited.
            if (e->kind == ekPath && e->points.size() < 10000) {
                // The result goes to AddPathNode as it comes, whether or not the point lies near
                // the route.
                const int segment = uSceneRoutes::PathSegmentAt(view, *e, 60, 60);
                uSceneRoutes::AddPathNode(*e, segment, uSceneRoutes::PathPointFromMouse(view, *e, {3, 4}, false));
                uSceneRoutes::MirrorPath(*e, elements % 2 == 0);
                uSceneRoutes::ReversePath(*e);
                uSceneRoutes::DeletePathNode(*e, 0);
            }
        }
    }
    (void)uSceneSnap::ElementAt(view, 10, 10);
    (void)uSceneSnap::RotateAngle(3, 4, 1e300, -1e300, 12, doc.editorZoom, true);
    if (!ids.isEmpty()) {
        std::int64_t dx = 5, dy = -3;
        uSceneSnap::TSceneGuides guides;
        (void)uSceneSnap::SnapToObjects(view, ids, {0, 0, 10, 10}, dx, dy, guides);
        QString message;
        // Each mode starts from the positions the one before left. Duplication comes last and
        // takes at most the first 50 ids, which bounds the copies made.
        for (int mode = 0; mode < 8; ++mode) (void)uSceneArrange::AlignSelection(view, doc, ids, mode, {}, message);
        (void)uSceneArrange::StepSelection(doc, ids, true, {});
        (void)uSceneArrange::MoveSelectionToEdge(doc, ids, false, {});
        (void)uSceneArrange::SnapSelectionToGrid(view, doc, ids, {});
        (void)uSceneArrange::DuplicateSelection(doc, ids.mid(0, 50), 16, 16);
    }
    return 0;
}
