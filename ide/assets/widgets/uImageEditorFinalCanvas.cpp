/*
 * Paints a document's image at its zoom and turns mouse input into edits of its pixels. A press
 * notes the image pixel and the button; pencil, eraser and fill then edit at once, shapes are
 * previewed and drawn on release, and the select tool drags out or moves a selection. Moved and
 * pasted pixels live in a floating layer above the image until CommitFloating blends them in, or
 * DiscardFloating or DeleteSelection drops them. Hooks set in the document call the first two. A
 * new edit calls PushHistory, changes the image, then calls MarkModified; committing the layer
 * pushes nothing, as the lift or paste already did.
 */
#include "assets/widgets/uImageEditorFinalCanvas.h"

#include "assets/uImageEditorFinalTools.h"
#include "assets/uSpriteFrames.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace {
// The last copy of this program: its pixels with alpha and where they came
// from, and the token its clipboard entry carries. Another program's copy
// replaces the entry and so the token.
struct TInternalClipboard {
    QImage Image;
    QPoint Position;
    QByteArray Token;
};
// One instance for the whole process, made on first use, so that a copy from one canvas can be
// pasted with its alpha into another.
TInternalClipboard& internalClipboard() {
    static TInternalClipboard clip;
    return clip;
}
const char* const TokenMime = "application/x-kivo-image-editor-copy";

// QColor built from a QRgb ignores its alpha, so these colours are opaque.
QColor qcolor(std::uint32_t c) { return QColor(TColorToRgb(c)); }

int roundInt(double v) { return int(std::nearbyint(v)); }

// Draws source over target at pos, blended by alpha.
void blendOnto(QImage& target, const QImage& source, QPoint pos) {
    QPainter p(&target);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The painter clips to the target, so a pos that is negative or near the far edge loses just
    // the part outside.
    p.drawImage(pos, source);
}
}  // namespace

TImageEditorFinalCanvas::TImageEditorFinalCanvas(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the background before painting, so paintEvent has to cover the whole
    // exposed rectangle itself; its checkerboard fill does so before the early return.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(64, 64);
}

TImageEditorFinalCanvas::~TImageEditorFinalCanvas() { unhook(); }

// The hooks capture this, so they must be gone before the canvas dies or moves to another
// document. The document must still be alive here.
void TImageEditorFinalCanvas::unhook() {
    if (!document) return;
    document->OnBeforeHistory = nullptr;
    document->OnBeforeUndoRedo = nullptr;
}

void TImageEditorFinalCanvas::SetDocument(TImageEditorFinalDocument* doc) {
    if (doc == document) return;
    unhook();
    document = doc;
    // A floating layer is dropped here, not blended into the old document; a caller that wants to
    // keep it calls CommitFloating first.
    floating = QImage();
    selectionPresent = false;
    dragMode = 0;
    if (document) {
        // CommitFloating never pushes history itself, so running it from this hook cannot start
        // another push.
        document->OnBeforeHistory = [this] { CommitFloating(); };
        // The step for a lift or paste was pushed before the layer existed, so for undo and redo
        // the layer is dropped instead of being blended into the image.
        document->OnBeforeUndoRedo = [this] { DiscardFloating(); };
    }
    FullRefresh();
}

void TImageEditorFinalCanvas::SetCurrentTool(int newTool) {
    if (newTool == tool) return;
    // Leaving the select tool blends a floating layer into the image. The shape preview, in
    // contrast, is given up below without drawing anything.
    if (tool == iftSelect) ClearSelection();
    tool = newTool;
    shapeDrag = false;
    update();
}

void TImageEditorFinalCanvas::FullRefresh() {
    if (!document || document->Image().isNull()) {
        resize(64, 64);
    } else {
        const double z = document->Zoom();
        const QSize s = document->Image().size();
        // The lower limit keeps the control at one pixel or more: 32 pixels at zoom 0.01 would
        // round to 0.
        resize(std::clamp(roundInt(s.width() * z), 1, MaxSide), std::clamp(roundInt(s.height() * z), 1, MaxSide));
    }
    update();
}

