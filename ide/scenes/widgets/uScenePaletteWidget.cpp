/*
 * Builds the strip of asset tiles and its head, keeps the strip's height in step with the window,
 * and turns mouse input on the tiles into changes of the open scene. Rebuild fetches the entries
 * for the current filter and search text, Layout turns their number into a grid, and the tile box
 * paints and hit-tests from those same two members. A press stores the chosen node in the form's
 * PaletteResource, a longer move hands its id to StartDrag, and a double click goes to Activate.
 * The height lives in the holder widget's maximum height, which folding, dragging the bar and
 * GiveWay set and IsFolded and UnfoldedHeight read back.
 */
#include "scenes/widgets/uScenePaletteWidget.h"

#include "scenes/widgets/uSceneCanvasWidget.h"
#include "scenes/widgets/uSceneEditor.h"
#include "scenes/widgets/uSceneEditorCanvas.h"
#include "shell/uProjectManager.h"

#include <QComboBox>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor Background(0x1A, 0x1C, 0x22), Caption(0x9A, 0xA0, 0xAE), SelectedFill(0x3A, 0x6E, 0x9E),
    SelectedBorder(0x4B, 0x91, 0xD7), HoverFill(0x2D, 0x31, 0x3B), HoverBorder(0x3C, 0x42, 0x50), GlyphBox(0x26, 0x29, 0x31);

// The room point at the middle of what the canvas box shows.
TScenePoint canvasCentre(TFormSceneEditor& form) {
    const TSceneView view = SceneEditorView(form);
    if (!form.Canvas || !form.sbCanvas) return uSceneGeometry::ScreenToWorld(view, uSceneGeometry::Margin, uSceneGeometry::Margin);
    // Canvas coordinates are needed, not viewport ones: when the canvas is scrolled, the
    // viewport's middle lies at a different canvas point. mapFrom requires the canvas to be a
    // descendant of the viewport.
    const QPoint c = form.Canvas->mapFrom(form.sbCanvas->viewport(), form.sbCanvas->viewport()->rect().center());
    return uSceneGeometry::ScreenToWorld(view, c.x(), c.y());
}

}  // namespace

// spAssets: dragged up or down, the strip above which it lies grows or shrinks.
class TSceneStripBar : public QWidget {
public:
    TSceneStripBar(TScenePaletteStrip& strip, QWidget* parent) : QWidget(parent), strip(strip) {
        setObjectName("spAssets");
        setFixedHeight(5);
        setCursor(Qt::SizeVerCursor);
        setToolTip("Drag to make the assets strip taller or lower");
    }

protected:
    // The press keeps the global y and the chosen height, and each move works from that pair
    // instead of adding small steps. Global positions matter because the bar itself moves as the
    // strip grows, which would distort local ones. Pressed at y 800 with height 150, a move to y
    // 760 asks for 190.
    void mousePressEvent(QMouseEvent* event) override {
        from = event->globalPosition().y();
        start = strip.UnfoldedHeight();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons() & Qt::LeftButton)
            strip.SetUnfoldedHeight(start + static_cast<int>(from - event->globalPosition().y()));
    }

private:
    TScenePaletteStrip& strip;
    double from = 0;
    int start = 0;
};

