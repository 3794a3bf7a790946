/*
 * Joins the editor window to its canvas: it builds the panels, sizes and zooms the canvas, and
 * paints the room and the preview of a resource about to be placed. SceneEditorView gathers the
 * window's state into one value that the geometry and painting work from. UpdateCanvasSize stores
 * the origin that later views carry, so it has to run after a change of zoom or extent and before
 * positions are converted. Hovering stores a room point; PlacementRect turns it into a snapped
 * rectangle, which serves both the partial repaint and the preview.
 */
#include "scenes/widgets/uSceneEditorCanvas.h"

#include "scenes/editor/uScenePaint.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uScenePaletteWidget.h"
#include "shell/uProjectManager.h"

#include <QEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Longest side, in canvas pixels, for which a preview picture is built. At four bytes a pixel,
// 2048 by 2048 takes 16 MiB; beyond that only the outline is drawn.
constexpr int PreviewMaxSide = 2048;

// Held well inside int's range, so the single pixels added or taken off at a rectangle's edges
// cannot overflow.
int clampPixel(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30)); }

// The placement rectangle in canvas pixels; empty without one.
QRect placementOnCanvas(TFormSceneEditor& form) {
    TSceneRect r;
    if (!form.PlacementRect(r)) return {};
    const TSceneView view = SceneEditorView(form);
    const TScenePoint a = uSceneGeometry::WorldToScreen(view, static_cast<double>(r.Left), static_cast<double>(r.Top));
    const TScenePoint b = uSceneGeometry::WorldToScreen(view, static_cast<double>(r.Right), static_cast<double>(r.Bottom));
    if (b.X <= a.X || b.Y <= a.Y) return {};
    // A QRect built from two points includes both, so the far edge loses one pixel: edges at 10
    // and 42 become points 10 and 41, a width of 32.
    return QRect(QPoint(clampPixel(a.X), clampPixel(a.Y)), QPoint(clampPixel(b.X) - 1, clampPixel(b.Y) - 1));
}

}  // namespace

TProjectNode* SceneProjectNode(std::int32_t id) { return ProjectManager ? ProjectManager->FindNodeById(id) : nullptr; }

bool IsObjectLayer(const TSceneLayer* layer) { return layer && layer->kind == lkEntities; }

int ClampToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// The view points at the form's assets and the tab's document and copies the rest. Build it afresh
// for each use: a kept one would miss later changes and could outlive its document.
TSceneView SceneEditorView(TFormSceneEditor& form) {
    TSceneView view;
    view.Assets = &form.Assets;
    view.SnapToGrid = form.ViewFlags[0];
    view.DeviceScreen = form.ViewFlags[2];
    view.SnapToObjects = form.ViewFlags[7];
    view.OriginX = form.ViewOrigin.x();
    view.OriginY = form.ViewOrigin.y();
    if (form.CurrentTab) {
        view.Document = &form.CurrentTab->Document;
        view.PreviewX = form.CurrentTab->PreviewCamera.x();
        view.PreviewY = form.CurrentTab->PreviewCamera.y();
    }
    return view;
}

void TFormSceneEditor::BuildPanels() {
    auto* page = new QVBoxLayout(pbCanvas);
    page->setContentsMargins(0, 0, 0, 0);
    sbCanvas = new QScrollArea(pbCanvas);
    sbCanvas->setObjectName("sbCanvas");
    sbCanvas->setAlignment(Qt::AlignCenter);
    sbCanvas->setFrameShape(QFrame::NoFrame);
    // Round the canvas when it is smaller than the box, the canvas's own colour.
    QPalette palette = sbCanvas->viewport()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(uScenePaint::CanvasBackground));
    sbCanvas->viewport()->setPalette(palette);
    sbCanvas->viewport()->setAutoFillBackground(true);
    Canvas = new TSceneCanvasWidget(*this, sbCanvas);
    // The scroll box takes ownership of the canvas. It is not told to resize its widget, so the
    // canvas keeps the size UpdateCanvasSize gives it and is centred when smaller than the box.
    sbCanvas->setWidget(Canvas);
    page->addWidget(sbCanvas);
    auto* strip = new QVBoxLayout(pnAssets);
    strip->setContentsMargins(0, 0, 0, 0);
    Palette = new TScenePaletteStrip(*this, pnAssets);
    strip->addWidget(Palette);
    BuildSidePages();
    BuildToolbar();
    BuildTreeMenu();
    BuildSidePanel();
}