QPoint TImageEditorFinalCanvas::PixelAt(QPointF point) const {
    const double z = document ? document->Zoom() : 1.0;
    // Floor, not truncation, so points left of or above the control give negative pixels: x = -3
    // at zoom 8 gives -1, where a plain cast would give 0. The result is not limited to the image;
    // callers clamp or test it.
    return QPoint(int(std::floor(point.x() / z)), int(std::floor(point.y() / z)));
}

QPoint TImageEditorFinalCanvas::ControlPoint(QPoint pixel) const {
    const double z = document ? document->Zoom() : 1.0;
    // The top-left corner of the pixel. The right edge of pixel n is found as the corner of n + 1,
    // so neighbours meet without gaps even where a fractional zoom rounds.
    return QPoint(roundInt(pixel.x() * z), roundInt(pixel.y() * z));
}

std::uint32_t TImageEditorFinalCanvas::buttonColour() const {
    // The button stored at the press decides for the whole drag: left paints with the foreground
    // colour, right with the background. Needs a document.
    return button == 0 ? document->ForegroundColor() : document->BackgroundColor();
}

std::uint32_t TImageEditorFinalCanvas::otherColour() const {
    return button == 0 ? document->BackgroundColor() : document->ForegroundColor();
}

// Paints from back to front: checkerboard, image, pixel grid, tile lines, floating layer,
// selection outline, shape preview. Moving a block changes what covers what.
void TImageEditorFinalCanvas::paintEvent(QPaintEvent* event) {
    const QRect r = event->rect();
    QPainter p(this);
    // The checkerboard of 8-pixel squares from the control's corner, tiled
    // from one 16 x 16 picture in one fill.
    static const QBrush checker = [] {
        QImage tile(16, 16, QImage::Format_RGB32);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) tile.setPixel(x, y, TColorToRgb((x / 8 + y / 8) % 2 == 0 ? 0x3A3A3A : 0x505050));
        return QBrush(tile);
    }();
    p.setBrushOrigin(0, 0);
    p.fillRect(r, checker);
    if (!document || document->Image().isNull()) return;
    const QImage& img = document->Image();
    const double z = document->Zoom();
    // Only the image pixels under the exposed rectangle, nearest-pixel.
    const int ix0 = std::clamp(int(std::floor(r.left() / z)), 0, img.width() - 1);
    const int iy0 = std::clamp(int(std::floor(r.top() / z)), 0, img.height() - 1);
    const int ix1 = std::clamp(int(std::floor(r.right() / z)), 0, img.width() - 1);
    const int iy1 = std::clamp(int(std::floor(r.bottom() / z)), 0, img.height() - 1);
    // Both corners are inclusive. At zoom 8 an exposed strip x = 20..50 gives pixels 2..6.
    const QRect source(QPoint(ix0, iy0), QPoint(ix1, iy1));
    // Whole pixels are drawn even if partly exposed, so a partial repaint scales as a full one
    // does. Pixels 2..6 at zoom 8 run from 16 to the corner of pixel 7, 56, less 1 for the
    // inclusive corner: 16..55, five pixels of 8.
    const QRect target(ControlPoint(source.topLeft()), ControlPoint(source.bottomRight() + QPoint(1, 1)) - QPoint(1, 1));
    // As the game draws it: pure black is transparent there (the loader's
    // colour key), over the checkerboard here.
    p.drawImage(target, uSpriteFrames::WithoutBackground(img, 0x000000, source));
    if (document->ShowGrid() && z >= 8) {
        p.setPen(qcolor(0x454545));
        // Runs to ix1 + 1 so that the last pixel gets its closing edge too.
        for (int i = ix0; i <= ix1 + 1; ++i) p.drawLine(roundInt(i * z), r.top(), roundInt(i * z), r.bottom());
        for (int i = iy0; i <= iy1 + 1; ++i) p.drawLine(r.left(), roundInt(i * z), r.right(), roundInt(i * z));
    }
    const int tile = document->TileSize();
    // Testing tile >= 1 first also keeps the divisions below from dividing by zero. Lines closer
    // than 4 screen pixels are left out: tiles of 16 show at zoom 0.25, tiles of 8 do not.
    if (tile >= 1 && tile * z >= 4) {
        p.setPen(qcolor(0xA0A0A0));
        // Starts at the tile edge at or before the first exposed pixel: with tiles of 16 and ix0 =
        // 21 that is 16.
        for (int c = (ix0 / tile) * tile; c <= ix1 + 1; c += tile) p.drawLine(roundInt(c * z), r.top(), roundInt(c * z), r.bottom());
        for (int c = (iy0 / tile) * tile; c <= iy1 + 1; c += tile) p.drawLine(r.left(), roundInt(c * z), r.right(), roundInt(c * z));
    }
    if (!floating.isNull()) {
        const QPoint at = ControlPoint(floatingPos);
        const QSize size(std::max(1, roundInt(floating.width() * z)), std::max(1, roundInt(floating.height() * z)));
        p.drawImage(QRect(at, size), floating);
    }
    if (HasSelection()) {
        const QRect sel = SelectionRect();
        const QRect outline(ControlPoint(sel.topLeft()), ControlPoint(sel.topLeft() + QPoint(sel.width(), sel.height())) -
                                                             QPoint(1, 1));
        p.setBrush(Qt::NoBrush);
        // Solid black below dotted white keeps the outline visible on dark and light pixels alike.
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine));
        p.drawRect(outline);
        p.setPen(QPen(Qt::white, 1, Qt::DotLine));
        p.drawRect(outline);
    }
    if (shapeDrag) {
        // This is just a preview; commitShape draws the real pixels on release. The pen grows with
        // the zoom from 8 up: brush 3 is 3 wide at zoom 4 and 6 wide at zoom 16.
        const int width = std::max(1, roundInt(std::max(z / 8, 1.0) * document->BrushSize()));
        p.setPen(QPen(qcolor(buttonColour()), width));
        p.setBrush(document->FilledShapes() ? QBrush(qcolor(otherColour())) : QBrush(Qt::NoBrush));
        const QPoint a = ControlPoint(shapeStart), b = ControlPoint(shapeEnd);
        if (tool == iftLine) {
            p.drawLine(a, b);
        } else {
            const int step = roundInt(z);
            // ControlPoint gives a pixel's top-left corner, so the end is moved one pixel on to
            // take in the end pixel of a drag to the right and down.
            const QRect box = QRect(a, b + QPoint(step, step)).normalized();
            if (tool == iftRectangle) p.drawRect(box);
            if (tool == iftEllipse) p.drawEllipse(box);
        }
    }
}