TScenePaletteStrip::TScenePaletteStrip(TFormSceneEditor& owner, QWidget* box) : QWidget(box), form(owner), holder(box) {
    setObjectName("pnAssetsStrip");
    // The bar goes in at the holder's own index and so lands directly above it. Without a box
    // layout there is no bar, hence the null checks on it elsewhere. The event filter is installed
    // either way, so the strip still reacts when the parent is resized.
    if (QWidget* centre = holder->parentWidget()) {
        if (auto* column = qobject_cast<QBoxLayout*>(centre->layout())) {
            bar = new TSceneStripBar(*this, centre);
            column->insertWidget(column->indexOf(holder), bar);
        }
        centre->installEventFilter(this);
    }
    // Must be set before anything asks for the height: UnfoldedHeight reads the holder's maximum
    // height, and Qt's huge default would be taken for a chosen one.
    holder->setFixedHeight(Full);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* head = new QWidget(this);
    head->setObjectName("pnAssetsHead");
    head->setFixedHeight(HeadHeight);
    auto* row = new QHBoxLayout(head);
    row->setContentsMargins(4, 1, 4, 1);
    btAssetsFold = new QToolButton(head);
    btAssetsFold->setObjectName("btAssetsFold");
    btAssetsFold->setText("_");
    btAssetsFold->setToolTip("Fold the strip");
    btAssetsFold->setFixedSize(24, 20);
    auto* title = new QLabel("ASSETS", head);
    title->setObjectName("lblPaletteTitle");
    cbPaletteFilter = new QComboBox(head);
    cbPaletteFilter->setObjectName("cbPaletteFilter");
    cbPaletteFilter->addItems({"All", "Sprites", "Images", "Tilemaps", "Music"});
    cbPaletteFilter->setFixedWidth(116);
    edPaletteSearch = new QLineEdit(head);
    edPaletteSearch->setObjectName("edPaletteSearch");
    edPaletteSearch->setPlaceholderText("Search");
    edPaletteSearch->setFixedWidth(160);
    lblPaletteCount = new QLabel(head);
    lblPaletteCount->setObjectName("lblPaletteCount");
    row->addWidget(btAssetsFold);
    row->addWidget(title);
    row->addWidget(cbPaletteFilter);
    row->addWidget(edPaletteSearch);
    row->addWidget(lblPaletteCount);
    row->addStretch(1);
    outer->addWidget(head);
    sbPalette = new QScrollArea(this);
    sbPalette->setObjectName("sbPalette");
    sbPalette->setFrameShape(QFrame::NoFrame);
    sbPalette->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Layout sizes the tile box itself, so it can become wider than the viewport and scroll
    // sideways.
    sbPalette->setWidgetResizable(false);
    pbPalette = new TScenePaletteBox(*this, sbPalette);
    sbPalette->setWidget(pbPalette);
    outer->addWidget(sbPalette, 1);
    // Connected after the items are added, since filling an empty combo box changes its index and
    // would already call Rebuild. The Updating check keeps changes made while the form sets that
    // flag from rebuilding the list.
    connect(cbPaletteFilter, &QComboBox::currentIndexChanged, this, [this] {
        if (!form.Updating) Rebuild();
    });
    connect(edPaletteSearch, &QLineEdit::textChanged, this, [this] {
        if (!form.Updating) Rebuild();
    });
    connect(btAssetsFold, &QToolButton::clicked, this, [this] { Fold(); });
    // The QDrag takes ownership of the mime data. exec returns once the drag has ended and handles
    // events meanwhile, so the caller must not rely on references into the entries afterwards.
    StartDrag = [this](QMimeData* data) {
        auto* drag = new QDrag(pbPalette);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    };
}

// The old entries go first, so without an open project the list stays empty and the box paints its
// hint text. Layout runs in both cases, because the grid must match the new number of entries
// before the next paint or hit test.
void TScenePaletteStrip::Rebuild() {
    entries.clear();
    pbPalette->update();
    if (ProjectManager && !ProjectManager->ProjectFolder.isEmpty()) {
        uScenePalette::TPaletteList list =
            uScenePalette::BuildPalette(*ProjectManager, std::max(0, cbPaletteFilter->currentIndex()), edPaletteSearch->text());
        entries = std::move(list.Entries);
        lblPaletteCount->setText(list.CountText);
    }
    Layout();
}

void TScenePaletteStrip::Layout() {
    grid = uScenePalette::LayoutPalette(static_cast<int>(entries.size()), sbPalette->viewport()->height());
    // The width comes from the grid and the height from the viewport. The minimum of 1 keeps the
    // box from getting a zero height when the viewport has none.
    pbPalette->resize(grid.Width, std::max(1, sbPalette->viewport()->height()));
    pbPalette->update();
}

void TScenePaletteStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Layout();
}

void TScenePaletteStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Filling the list on each show picks up project changes made while the strip was hidden.
    Rebuild();
}