// originX and originY are the canvas position of the painter's top left corner, so a part of the
// canvas can be painted alone: with the room at 500 and an origin of 300, it is drawn at 200.
void TFormSceneEditor::PaintLayers(QPainter& painter, int originX, int originY) {
    const TSceneView view = SceneEditorView(*this);
    const TScenePoint room = uSceneGeometry::WorldToScreen(view, 0, 0);
    const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
    uScenePaint::PaintLayers(painter, size, view, room.X - originX, room.Y - originY);
}

void TFormSceneEditor::UpdateCanvasSize() {
    const uSceneGeometry::TSceneCanvasSize size = uSceneGeometry::CanvasSize(SceneEditorView(*this));
    // Stored even without a canvas widget, since SceneEditorView hands the origin to every
    // conversion between room and screen.
    ViewOrigin = QPoint(static_cast<int>(size.OriginX), static_cast<int>(size.OriginY));
    if (!Canvas) return;
    const auto side = [](std::int64_t v) {
        return static_cast<int>(std::clamp<std::int64_t>(v, 1, uSceneGeometry::MaxCanvasSide));
    };
    if (CurrentTab) Canvas->resize(side(size.Width), side(size.Height));
    else Canvas->resize(1, 1);
}

void TFormSceneEditor::RepaintCanvas() {
    if (Canvas) Canvas->update();
    else if (pbCanvas) pbCanvas->update();
}

void TFormSceneEditor::ZoomTo(double zoom) {
    if (!CurrentTab) return;
    // ZoomAt wants a point on the canvas, so the canvas's position is subtracted from the
    // viewport's centre. In a viewport about 800 wide with the canvas scrolled to -300, the anchor
    // is near 700.
    if (Canvas && sbCanvas) {
        // Anchored at the middle of what the scroll box shows.
        Canvas->ZoomAt(zoom, sbCanvas->viewport()->rect().center() - Canvas->pos());
        return;
    }
    CurrentTab->Document.editorZoom = uSceneGeometry::ClampZoom(zoom);
    UpdateCanvasSize();
    RepaintCanvas();
}

void TFormSceneEditor::ZoomFit() {
    if (!CurrentTab || !pbCanvas) return;
    const TSceneRect content = uSceneGeometry::ContentBounds(SceneEditorView(*this), false);
    const double zoom = uSceneGeometry::FitZoom(content, pbCanvas->width(), pbCanvas->height());
    // A result that is not positive means there is no usable fit, and the present zoom stays.
    if (zoom > 0) ZoomTo(zoom);
}

void TFormSceneEditor::SetPlacementHover(bool shown, QPoint room) {
    // While the preview stays hidden, a new point makes no visible difference and is not even
    // stored.
    if (shown == PlacementShown && (!shown || room == PlacementPoint)) return;
    // Only the old and the new outline need painting again.
    const QRect before = placementOnCanvas(*this);
    // The old outline had to be measured first, because placementOnCanvas reads these two fields.
    PlacementShown = shown;
    PlacementPoint = room;
    const QRect after = placementOnCanvas(*this);
    if (!Canvas) return;
    // One extra pixel on each side makes sure that no dots of the old outline are left behind.
    for (const QRect& r : {before, after})
        if (!r.isEmpty()) Canvas->update(r.adjusted(-1, -1, 1, 1));
}