void TImageEditorFinalCanvas::mousePressEvent(QMouseEvent* event) {
    if (!document || document->Image().isNull()) return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    const QPointF pos = event->position();
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= width() || pos.y() >= height()) return;
    QImage& img = document->EditImage();
    QPoint px = PixelAt(pos);
    // Rounding the control's size can leave a strip past the last pixel. An image 33 wide at zoom
    // 1.5 gets a control 50 wide, where x = 49.6 gives pixel 33; it is clamped to 32.
    px = QPoint(std::clamp(px.x(), 0, img.width() - 1), std::clamp(px.y(), 0, img.height() - 1));
    pressed = true;
    button = event->button() == Qt::LeftButton ? 0 : 1;
    lastPoint = px;
    switch (tool) {
    case iftPencil:
    case iftEraser:
        // Pushed once at the press and not on moves, which makes the whole stroke one history
        // step.
        document->PushHistory(tool == iftPencil ? "Pencil" : "Eraser");
        StampBrush(document->EditImage(), px, document->BrushSize(),
                   TColorToRgb(tool == iftPencil ? buttonColour() : document->BackgroundColor()));
        document->MarkModified();
        update();
        break;
    case iftLine:
    case iftRectangle:
    case iftEllipse:
        shapeDrag = true;
        shapeStart = shapeEnd = px;
        update();
        break;
    case iftFill:
        document->PushHistory("Fill");
        FloodFill(document->EditImage(), px, TColorToRgb(buttonColour()));
        document->MarkModified();
        update();
        break;
    case iftColorPicker:
        // Picking is done at the press; clearing the flag makes the moves and the release that
        // follow do nothing.
        pressed = false;
        // Reads the stored image, not the screen, so a black pixel that shows as checkerboard is
        // still picked as black.
        if (OnColorPicked) OnColorPicked(RgbToTColor(img.pixel(px)), button == 0 ? iectForeground : iectBackground);
        break;
    case iftSelect:
        if (button != 0) {
            pressed = false;
            break;
        }
        if (HasSelection() && SelectionRect().contains(px)) {
            // Mode 2 moves the selection, mode 1 drags out a new one, 0 is no drag. Nothing is
            // lifted yet, so a click without movement leaves image and history alone.
            dragMode = 2;
            dragAnchor = px;
            dragOrigin = SelectionRect().topLeft();
        } else {
            // Must come before the new rectangle is set, because committing a layer overwrites
            // selection with the layer's own place.
            CommitFloating();
            selectionPresent = true;
            selection = QRect(px, QSize(1, 1));
            dragMode = 1;
            dragAnchor = px;
            update();
            selectionChanged();
        }
        break;
    default: break;
    }
}

void TImageEditorFinalCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed || !document) return;
    const QImage& img = document->Image();
    const QPoint raw = PixelAt(event->position());
    const QPoint px(std::clamp(raw.x(), 0, img.width() - 1), std::clamp(raw.y(), 0, img.height() - 1));
    if (dragMode == 1) {
        selection = QRect(dragAnchor, px).normalized();
        update();
        selectionChanged();
        return;
    }
    if (dragMode == 2) {
        // The first move to another pixel lifts the selection. Once it floats, the anchor pixel
        // counts as well, so the layer can be dragged back to where it began.
        if (!floating.isNull() || px != dragAnchor) {
            if (floating.isNull()) liftSelection("Move");
            // Worked out from the start of the drag, so no error adds up: anchor (10,10), origin
            // (4,4) and pointer (13,9) give (7,3).
            floatingPos = dragOrigin + (px - dragAnchor);
            update();
            selectionChanged();
        }
        return;
    }
    const QPointF pos = event->position();
    // Outside the control lastPoint stays as it was, so a stroke that comes back in is joined to
    // its last point inside.
    if (pos.x() < 0 || pos.y() < 0 || pos.x() >= width() || pos.y() >= height()) return;
    if (tool == iftPencil || tool == iftEraser) {
        // Mouse events can skip pixels, so a line is drawn from the last point instead of a single
        // stamp.
        DrawBrushLine(document->EditImage(), lastPoint, px, document->BrushSize(),
                      TColorToRgb(tool == iftPencil ? buttonColour() : document->BackgroundColor()));
        lastPoint = px;
        document->MarkModified();
        update();
    } else if (shapeDrag) {
        shapeEnd = px;
        update();
    }
}

void TImageEditorFinalCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed || !document) return;
    // Only the button that began the drag ends it; other buttons are ignored.
    if ((event->button() == Qt::LeftButton ? 0 : event->button() == Qt::RightButton ? 1 : -1) != button) return;
    if (dragMode != 0) {
        // A press without a drag leaves a 1 x 1 rectangle, which counts as a click that clears the
        // selection.
        if (dragMode == 1 && selection.size() == QSize(1, 1)) ClearSelection();
        dragMode = 0;
        selectionChanged();
    }
    if (shapeDrag) {
        const QPointF pos(std::clamp(event->position().x(), 0.0, double(width() - 1)),
                          std::clamp(event->position().y(), 0.0, double(height() - 1)));
        const QImage& img = document->Image();
        const QPoint px = PixelAt(pos);
        // The point may still fall in the rounding strip past the image; then the last end from a
        // move is kept.
        if (img.rect().contains(px)) shapeEnd = px;
        // Pushed only now, so a shape given up by a change of tool leaves no history step.
        document->PushHistory("Shape");
        commitShape(shapeStart, shapeEnd);
        document->MarkModified();
        shapeDrag = false;
        update();
    }
    pressed = false;
}