// Switches between the head alone and the chosen height. The chosen height is read before the
// holder changes, and the helper receives it in place of a squeezed one: a strip chosen at 200 but
// squeezed to 120 passes 200. GiveWay then fits an unfolded strip to the room and leaves a folded
// one alone.
void TScenePaletteStrip::Fold() {
    int unfolded = UnfoldedHeight();
    const int height = uScenePalette::FoldedHeight(IsFolded() ? HeadHeight : unfolded, HeadHeight, unfolded);
    wanted = unfolded;
    squeezed = -1;
    holder->setFixedHeight(height);
    btAssetsFold->setText(height == HeadHeight ? "+" : "_");
    if (bar) bar->setVisible(height != HeadHeight);
    GiveWay();
}

bool TScenePaletteStrip::IsFolded() const { return holder->maximumHeight() <= HeadHeight; }

// Const, yet it may update the mutable wanted. With 200 chosen and 120 set by GiveWay, the
// holder's 120 equals squeezed and 200 is returned. If other code then sets the holder to 180,
// that differs from squeezed and becomes the chosen height. A folded holder, at 26, leaves wanted
// as it was.
int TScenePaletteStrip::UnfoldedHeight() const {
    // A height set from outside (the settings, a test) is the chosen one.
    const int now = holder->maximumHeight();
    if (now != squeezed && now > HeadHeight) wanted = now;
    return wanted;
}

void TScenePaletteStrip::Restore(int unfoldedHeight, bool folded) {
    // Sets an unfolded height first, because Fold toggles and has to start from the unfolded
    // state. The button text and the bar are reset here since SetUnfoldedHeight touches neither,
    // and the strip may have been folded before.
    SetUnfoldedHeight(unfoldedHeight);
    btAssetsFold->setText("_");
    if (bar) bar->show();
    if (folded) Fold();
}

void TScenePaletteStrip::SetUnfoldedHeight(int height) {
    // The range is 52 to 600. Its lower end stays above HeadHeight, so dragging the bar down can't
    // produce a height that IsFolded takes for folded.
    wanted = std::clamp(height, 2 * HeadHeight, 600);
    // No real height equals -1, so the one set next counts as chosen and not as squeezed.
    squeezed = -1;
    holder->setFixedHeight(wanted);
    GiveWay();
}

void TScenePaletteStrip::GiveWay() {
    QWidget* centre = holder->parentWidget();
    if (IsFolded() || !centre) return;
    const int want = UnfoldedHeight();
    // Adds up the siblings that take height from the column. The canvas box is left out because
    // CanvasRoom already reserves its share, and isVisibleTo also gives the right answer while the
    // window itself is not shown.
    int others = 0;
    for (QWidget* w : centre->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != holder && w->objectName() != "pbCanvas" && w->isVisibleTo(centre)) others += w->height();
    // With a parent 600 high, siblings taking 60 and 300 wanted, 240 is left for the strip. With a
    // parent of 400 only 40 would be left, so Least holds it at 96. The inner min covers a chosen
    // height below Least, such as 60: std::clamp needs its lower bound not to exceed the upper
    // one.
    squeezed = std::clamp(centre->height() - CanvasRoom - others, std::min(Least, want), want);
    holder->setFixedHeight(squeezed);
}

bool TScenePaletteStrip::eventFilter(QObject* watched, QEvent* event) {
    // The parent already has its new height when the resize event arrives, so GiveWay can measure
    // it here. The event is passed on, not consumed.
    if (watched == holder->parentWidget() && event->type() == QEvent::Resize) GiveWay();
    return QWidget::eventFilter(watched, event);
}