// Returns false with an empty rectangle unless the preview is shown, the active layer holds
// objects and the chosen resource is a sprite or image of known size.
bool TFormSceneEditor::PlacementRect(TSceneRect& rect) {
    rect = {};
    if (!PlacementShown || !CurrentTab || !ProjectManager || PaletteResource < 0) return false;
    const TSceneLayer* layer = CurrentTab->Document.ActiveLayer();
    const TProjectNode* node = ProjectManager->FindNodeById(PaletteResource);
    if (!layer || layer->kind != lkEntities || !node) return false;
    if (node->NodeType != pntImage && node->NodeType != pntSprite) return false;
    int w = 0, h = 0;
    if (!Assets.NaturalSize(PaletteResource, w, h) || w <= 0 || h <= 0) return false;
    int pivotX = 0, pivotY = 0;
    // Only a sprite has a pivot; an image keeps 0,0 and is placed by its top left corner.
    if (node->NodeType == pntSprite) Assets.SpritePivot(PaletteResource, w, h, pivotX, pivotY);
    const TSceneView view = SceneEditorView(*this);
    const TScenePoint shift = uSceneGeometry::LayerParallaxShift(view, layer);
    const TSceneDocument& doc = CurrentTab->Document;
    // Snapping happens in the layer's own coordinates: the parallax shift is taken off the
    // pointer, then added back to show the result. With pointer 105 and shift 20, 85 is snapped;
    // if that gives 80 and the pivot is 8, Left is 92.
    const std::int64_t x = uSceneSnap::SnapPivoted(view, PlacementPoint.x() - shift.X, doc.snapX, pivotX, w);
    const std::int64_t y = uSceneSnap::SnapPivoted(view, PlacementPoint.y() - shift.Y, doc.snapY, pivotY, h);
    rect.Left = x + shift.X - pivotX;
    rect.Top = y + shift.Y - pivotY;
    rect.Right = rect.Left + w;
    rect.Bottom = rect.Top + h;
    return true;
}

void TFormSceneEditor::PaintPlacementPreview(QPainter& painter) {
    const QRect r = placementOnCanvas(*this);
    if (r.isEmpty()) return;
    if (r.width() <= PreviewMaxSide && r.height() <= PreviewMaxSide) {
        const QString key = QString("%1:%2:%3").arg(PaletteResource).arg(r.width()).arg(r.height());
        // Scaling happens once for each resource and size, so moving the pointer only redraws the
        // stored picture. A null picture is tried again, in case its source was not available
        // before.
        if (PlacementPicture.isNull() || key != PlacementKey) {
            PlacementKey = key;
            PlacementPicture = QImage();
            const TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(PaletteResource) : nullptr;
            const QImage* source = !node ? nullptr
                                   : node->NodeType == pntSprite ? Assets.SpriteFrame(PaletteResource, 0)
                                                                 : Assets.Image(PaletteResource);
            if (source && !source->isNull()) {
                PlacementPicture = QImage(r.size(), QImage::Format_ARGB32_Premultiplied);
                PlacementPicture.fill(Qt::transparent);
                // This painter ends with the block, before the picture is drawn; an image should
                // not be read while a painter is still active on it.
                QPainter p(&PlacementPicture);
                p.setOpacity(150.0 / 255.0);
                p.drawImage(QRect(QPoint(0, 0), r.size()), *source);
            }
        }
        if (!PlacementPicture.isNull()) painter.drawImage(r.topLeft(), PlacementPicture);
    }
    // Opacity, brush and pen are set on the caller's painter and not restored.
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 215, 0), 1, Qt::DotLine));
    painter.drawRect(r.adjusted(0, 0, -1, -1));  // the pen's pixels lie on the rectangle's edge
}

void TFormSceneEditor::pbCanvasMouseLeave() {
    SetPlacementHover(false, PlacementPoint);
    if (Canvas) Canvas->SetHoveredElement(0);
}