void TImageEditorFinalCanvas::commitShape(QPoint start, QPoint end) {
    QImage& img = document->EditImage();
    // The pressed button's colour draws the line or outline and the other one is passed along for
    // the filled inside. History and MarkModified are left to the caller.
    const QRgb colour = TColorToRgb(buttonColour()), other = TColorToRgb(otherColour());
    if (tool == iftLine) DrawBrushLine(img, start, end, document->BrushSize(), colour);
    if (tool == iftRectangle) DrawRectangleShape(img, start, end, document->FilledShapes(), colour, other);
    if (tool == iftEllipse) DrawEllipseShape(img, start, end, document->FilledShapes(), document->BrushSize(), colour, other);
}

// The selection.

QRect TImageEditorFinalCanvas::clippedSelection() const {
    if (!document || !selectionPresent) return {};
    // The selection may reach past the image, for instance after a layer is committed partly
    // outside. In an image 32 wide, x = 28 with width 8 is cut to 28..31.
    return selection & document->Image().rect();
}

QRect TImageEditorFinalCanvas::SelectionRect() const {
    // While a layer floats, selection is out of date until the commit, so the layer's own place is
    // used. Either rectangle may reach outside the image.
    return floating.isNull() ? selection : QRect(floatingPos, floating.size());
}

bool TImageEditorFinalCanvas::HasSelection() const {
    // A floating layer counts even when it lies wholly outside the image; a plain selection counts
    // only where it overlaps the image.
    return !floating.isNull() || (selectionPresent && !clippedSelection().isEmpty());
}

void TImageEditorFinalCanvas::selectionChanged() {
    if (OnSelectionChange) OnSelectionChange();
}

void TImageEditorFinalCanvas::SelectAll() {
    if (document) SetSelection(document->Image().rect());
}

void TImageEditorFinalCanvas::SetSelection(const QRect& rect) {
    // Done first, since the commit would otherwise replace the new rectangle with the layer's.
    CommitFloating();
    selection = rect.normalized();
    selectionPresent = true;
    dragMode = 0;
    update();
    selectionChanged();
}

void TImageEditorFinalCanvas::ClearSelection() {
    // Blends the layer in, so its pixels are kept. This also sets selectionPresent, so with a
    // layer the code below always runs and listeners are told twice.
    CommitFloating();
    if (!selectionPresent) return;
    selectionPresent = false;
    dragMode = 0;
    update();
    selectionChanged();
}

void TImageEditorFinalCanvas::liftSelection(const QString& name) {
    if (!floating.isNull() || !document) return;
    const QRect part = clippedSelection();
    if (part.isEmpty()) return;
    // The order matters: history first, while the image is whole, then the copy, and last the fill
    // that leaves a background-coloured hole where the copy was taken.
    document->PushHistory(name);
    floating = document->Image().copy(part);
    floatingPos = part.topLeft();
    QPainter p(&document->EditImage());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(part, QColor(TColorToRgb(document->BackgroundColor())));
    // The painter has to let go of the image before MarkModified or anyone else uses it.
    p.end();
    document->MarkModified();
}

void TImageEditorFinalCanvas::CommitFloating() {
    if (floating.isNull() || !document) return;
    // Read before floating is emptied below, as that loses the size. The selection stays on the
    // blended pixels, but what lay outside the image is gone.
    selection = QRect(floatingPos, floating.size());
    selectionPresent = true;
    blendOnto(document->EditImage(), floating, floatingPos);
    floating = QImage();
    document->MarkModified();
    update();
    selectionChanged();
}

void TImageEditorFinalCanvas::DiscardFloating() {
    if (floating.isNull()) return;
    floating = QImage();
    // Unlike a commit, this removes the selection too. The hole left by a lift is not refilled
    // here.
    selectionPresent = false;
    dragMode = 0;
    update();
    selectionChanged();
}

