#include "scenes/widgets/uSceneEditorCanvas.h"

#include "scenes/uScenePaint.h"
#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uScenePaletteWidget.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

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
    sbCanvas->setWidget(Canvas);
    page->addWidget(sbCanvas);
    auto* strip = new QVBoxLayout(pnAssets);
    strip->setContentsMargins(0, 0, 0, 0);
    Palette = new TScenePaletteStrip(*this, pnAssets);
    strip->addWidget(Palette);
    pnAssets->setFixedHeight(150);
    BuildSidePages();
    BuildToolbar();
    BuildSidePanel();
}

void TFormSceneEditor::PaintLayers(QPainter& painter, int originX, int originY) {
    const TSceneView view = SceneEditorView(*this);
    const TScenePoint room = uSceneGeometry::WorldToScreen(view, 0, 0);
    const QSize size = painter.device() ? QSize(painter.device()->width(), painter.device()->height()) : QSize();
    uScenePaint::PaintLayers(painter, size, view, room.X - originX, room.Y - originY);
}

void TFormSceneEditor::UpdateCanvasSize() {
    const uSceneGeometry::TSceneCanvasSize size = uSceneGeometry::CanvasSize(SceneEditorView(*this));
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
    if (zoom > 0) ZoomTo(zoom);
}