void TScenePaletteStrip::Activate(int index) {
    TSceneTab* tab = form.CurrentTab;
    // An index of -1, from a double click beside the tiles, ends here. The node is then looked up
    // by id, as it may no longer exist although its entry is still listed.
    if (!tab || index < 0 || index >= static_cast<int>(entries.size())) return;
    TProjectNode* node = SceneProjectNode(entries[static_cast<std::size_t>(index)].NodeId);
    if (!node) return;
    TSceneDocument& doc = tab->Document;
    TSceneLayer* layer = doc.ActiveLayer();
    const TScenePoint centre = canvasCentre(form);
    switch (node->NodeType) {
    case pntImage:
    case pntSprite: {
        // An image on an image layer becomes that layer's picture. On other layers it is handled
        // like a sprite and placed as an object.
        if (node->NodeType == pntImage && layer && layer->kind == lkImage) {
            form.PushUndoNow();
            layer->imageNodeID = node->ID;
            form.SetModified(tab, true);
            form.RefreshLayerSection();
            form.RebuildSceneTree();
            form.UpdateCanvasSize();
            form.RepaintCanvas();
            return;
        }
        // Checked before PushUndoNow, so a refused double click adds no undo step.
        if (!layer || layer->kind != lkEntities) {
            form.SetStatus("The active layer takes no objects: pick an object layer.");
            return;
        }
        form.PushUndoNow();
        // The layer's parallax shift is taken off so that the object shows up in the middle of the
        // view: with the centre at X 400 and a shift of 50, it is placed at 350.
        const TScenePoint shift = uSceneGeometry::LayerParallaxShift(SceneEditorView(form), layer);
        form.PlaceResource(node->ID, ClampToInt(centre.X - shift.X), ClampToInt(centre.Y - shift.Y), true);
        form.RepaintCanvas();
        return;
    }
    case pntTilemap:
        form.PushUndoNow();
        form.PlaceTilemap(node, ClampToInt(centre.X), ClampToInt(centre.Y), true);
        return;
    case pntMusic:
        form.PushUndoNow();
        doc.musicNodeID = node->ID;
        form.SetModified(tab, true);
        form.FillNodeCombos();
        return;
    default:
        return;
    }
}

void TFormSceneEditor::RebuildPalette() {
    if (Palette) Palette->Rebuild();
}

// ---- the tiles ----

TScenePaletteBox::TScenePaletteBox(TScenePaletteStrip& owner, QWidget* parent) : QWidget(parent), strip(owner) {
    setObjectName("pbPalette");
    // Without tracking, Qt sends moves only while a button is held, and neither hover nor tooltip
    // would follow the mouse.
    setMouseTracking(true);
}

void TScenePaletteBox::paintEvent(QPaintEvent* event) {
    const QRect dirty = event->rect();
    QPainter painter(this);
    painter.fillRect(rect(), Background);
    const auto& entries = strip.entries;
    if (entries.empty()) {
        painter.setPen(Caption);
        painter.drawText(QPoint(12, 12 + painter.fontMetrics().ascent()),
                         uScenePalette::EmptyText(strip.cbPaletteFilter->currentIndex(), strip.edPaletteSearch->text()));
        return;
    }
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const uScenePalette::TPaletteCell c = uScenePalette::CellRect(strip.grid, i);
        // Stopping here relies on the cells' left edges not decreasing as the index grows.
        if (c.Left > width() || c.Left > dirty.right()) break;
        // Both corners are inclusive, so this leaves a gap of 6 pixels: a cell from 0 to 86 is
        // drawn over 0 to 79. The dirty test below adds the gap back, which also covers the
        // outline that drawRect puts one pixel beyond the rectangle.
        const QRect cell(QPoint(c.Left, c.Top), QPoint(c.Right - 7, c.Bottom - 7));
        if (!cell.adjusted(0, 0, 6, 6).intersects(dirty)) continue;
        const TScenePaletteEntry& e = entries[static_cast<std::size_t>(i)];
        // Compared by node id and not by index, so the selection stays on its asset when the
        // filter or search reorders the tiles.
        const bool selected = e.NodeId == strip.form.PaletteResource;
        if (selected || i == hover) {
            painter.setPen(selected ? SelectedBorder : HoverBorder);
            painter.setBrush(selected ? SelectedFill : HoverFill);
            painter.drawRect(cell);
            painter.setBrush(Qt::NoBrush);
        }
        const int cx = (c.Left + c.Right - 6) / 2, ty = c.Top + 6;
        if (e.Kind == pntMusic) {
            painter.setPen(HoverBorder);
            painter.setBrush(GlyphBox);
            painter.drawRect(QRect(QPoint(cx - 24, ty), QPoint(cx + 24, ty + 48)));
            painter.setPen(SelectedBorder);
            painter.setBrush(SelectedBorder);
            painter.drawEllipse(QRect(QPoint(cx - 10, ty + 26), QPoint(cx - 1, ty + 34)));
            painter.drawLine(cx - 2, ty + 30, cx - 2, ty + 12);
            painter.drawPolygon(QPolygon({QPoint(cx - 2, ty + 12), QPoint(cx + 9, ty + 15), QPoint(cx + 9, ty + 20), QPoint(cx - 2, ty + 17)}));
            painter.setBrush(Qt::NoBrush);
        } else {
            // Requested only for tiles that need painting. The picture is centred by its actual
            // width, which need not fill the thumbnail size.
            const QImage thumb = strip.form.Assets.Thumbnail(e.NodeId, uScenePalette::Thumb);
            painter.drawImage(QPoint(cx - thumb.width() / 2, ty), thumb);
        }
        // A strip too short for the caption leaves it out rather than show half of it: the name is in the tooltip.
        const QRect text(QPoint(c.Left + 2, c.Top + uScenePalette::CaptionTop), QPoint(c.Right - 2 - 6, c.Bottom - 2 - 6));
        if (text.top() + metrics.height() > height()) continue;
        painter.setPen(selected ? QColor(Qt::white) : Caption);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine,
                         metrics.elidedText(e.Name, Qt::ElideRight, text.width()));
    }
}