void TImageEditorFinalCanvas::DeleteSelection() {
    if (!document) return;
    // The layer's pixels are not in the image, so dropping the layer deletes them. No history is
    // pushed, because the lift or paste that made the layer already did so.
    if (!floating.isNull()) {
        selection = QRect(floatingPos, floating.size());
        selectionPresent = true;
        floating = QImage();
        document->MarkModified();
        update();
        selectionChanged();
        return;
    }
    const QRect part = clippedSelection();
    if (part.isEmpty()) return;
    document->PushHistory("Delete");
    QPainter p(&document->EditImage());
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(part, QColor(TColorToRgb(document->BackgroundColor())));
    p.end();
    document->MarkModified();
    update();
}

void TImageEditorFinalCanvas::NudgeSelection(int dx, int dy) {
    if (!HasSelection()) return;
    // Only the first nudge lifts and pushes history; later ones just shift the layer, so a run of
    // them is one step. With no layer, HasSelection has ensured there is a part inside the image
    // to lift.
    if (floating.isNull()) liftSelection("Move");
    floatingPos += QPoint(dx, dy);
    update();
    selectionChanged();
}

bool TImageEditorFinalCanvas::CopySelection() {
    if (!document || !HasSelection()) return false;
    TInternalClipboard& clip = internalClipboard();
    if (!floating.isNull()) {
        clip.Image = floating;
        clip.Position = floatingPos;
    } else {
        const QRect part = clippedSelection();
        clip.Image = document->Image().copy(part);
        clip.Position = part.topLeft();
    }
    // Other programs get an opaque picture on the background colour.
    QImage picture(clip.Image.size(), QImage::Format_RGB32);
    picture.fill(TColorToRgb(document->BackgroundColor()));
    blendOnto(picture, clip.Image, QPoint(0, 0));
    // A new token for each copy, so an older clipboard entry cannot be taken for the present
    // internal image.
    clip.Token = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    auto* mime = new QMimeData;
    mime->setImageData(picture);
    mime->setData(TokenMime, clip.Token);
    // The clipboard takes ownership of mime, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(mime);
    return true;
}

bool TImageEditorFinalCanvas::CutSelection() {
    // Nothing is deleted unless the copy succeeded.
    if (!CopySelection()) return false;
    DeleteSelection();
    return true;
}

bool TImageEditorFinalCanvas::PasteFromClipboard() {
    if (!document) return false;
    const TInternalClipboard& clip = internalClipboard();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QImage pasted;
    QPoint pos(0, 0);
    // Tested before the general image case, because this program's own entry also carries a
    // flattened picture; taking that one would lose the alpha.
    if (!clip.Image.isNull() && mime && mime->data(TokenMime) == clip.Token) {
        pasted = clip.Image;
        pos = clip.Position;
    } else if (mime && mime->hasImage()) {
        const QImage outside = qvariant_cast<QImage>(mime->imageData());
        if (outside.width() < 1 || outside.height() < 1) return false;
        // Going through RGB32 drops any alpha, so pictures from elsewhere arrive fully opaque.
        pasted = outside.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    } else {
        return false;
    }
    // Comes after the checks, so a failed paste leaves the present layer floating. The commit also
    // sets selection to that layer's place, which the new paste then takes over.
    CommitFloating();
    document->PushHistory("Paste");
    if (selectionPresent) pos = selection.topLeft();
    const QImage& img = document->Image();
    // Pulls the paste back inside the image: x = 30 for a width of 8 in a 32-wide image becomes
    // 24. A paste wider than the image ends up negative, 40 in 32 giving -8, so it lines up with
    // the right edge.
    pos.setX(std::min(std::max(pos.x(), 0), img.width() - pasted.width()));
    pos.setY(std::min(std::max(pos.y(), 0), img.height() - pasted.height()));
    floating = pasted.convertToFormat(QImage::Format_ARGB32);
    floatingPos = pos;
    selection = QRect(pos, pasted.size());
    selectionPresent = true;
    dragMode = 0;
    document->MarkModified();
    update();
    selectionChanged();
    return true;
}