void TScenePaletteBox::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Kept for mouseMoveEvent, which may turn this press into a drag. A press beside the tiles
    // stores -1, so no drag follows, and the earlier selection stays.
    pressIndex = uScenePalette::PaletteIndexAt(strip.grid, static_cast<int>(strip.entries.size()), p.x(), p.y());
    pressPoint = p;
    if (pressIndex < 0 || !ProjectManager) return;
    const TScenePaletteEntry& e = strip.entries[static_cast<std::size_t>(pressIndex)];
    strip.form.PaletteResource = e.NodeId;
    update();
    if (const TProjectNode* node = SceneProjectNode(e.NodeId))
        strip.form.SetStatus(node->Name + uScenePalette::KindHint(node->NodeType));
}

void TScenePaletteBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int at = uScenePalette::PaletteIndexAt(strip.grid, static_cast<int>(strip.entries.size()), p.x(), p.y());
    if (at != hover) {
        hover = at;
        // The caption shortens a long name, and a short strip hides it: the tooltip holds it whole.
        setToolTip(at >= 0 && at < static_cast<int>(strip.entries.size()) ? strip.entries[static_cast<std::size_t>(at)].Name
                                                                         : QString());
        update();
    }
    // The upper bound is tested again because a Rebuild since the press may have shortened the
    // list.
    if (!(event->buttons() & Qt::LeftButton) || pressIndex < 0 || pressIndex >= static_cast<int>(strip.entries.size())) return;
    const TScenePaletteEntry& e = strip.entries[static_cast<std::size_t>(pressIndex)];
    if (!uScenePalette::CanDrag(e.Kind)) return;
    // Up to 4 pixels on either axis still count as a click: from (10, 10), a move to (14, 14) does
    // nothing and one to (15, 10) starts the drag.
    if (std::abs(p.x() - pressPoint.x()) <= 4 && std::abs(p.y() - pressPoint.y()) <= 4) return;
    // Cleared before the drag starts, so that later moves don't start a second one from the same
    // press.
    pressIndex = -1;
    auto* data = new QMimeData;
    // The id travels as decimal text, 42 as "42", and the drop side has to parse it that way.
    data->setData(ScenePaletteMime, QByteArray::number(e.NodeId));
    strip.StartDrag(data);
}

void TScenePaletteBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    hover = uScenePalette::PaletteIndexAt(strip.grid, static_cast<int>(strip.entries.size()), p.x(), p.y());
    strip.Activate(hover);
}

void TScenePaletteBox::leaveEvent(QEvent* event) {
    // A press doesn't outlive the pointer leaving the box: coming back with a button held starts
    // no drag.
    pressIndex = -1;
    if (hover >= 0) {
        hover = -1;
        update();
    }
    QWidget::leaveEvent(event);
}
