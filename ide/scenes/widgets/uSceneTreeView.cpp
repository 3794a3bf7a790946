/*
 * Shows the room's layers and objects as a tree and turns clicks and drags on it into edits. The
 * document is flattened into a list of rows; the model presents that list as two levels, the
 * delegate paints it by hand, and the view maps mouse positions to numbered zones that act on a
 * layer or an object. After a change of structure the window rebuilds the rows and sets expansion
 * and focus again. While code does this, editor.Updating is set, so that the view's own handlers
 * do not take it for a user's action. Row pointers and row numbers hold only until the next
 * rebuild.
 */
#include "scenes/widgets/uSceneTreeView.h"

#include "scenes/editor/uSceneArrange.h"
#include "scenes/model/uSceneColor.h"
#include "scenes/editor/uSceneLayerEdits.h"
#include "scenes/widgets/uSceneEditor.h"
#include "shell/widgets/uFlowLayout.h"
#include "shell/uPrompts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>

namespace {
constexpr QRgb kLine = qRgb(60, 66, 80), kAccent = qRgb(75, 145, 215), kText = qRgb(214, 218, 226),
               kDim = qRgb(154, 160, 174), kBack = qRgb(26, 28, 34);

TSceneDocument* currentDoc(const TFormSceneEditor& e) { return e.CurrentTab ? &e.CurrentTab->Document : nullptr; }

// The pictograms, drawn in a 16 x 16 box at (x, y).
void drawIcon(QPainter& p, int kind, int x, int y, bool hot) {
    const QColor c(SceneTreeIconColour(kind, hot));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(x, y);
    p.setPen(QPen(c, 1.5));
    p.setBrush(Qt::NoBrush);
    // Kinds 0 and 1 are the open and the struck-out eye, 2 and 3 the closed and the open padlock.
    // 4 to 7 are the layer buttons forward, back, duplicate and delete, 8 and 9 the folded and the
    // open chevron. 10, 11 and 12 stand for tile, object and image layers.
    switch (kind) {
        case 0:
        case 1: {
            QPainterPath eye;
            eye.moveTo(1, 8);
            eye.quadTo(8, 1, 15, 8);
            eye.quadTo(8, 15, 1, 8);
            p.drawPath(eye);
            p.setBrush(c);
            p.drawEllipse(QPointF(8, 8), 2, 2);
            if (kind == 1) p.drawLine(2, 14, 14, 2);
            break;
        }
        case 2:
        case 3: {
            // The open padlock is the closed one with its shackle moved 3 to the right.
            const int shift = kind == 3 ? 3 : 0;
            // Qt measures arcs in sixteenths of a degree, so 180 * 16 is half a circle, here the
            // upper half.
            p.drawArc(QRectF(4.5 + shift, 2, 7, 8), 0, 180 * 16);
            p.setBrush(c);
            p.drawRoundedRect(QRectF(3, 7, 10, 7), 1.5, 1.5);
            break;
        }
        case 4: p.setBrush(c); p.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(13, 8), QPointF(3, 8)})); p.drawLine(8, 8, 8, 14); break;
        case 5: p.setBrush(c); p.drawPolygon(QPolygonF({QPointF(8, 14), QPointF(13, 8), QPointF(3, 8)})); p.drawLine(8, 2, 8, 8); break;
        case 6: p.drawRoundedRect(QRectF(2, 2, 8, 8), 2, 2); p.drawRoundedRect(QRectF(6, 6, 8, 8), 2, 2); break;
        case 7: p.drawLine(3, 4, 13, 4); p.drawLine(6, 2, 10, 2); p.drawRect(QRectF(4.5, 5, 7, 9)); break;
        case 8: p.drawPolyline(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)})); break;
        case 9: p.drawPolyline(QPolygonF({QPointF(4, 6), QPointF(8, 10), QPointF(12, 6)})); break;
        case 10:
            // Four squares in two columns and two rows: i = 3 is column 1, row 1, at (9, 9).
            for (int i = 0; i < 4; ++i) p.drawRoundedRect(QRectF(2 + (i % 2) * 7, 2 + (i / 2) * 7, 5, 5), 1, 1);
            break;
        case 11:
            for (int d = 0; d < 2; ++d)
                p.drawPolygon(QPolygonF({QPointF(8, 1 + d * 6), QPointF(13, 4 + d * 6), QPointF(8, 7 + d * 6), QPointF(3, 4 + d * 6)}));
            break;
        case 12:
            p.drawRect(QRectF(1.5, 2.5, 13, 11));
            p.drawPolyline(QPolygonF({QPointF(2, 12), QPointF(6, 7), QPointF(9, 10), QPointF(11, 8), QPointF(14, 12)}));
            p.drawEllipse(QPointF(11, 5.5), 1.2, 1.2);
            break;
        default: break;
    }
    p.restore();
}

// Gives the click zone a pictogram belongs to, so that the one under the mouse can be lit. Both
// states of a switch share a zone, such as 0 and 1 for the eye. The layer kind pictograms fall to
// 0, the number for no zone.
int zoneOfIcon(int kind) {
    switch (kind) {
        case 0: case 1: return 1;
        case 2: case 3: return 2;
        case 4: return 3;
        case 5: return 4;
        case 6: return 5;
        case 7: return 6;
        case 8: case 9: return 7;
        default: return 0;
    }
}
}  // namespace

// ---- model ----

void TSceneTreeModel::Reset(TSceneTreeRows newRows) {
    // Derives the two-level tree from the flat list in one pass. Layer rows and heads are at the
    // top, objects go under the layer row before them and templates under their head.
    beginResetModel();
    rows = std::move(newRows);
    const int n = static_cast<int>(rows.Rows.size());
    parents.assign(n, -1);
    positions.assign(n, 0);
    // children[0] lists the top-level rows and children[r + 1] the rows below row r, hence n + 1
    // lists. For the rows layer, object, object, layer, parents is -1, 0, 0, -1, children[0] is
    // {0, 3}, children[1] is {1, 2}, and positions is 0, 0, 1, 1.
    children.assign(n + 1, {});
    int layerRow = -1, headRow = -1;
    for (int i = 0; i < n; ++i) {
        const std::int32_t kind = rows.Rows[i].kind;
        if (kind == strLayer) layerRow = i;
        if (kind == strTemplatesHead) headRow = i;
        // Relies on the order of the list: a layer's row has to come before the rows of its
        // objects. Before any layer row, layerRow is -1 and the object would land at the top
        // level.
        if (kind == strObject) parents[i] = layerRow;
        if (kind == strTemplate) parents[i] = headRow;
        std::vector<int>& siblings = children[parents[i] + 1];
        positions[i] = static_cast<int>(siblings.size());
        siblings.push_back(i);
    }
    // A reset makes the view forget its expanded rows and its current index; RebuildSceneTree sets
    // both again.
    endResetModel();
}

// An index carries its flat row number plus one as internal id, so flat row 0 has id 1. An invalid
// index or an id outside the list gives null. The pointer refers to the model's own list and is
// good until the next Reset.
const TSceneTreeRow* TSceneTreeModel::RowOf(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    const quintptr id = index.internalId();
    return id >= 1 && id <= rows.Rows.size() ? &rows.Rows[id - 1] : nullptr;
}

// The way back from RowOf: the row within the index is the position among its siblings, the id the
// flat number plus one. A number outside the list, such as -1 for not found, gives an invalid
// index.
QModelIndex TSceneTreeModel::IndexOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows.Rows.size())) return {};
    return createIndex(positions[row], 0, static_cast<quintptr>(row + 1));
}

QModelIndex TSceneTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0) return {};
    // The parent's id serves directly as the slot in children, because the rows below flat row r
    // are kept at r + 1; the root takes slot 0. With the four rows of the example in Reset, child
    // 1 of the first layer is flat row 2 and gets id 3.
    const int p = parent.isValid() ? static_cast<int>(parent.internalId()) : 0;
    if (p < 0 || p >= static_cast<int>(children.size()) || row < 0 || row >= static_cast<int>(children[p].size()))
        return {};
    return createIndex(row, 0, static_cast<quintptr>(children[p][row] + 1));
}

QModelIndex TSceneTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) return {};
    // A top-level row has -1 here, for which IndexOfRow gives the invalid index that Qt takes as
    // the root.
    return IndexOfRow(parents[child.internalId() - 1]);
}

int TSceneTreeModel::rowCount(const QModelIndex& parent) const {
    const int p = parent.isValid() ? static_cast<int>(parent.internalId()) : 0;
    return p < static_cast<int>(children.size()) ? static_cast<int>(children[p].size()) : 0;
}

int TSceneTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Every row is painted by the delegate; the text serves accessibility and tests.
QVariant TSceneTreeModel::data(const QModelIndex& index, int role) const {
    const TSceneTreeRow* row = RowOf(index);
    if (!row || role != Qt::AccessibleTextRole) return {};
    return QString("%1 %2 %3").arg(row->kind).arg(row->layer).arg(row->index);
}

// ---- painting ----

TSceneTreeDelegate::TSceneTreeDelegate(TFormSceneEditor& e, QObject* parent) : QStyledItemDelegate(parent), editor(e) {}

// The height depends on the kind of row, so the view must not assume uniform row heights.
QSize TSceneTreeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const TSceneTreeModel*>(index.model());
    const TSceneTreeRow* row = model->RowOf(index);
    return {option.rect.width(), SceneTreeRowHeight(row ? row->kind : strObject)};
}

// Paints the background and the texts of the simple rows, and leaves layers and objects to their
// own methods. Without a row, a room or the view, nothing is drawn. The view is checked because
// hover and drag state are read from it.
void TSceneTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const TSceneTreeModel*>(index.model());
    const TSceneTreeRow* row = model->RowOf(index);
    const TSceneDocument* doc = currentDoc(editor);
    if (!row || !doc || !editor.vstScene) return;
    QPainter& p = *painter;
    p.save();
    // Full rows: the zones count from the viewport's right edge, whatever the column's width.
    const QRect r(0, option.rect.top(), editor.vstScene->viewport()->width(), option.rect.height());
    const int clientWidth = r.width();
    TSceneTreeRowLook look;
    look.ActiveLayer = row->kind == strLayer && row->layer == doc->editorLayer;
    if (const TSceneElement* el = ElementOfRow(*doc, *row)) look.SelectedObject = editor.CurrentTab->Selection.IsSelected(el->id);
    look.ObjectDragTarget = editor.vstScene->ObjectDragging && row->kind == strLayer && row->layer == editor.vstScene->DropLayer;
    // HoverRow counts from 0 and the internal id from 1.
    look.Hovered = editor.vstScene->HoverRow == static_cast<int>(index.internalId()) - 1;
    p.fillRect(r, QColor(SceneTreeRowBackground(*row, look)));
    QFont font = option.font;
    font.setPixelSize(13);
    p.setFont(font);
    switch (row->kind) {
        case strLayer: paintLayer(p, r, *row, clientWidth); break;
        case strObject: paintObject(p, r, *row, clientWidth); break;
        case strTemplatesHead:
            p.setPen(QColor(kAccent));
            p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, "TEMPLATES");
            break;
        case strTemplate:
            // The row refers to its template by number, so the number is checked against the list
            // before use.
            if (row->index >= 0 && row->index < static_cast<int>(doc->prefabs.size())) {
                p.setPen(QColor(kText));
                p.drawText(r.adjusted(60, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, doc->prefabs[row->index]->prefabName);
            }
            break;
        default:
            font.setPixelSize(11);
            p.setFont(font);
            p.setPen(QColor(kDim));
            p.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, row->kind == strFront ? "Front" : "Back");
            // Drop positions count from the front. One equal to the number of layers lies behind
            // the last layer, so its line is drawn on the Back row; paintLayer draws the others.
            if (row->kind == strBack && editor.vstScene->LayerDragging &&
                editor.vstScene->DropPosition == static_cast<int>(doc->layers.size()))
                p.fillRect(QRect(r.left(), r.top(), r.width(), 2), QColor(kAccent));
            break;
    }
    p.restore();
}

// Paints the switches, the chevron and the kind at the left, the buttons at the right, and the
// name above a smaller line of details. The places of the icons have to agree with the zones that
// SceneTreeHotZone reports, or a click would act on something other than the icon under it.
void TSceneTreeDelegate::paintLayer(QPainter& p, const QRect& r, const TSceneTreeRow& row, int clientWidth) const {
    const TSceneDocument& doc = *currentDoc(editor);
    const TSceneLayer* layer = LayerOfRow(doc, row);
    if (!layer) return;
    const TSceneTreeView& view = *editor.vstScene;
    const int self = RowOfLayer(view.Model()->Rows(), row.layer);
    const bool hovered = view.HoverRow == self, active = row.layer == doc.editorLayer;
    auto icon = [&](int kind, int x, int y) { drawIcon(p, kind, x, y, hovered && view.HoverZone == zoneOfIcon(kind)); };
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), QColor(kLine));
    if (active) p.fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor(kAccent));
    const int iy = r.top() + (r.height() - 16) / 2;
    icon(layer->visible ? 0 : 1, r.left() + 8, iy);
    icon(layer->locked ? 2 : 3, r.left() + 32, iy);
    // The chevron is left out when the layer has no object rows to unfold; the hit test is given
    // the same condition.
    if (LayerHasObjectRows(view.Model()->Rows(), row.layer))
        icon(view.isExpanded(view.Model()->IndexOfRow(self)) ? 9 : 8, r.left() + 52, iy);
    icon(layer->kind == lkTiles ? 10 : layer->kind == lkImage ? 12 : 11, r.left() + 68, iy);
    int nameEnd = clientWidth - 8;
    if (hovered || active) {
        // At a width of 300 the four buttons start at 204, 228, 252 and 276, and the name has to
        // end at 192. On other rows they are absent, and the name may run to 292.
        for (int k = 0; k < 4; ++k) icon(4 + k, clientWidth - 96 + 24 * k, r.top() + 4);
        nameEnd = clientWidth - 108;
    }
    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    const QFontMetrics boldMetrics(bold);
    // The metrics are captured by value, so the measuring function stays usable after widthIn has
    // returned.
    const auto widthIn = [](const QFontMetrics& m) { return [m](const QString& s) { return m.horizontalAdvance(s); }; };
    p.setPen(QColor(active ? qRgb(255, 255, 255) : layer->visible ? kText : kDim));
    const int left = r.left() + 90;
    // This form of drawText takes the baseline, so the ascent is added to place the text by its
    // top edge.
    p.drawText(left, r.top() + 3 + boldMetrics.ascent(), FitTextToWidth(layer->name, widthIn(boldMetrics), nameEnd - left));
    QFont small = p.font();
    small.setBold(false);
    small.setPixelSize(12);
    p.setFont(small);
    const QFontMetrics smallMetrics(small);
    p.setPen(QColor(kDim));
    p.drawText(left, r.top() + 21 + smallMetrics.ascent(),
               FitTextToWidth(LayerRowText(*layer, ProjectNodeName), widthIn(smallMetrics), clientWidth - 8 - left));
    // Layers are stored from back to front, whereas drop positions count from the front: of 4
    // layers, layer 3 has position 0 and layer 0 has position 3.
    if (view.LayerDragging && view.DropPosition == static_cast<int>(doc.layers.size()) - row.layer - 1)
        p.fillRect(QRect(r.left(), r.top() + 1, r.width(), 2), QColor(kAccent));
}

// Paints the two switches, a small picture or symbol, the name and, when there is room, a chip for
// the behaviours at the right edge. The chip is measured first, since it decides how far the name
// may run.
void TSceneTreeDelegate::paintObject(QPainter& p, const QRect& r, const TSceneTreeRow& row, int clientWidth) const {
    const TSceneDocument& doc = *currentDoc(editor);
    const TSceneElement* el = ElementOfRow(doc, row);
    if (!el) return;
    const TSceneTreeView& view = *editor.vstScene;
    const bool hovered = view.HoverRow == RowOfElement(doc, view.Model()->Rows(), el->id);
    const int iy = r.top() + (r.height() - 16) / 2;
    drawIcon(p, el->visible ? 0 : 1, r.left() + 8, iy, hovered && view.HoverZone == 1);
    drawIcon(p, el->locked ? 2 : 3, r.left() + 32, iy, hovered && view.HoverZone == 2);
    p.fillRect(QRect(r.left() + 76, r.top(), 1, r.height()), QColor(kLine));
    const QRect box(r.left() + 84, iy, 16, 16);
    // The colour for an object without a picture. A shape shows its own colour; the other kinds
    // have a fixed one. Paths and markers are drawn as symbols further down and do not use it.
    const QColor fill = el->kind == ekShape ? SceneColor(el->shapeColor)
                                            : QColor(el->kind == ekSprite ? kAccent : el->kind == ekImage ? kText : kDim);
    // A sprite or an image shows its own picture; a missing one its colour.
    const QImage picture = el->kind == ekSprite || el->kind == ekImage
                               ? editor.Assets.TreeThumbnail(el->resourceNodeID, el->kind == ekSprite)
                               : QImage();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!picture.isNull()) {
        p.drawImage(box.topLeft(), picture);
    } else if (el->kind == ekPath) {
        p.setPen(QPen(QColor(128, 128, 255), 1.5));
        p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(8, 4), QPointF(8, 12), QPointF(13, 4)}).translated(box.topLeft()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 255));
        p.drawEllipse(QRectF(1, 10, 5, 5).translated(box.topLeft()));
    } else if (el->kind == ekMarker) {
        p.setPen(QPen(QColor(128, 128, 255), 1.5));
        p.drawEllipse(box.adjusted(2, 2, -2, -2));
    } else {
        p.fillRect(box.adjusted(2, 2, -2, -2), fill);
    }
    p.restore();
    int nameEnd = clientWidth - 8;
    const QString chip = BehaviourChipText(*el);
    if (!chip.isEmpty()) {
        QFont small = p.font();
        small.setPixelSize(11);
        const QFontMetrics m(small);
        const int w = m.horizontalAdvance(chip) + 12, h = m.height() + 2;
        // In a row 300 wide, a chip text of 48 gives w = 60 and chipLeft = 236, and the name then
        // ends at 228.
        const int chipLeft = clientWidth - 4 - w;
        // A chip that does not fit is left out, and nameEnd keeps its value at the row's right
        // edge.
        if (BehaviourChipFits(r.left() + 106, chipLeft)) {
            const QFont was = p.font();
            p.setFont(small);
            const QRect chipRect(chipLeft, r.top() + (r.height() - h) / 2, w, h);
            p.fillRect(chipRect, QColor(52, 58, 70));
            p.setPen(QColor(kDim));
            p.drawText(chipRect.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, chip);
            p.setFont(was);
            nameEnd = chipLeft - 8;
        }
    }
    const QFontMetrics m(p.font());
    p.setPen(QColor(kText));
    const QString name = el->name.isEmpty() ? QStringLiteral("(unnamed)") : el->name;
    const int left = r.left() + 106;
    // In a very narrow panel nameEnd can lie left of the name's start; the rectangle then gets
    // width 0 and not a negative one.
    p.drawText(QRect(left, r.top(), std::max(0, nameEnd - left), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               FitTextToWidth(name, [&m](const QString& s) { return m.horizontalAdvance(s); }, nameEnd - left));
}

// ---- the view ----

TSceneTreeView::TSceneTreeView(TFormSceneEditor& e, QWidget* parent)
    : QTreeView(parent), editor(e), model(new TSceneTreeModel(this)) {
    setObjectName("vstScene");
    setModel(model);
    setItemDelegate(new TSceneTreeDelegate(editor, this));
    setHeaderHidden(true);
    // The delegate places everything itself and draws its own chevrons, so the tree's indentation
    // and branch marks are turned off.
    setIndentation(0);
    setRootIsDecorated(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click is two presses on the same row and should not fold it; folding by mouse goes
    // through the chevron's zone.
    setExpandsOnDoubleClick(false);
    // Without tracking, move events would come only while a button is held, and the hover effects
    // need them all the time.
    setMouseTracking(true);
    setPalette([this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Base, QColor(kBack));
        return pal;
    }());
    // Folding by the chevron or by the tree itself is remembered per tab.
    const auto fold = [this](const QModelIndex& index, bool folded) {
        const TSceneDocument* doc = currentDoc(editor);
        const TSceneTreeRow* row = model->RowOf(index);
        // RebuildSceneTree and SyncTreeSelection unfold rows with Updating set; that is not to be
        // recorded as the user's choice.
        if (editor.Updating || !doc || !row) return;
        // Kept by the layer's name, because row numbers change with each rebuild.
        if (const TSceneLayer* layer = LayerOfRow(*doc, *row); layer && row->kind == strLayer)
            SetLayerFolded(editor.CurrentTab->FoldedLayers, layer->name, folded);
        viewport()->update();
    };
    connect(this, &QTreeView::expanded, this, [fold](const QModelIndex& i) { fold(i, false); });
    connect(this, &QTreeView::collapsed, this, [fold](const QModelIndex& i) { fold(i, true); });
}

// Null when the point is below the last row. The pointer leads into the model's list, so callers
// that may cause a rebuild copy the row first.
const TSceneTreeRow* TSceneTreeView::RowAt(const QPoint& point, QRect* rect) const {
    const QModelIndex index = indexAt(point);
    if (rect) *rect = visualRect(index);
    return model->RowOf(index);
}

// Moves the focus without the effects of a click: currentChanged returns early while Updating is
// set, so neither the selection nor the active layer changes. The earlier value is put back
// because callers may have set Updating themselves. An unknown row is ignored.
void TSceneTreeView::FocusRow(int row) {
    const QModelIndex index = model->IndexOfRow(row);
    if (!index.isValid()) return;
    const bool was = editor.Updating;
    editor.Updating = true;
    setCurrentIndex(index);
    scrollTo(index);
    editor.Updating = was;
}

// Settles a press in three steps: a zone acts at once and ends there; otherwise pressRow treats
// the modifiers, a possible drag is prepared, and the base class moves the focus, which leads to
// currentChanged.
void TSceneTreeView::mousePressEvent(QMouseEvent* event) {
    clickHandled = false;
    // The right button's menu decides what it selects: a selection it is opened on stays.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QRect rect;
    const TSceneTreeRow* hit = RowAt(event->position().toPoint(), &rect);
    if (event->button() != Qt::LeftButton || !editor.CurrentTab || !hit) {
        QTreeView::mousePressEvent(event);
        return;
    }
    // A copy, because an operation on a zone can rebuild the tree and replace the row that hit
    // points to.
    const TSceneTreeRow row = *hit;
    const int zone = SceneTreeHotZone(row, event->position().toPoint().x(), event->position().toPoint().y() - rect.top(),
                                      viewport()->width(), LayerHasObjectRows(model->Rows(), row.layer));
    if (zone != 0) {
        pressRow(row, zone, event->modifiers());  // the zones act without moving the focus
        return;
    }
    // Has to run before the base class: it may set clickHandled, which currentChanged reads during
    // the call below to leave the selection alone.
    pressRow(row, 0, event->modifiers());
    if (const TSceneElement* el = ElementOfRow(editor.CurrentTab->Document, row);
        el && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
        // This only prepares the drag; mouseMoveEvent starts it after enough movement. Presses
        // with Ctrl or Shift change the selection and prepare none.
        DragObject = el->id;
        pressY = event->position().toPoint().y();
        ObjectDragging = false;
        DropLayer = -1;
    }
    if (row.kind == strLayer) {
        DragLayer = row.layer;
        pressY = event->position().toPoint().y();
        LayerDragging = false;
        DropPosition = -1;
    }
    QTreeView::mousePressEvent(event);
    // The focus stays where it was when the press changed the selection itself.
    if (clickHandled) {
        editor.SyncTreeSelection();
        editor.RefreshObjectSection();
        editor.RefreshStatusLine();
        editor.RepaintCanvas();
    }
    clickHandled = false;
}

// Does what a left press means apart from moving the focus. Zones of a layer go to LayerOperation,
// zones 1 and 2 of an object switch its visibility or lock. In zone 0 it handles Ctrl, Shift and a
// press inside a larger selection. A plain press on an unselected object is left to
// currentChanged.
void TSceneTreeView::pressRow(const TSceneTreeRow& row, int zone, Qt::KeyboardModifiers modifiers) {
    TSceneTab& tab = *editor.CurrentTab;
    if (row.kind == strLayer && zone != 0) {
        LayerOperation(row.layer, zone);
        return;
    }
    TSceneElement* el = ElementOfRow(tab.Document, row);
    if (!el) return;
    if (zone == 1 || zone == 2) {
        (zone == 1 ? el->visible : el->locked) = !(zone == 1 ? el->visible : el->locked);
        editor.SetModified(&tab, true);
        viewport()->update();
        editor.RepaintCanvas();
        return;
    }
    TSceneSelection& selection = tab.Selection;
    if (modifiers & Qt::ControlModifier) {
        clickHandled = true;
        selection.ToggleSelection(el->id);
    } else if ((modifiers & Qt::ShiftModifier) && selection.PrimaryElement(tab.Document)) {
        clickHandled = true;
        const TSceneLayer& layer = *tab.Document.layers[row.layer];
        const std::int32_t primaryId = selection.PrimaryElement(tab.Document)->id;
        // Shift selects the range between the primary object and the clicked one: with the primary
        // at 2 and a click at 5, objects 2 to 5 are added. The search is limited to the clicked
        // layer; with the primary in another layer, from stays -1 and the clicked object is
        // toggled.
        int from = -1;
        for (int i = 0; i < static_cast<int>(layer.elements.size()); ++i)
            if (layer.elements[i]->id == primaryId) from = i;
        if (from < 0) {
            selection.ToggleSelection(el->id);
        } else {
            // The min and max let the range run either way, so clicking above the primary works as
            // well.
            for (int i = std::min(from, row.index); i <= std::max(from, row.index); ++i)
                selection.AddToSelection(layer.elements[i]->id);
        }
        // After an upward range the clicked object was added ahead of the others; this puts its id
        // last in Ids in both directions.
        if (selection.IsSelected(el->id)) {
            selection.Ids.removeAll(el->id);
            selection.Ids.append(el->id);
        }
        // Ids was changed directly above, so the selection has to be notified here.
        selection.SelectionChanged();
    } else if (selection.IsSelected(el->id) && selection.SelectionCount() > 1) {
        clickHandled = true;  // kept for dragging the whole selection
    }
}

// Carries out a layer's zone, for clicks in the tree and for the tree menu: 1 visibility, 2 lock,
// 3 forward, 4 back, 5 duplicate, 6 delete, 7 fold. Zones 3 to 5 go on to the shared refresh at
// the end; the others finish in their own case. A layer index outside the document is ignored.
void TSceneTreeView::LayerOperation(int layer, int zone) {
    TSceneTab& tab = *editor.CurrentTab;
    TSceneDocument& doc = tab.Document;
    if (layer < 0 || layer >= static_cast<int>(doc.layers.size())) return;
    TSceneLayer& l = *doc.layers[layer];
    TSceneEditStep step{doc, editor.History, tab.History};
    switch (zone) {
        case 1:
        case 2:
            (zone == 1 ? l.visible : l.locked) = !(zone == 1 ? l.visible : l.locked);
            editor.SetModified(&tab, true);
            viewport()->update();
            // The lock changes nothing in the picture, so the canvas is repainted for visibility
            // alone.
            if (zone == 1) editor.RepaintCanvas();
            return;
        case 7: {
            const QModelIndex index = model->IndexOfRow(RowOfLayer(model->Rows(), layer));
            // This raises expanded or collapsed, and the handler from the constructor records the
            // new state.
            setExpanded(index, !isExpanded(index));
            return;
        }
        case 3:
        case 4:
        case 5:
            // Forward is +1 because later layers lie in front. A result of false ends here, so the
            // room is not marked as modified for a move or copy that did not take place.
            if (zone == 5 ? !DuplicateSceneLayer(step, layer) : !MoveSceneLayer(step, layer, zone == 3 ? 1 : -1)) return;
            break;
        case 6: {
            const QString refusal = DeleteLayerRefusal(doc);
            if (!refusal.isEmpty()) {
                editor.SetStatus(refusal);
                return;
            }
            // The name is copied before the question, as l may no longer be valid once the box has
            // closed. The address in asked is meant for comparison only and is never followed.
            const QString name = l.name;
            const TSceneDocument* asked = &doc;
            if (!uPrompts::ConfirmDestructive("Scene Editor", DeleteLayerQuestion(l))) return;
            // The box ran the event loop: the room may be closed or changed by now.
            if (!editor.CurrentTab || &editor.CurrentTab->Document != asked) return;
            // The tab is fetched again, and the edit and the refresh below use this reference in
            // place of the earlier one.
            TSceneTab& now = *editor.CurrentTab;
            if (!DeleteSceneLayer({now.Document, editor.History, now.History}, layer, name, now.Selection)) return;
            editor.SetModified(&now, true);
            editor.RefreshAllPanels();
            return;
        }
        default: return;
    }
    editor.SetModified(&tab, true);
    editor.UpdateHistoryButtons();
    editor.RebuildSceneTree();
    editor.RefreshLayerSection();
    editor.UpdateToolButtons();
    editor.RepaintCanvas();
}

// Handles a layer drag, an object drag or plain hovering, in that order. The two drags return
// before the base class sees the event.
void TSceneTreeView::mouseMoveEvent(QMouseEvent* event) {
    QRect rect;
    const QPoint at = event->position().toPoint();
    if (DragLayer >= 0 && (event->buttons() & Qt::LeftButton) && editor.CurrentTab) {
        // More than 4 pixels of vertical movement are needed, so a slightly shaky click stays a
        // click: 4 does not start a drag, 5 does.
        if (!LayerDragging && std::abs(at.y() - pressY) > 4) LayerDragging = true;
        if (LayerDragging) {
            const TSceneTreeRow* over = RowAt(at, &rect);
            // The half of the row under the pointer tells whether the layer goes before or after
            // it, and a negative y means that the pointer is above the tree.
            const int drop = SceneTreeDropPosition(over, at.y() < rect.center().y(), at.y() < 0,
                                                   static_cast<int>(editor.CurrentTab->Document.layers.size()));
            viewport()->setCursor(Qt::DragMoveCursor);
            if (drop != DropPosition) {
                DropPosition = drop;
                viewport()->update();
            }
        }
        return;  // the view's own drag would move the focus row by row
    }
    if (DragObject > 0 && (event->buttons() & Qt::LeftButton) && editor.CurrentTab) {
        TSceneTab& tab = *editor.CurrentTab;
        if (!ObjectDragging && std::abs(at.y() - pressY) > 4) {
            ObjectDragging = true;
            // The release moves the whole selection, so an unselected object has to be selected
            // when its drag begins.
            if (!tab.Selection.IsSelected(DragObject)) editor.SelectElement(DragObject);
        }
        if (ObjectDragging) {
            const int under = editor.TreeLayerIndexAt(at);
            const TSceneLayer* layer = under >= 0 ? tab.Document.layers[static_cast<std::size_t>(under)].get() : nullptr;
            // Only object layers accept objects. Over anything else the target is -1, the cursor
            // shows that a drop is refused, and the release changes nothing.
            const int target = layer && layer->kind == lkEntities ? under : -1;
            viewport()->setCursor(target >= 0 ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
            if (target != DropLayer) {
                DropLayer = target;
                viewport()->update();
            }
        }
        return;
    }
    const TSceneTreeRow* row = RowAt(at, &rect);
    const int index = row ? static_cast<int>(indexAt(at).internalId()) - 1 : -1;
    const int zone = row ? SceneTreeHotZone(*row, at.x(), at.y() - rect.top(), viewport()->width(),
                                            LayerHasObjectRows(model->Rows(), row->layer))
                         : 0;
    // Hints, cursor and repaint are renewed only when the row or the zone changes, not for each
    // pixel the mouse moves.
    if (index != HoverRow || zone != HoverZone) {
        HoverRow = index;
        HoverZone = zone;
        QString hint = zone ? SceneTreeZoneHint(zone, row->kind == strObject) : QString();
        // A name the row has to shorten, behind its buttons or chip, shows whole here.
        if (!zone && row && editor.CurrentTab) {
            const TSceneDocument& doc = editor.CurrentTab->Document;
            if (const TSceneLayer* layer = row->kind == strLayer ? LayerOfRow(doc, *row) : nullptr) hint = layer->name;
            else if (const TSceneElement* el = row->kind == strObject ? ElementOfRow(doc, *row) : nullptr) hint = el->name;
        }
        setToolTip(hint);
        // Takes away a hint still on display for the previous row or zone.
        QToolTip::hideText();
        viewport()->setCursor(zone ? Qt::PointingHandCursor : Qt::ArrowCursor);
        viewport()->update();
    }
    QTreeView::mouseMoveEvent(event);
}

// Ends any drag. Its state is copied into locals and cleared before the base class and the
// refreshes run, so whatever they trigger no longer finds a drag under way.
void TSceneTreeView::mouseReleaseEvent(QMouseEvent* event) {
    viewport()->unsetCursor();
    clickHandled = false;
    const int source = DragLayer, drop = DropPosition;
    const bool dragged = LayerDragging;
    DragLayer = DropPosition = -1;
    LayerDragging = false;
    const bool objectDragged = ObjectDragging;
    const int dropLayer = DropLayer;
    DragObject = 0;
    DropLayer = -1;
    ObjectDragging = false;
    QTreeView::mouseReleaseEvent(event);
    if (objectDragged && editor.CurrentTab) {
        TSceneTab& tab = *editor.CurrentTab;
        viewport()->update();
        // Here dropLayer is -1 when the pointer was last over a place that takes no objects.
        if (dropLayer < 0 || dropLayer >= static_cast<int>(tab.Document.layers.size())) return;
        // The undo step is passed as a callback, so the call itself settles when to take it. A
        // result of 0 means that nothing moved, and the room is not marked as modified.
        if (uSceneArrange::MoveSelectionToLayer(tab.Document, tab.Selection.Ids, *tab.Document.layers[dropLayer],
                                 [this] { editor.PushUndoNow(); }) == 0)
            return;
        editor.SetModified(&tab, true);
        editor.RefreshAllPanels();
        return;
    }
    if (!dragged || !editor.CurrentTab) return;
    TSceneTab& tab = *editor.CurrentTab;
    // The returned text doubles as the result: when it is empty the order did not change and a
    // repaint is enough to remove the drop line; otherwise it goes to the status line.
    const QString text = DropSceneLayer({tab.Document, editor.History, tab.History}, source, drop);
    if (text.isEmpty()) {
        viewport()->update();
        return;
    }
    editor.SetModified(&tab, true);
    editor.SetStatus(text);
    editor.RefreshAllPanels();
}

void TSceneTreeView::contextMenuEvent(QContextMenuEvent* event) {
    editor.pmTreePopup(event->pos(), event->globalPos());  // viewport coordinates
    event->accept();
}

void TSceneTreeView::leaveEvent(QEvent* event) {
    if (HoverRow >= 0 || HoverZone) {
        HoverRow = -1;
        HoverZone = 0;
        // During a layer drag the cursor stays, as the drag goes on outside the tree.
        if (!LayerDragging) viewport()->unsetCursor();
        viewport()->update();
    }
    QTreeView::leaveEvent(event);
}

// Makes the tree's focus count, whether mouse or keyboard moved it: an object's row activates its
// layer and selects the object, a layer's row activates that layer. The Updating check keeps out
// moves made by FocusRow.
void TSceneTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    const TSceneTreeRow* row = model->RowOf(current);
    if (editor.Updating || !editor.CurrentTab || !row) return;
    TSceneDocument& doc = editor.CurrentTab->Document;
    if (const TSceneElement* el = ElementOfRow(doc, *row)) {
        const std::int32_t id = el->id;
        editor.SetActiveLayer(row->layer);
        doc.editorLayer = row->layer;
        // With clickHandled set, pressRow has already settled the selection; selecting this one
        // object would undo a Ctrl or Shift click.
        if (!clickHandled) editor.SelectElement(id);
    } else if (LayerOfRow(doc, *row)) {
        editor.SetActiveLayer(row->layer);
        doc.editorLayer = row->layer;
        const bool was = editor.Updating;
        // Set while the section is refilled, so that handlers which check Updating do not react to
        // it as to input.
        editor.Updating = true;
        editor.RefreshLayerSection();
        editor.Updating = was;
    } else {
        // Heads, templates and the Front and Back rows can take the focus but change nothing.
        return;
    }
    editor.UpdateToolButtons();
    editor.RefreshStatusLine();
    editor.RepaintCanvas();
    viewport()->update();
}

// ---- the window's members ----

void TFormSceneEditor::RebuildSceneTree() {
    if (!vstScene) {
        // The left panel's head, filter, tree and foot line, made on the first rebuild.
        auto* layout = qobject_cast<QVBoxLayout*>(pnLeft->layout());
        if (!layout) {
            layout = new QVBoxLayout(pnLeft);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(2);
        }
        // The head: "SCENE" and the buttons that add layers, wrapping onto a
        // second row in a narrow panel so that each shows its whole text.
        auto* head = new TFlowLayout(nullptr, 4);
        head->setContentsMargins(6, 4, 4, 0);
        auto* title = new QLabel("SCENE", pnLeft);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title);
        const struct {
            const char* name;
            const char* text;
            std::int32_t kind;
        } adds[] = {{"btLayerAddTiles", "+ Tiles", lkTiles},
                    {"btLayerAddImage", "+ Image", lkImage},
                    {"btLayerAddObj", "+ Objects", lkEntities}};
        for (const auto& add : adds) {
            auto* button = new QToolButton(pnLeft);
            button->setObjectName(add.name);
            button->setText(add.text);
            head->addWidget(button);
            // The kind is copied into the handler, because the table of buttons is local to this
            // call.
            connect(button, &QToolButton::clicked, this, [this, kind = add.kind] { addLayer(kind); });
            title->setFixedHeight(button->sizeHint().height());  // in line with the buttons
        }
        layout->addLayout(head);
        edSceneFilter = new QLineEdit(pnLeft);
        edSceneFilter->setObjectName("edSceneFilter");
        edSceneFilter->setPlaceholderText("Filter objects");
        vstScene = new TSceneTreeView(*this, pnLeft);
        layout->addWidget(edSceneFilter);
        layout->addWidget(vstScene, 1);
        auto* foot = new QLabel("The eye hides, the padlock protects.", pnLeft);
        foot->setObjectName("lblSceneFoot");
        foot->setContentsMargins(6, 2, 4, 4);
        layout->addWidget(foot);
        connect(edSceneFilter, &QLineEdit::textChanged, this, [this] {
            // Filtering rebuilds all rows; BuildSceneTreeRows reads the text from the box itself.
            if (!Updating) RebuildSceneTree();
        });
    }
    const bool was = Updating;
    // Stays set until the end: resetting, unfolding and focusing would otherwise run
    // currentChanged and the fold handler as if the user had acted.
    Updating = true;
    // The rows are about to be renumbered, so the old hover number could light a different row.
    vstScene->HoverRow = -1;
    if (!CurrentTab) {
        vstScene->Model()->Reset({});
        Updating = was;
        return;
    }
    TSceneTreeRows rows =
        BuildSceneTreeRows(CurrentTab->Document, edSceneFilter->text(), CurrentTab->FoldedLayers, CurrentTab->Selection);
    // Both are taken out first, because the rows are moved into the model next and must not be
    // read after that.
    const std::vector<bool> expanded = rows.Expanded;
    const int focus = rows.Focus;
    vstScene->Model()->Reset(std::move(rows));
    // Expanded has one entry for each flat row. After a reset everything is folded, so just the
    // open ones need a call.
    for (int i = 0; i < static_cast<int>(expanded.size()); ++i)
        if (expanded[i]) vstScene->setExpanded(vstScene->Model()->IndexOfRow(i), true);
    // FocusRow puts back the value of Updating it found, so the flag is still set when this
    // returns.
    vstScene->FocusRow(focus);
    Updating = was;
}

void TFormSceneEditor::addLayer(std::int32_t kind) {
    FinishFocusedEdit();
    if (!CurrentTab) return;
    // The palette's chosen image, when there is one, comes with the palette.
    const int index = AddSceneLayer({CurrentTab->Document, History, CurrentTab->History}, kind, -1);
    SetModified(CurrentTab, true);
    RefreshAllPanels();
    // The new layer needs a row in the tree before it can get the focus, so this follows the
    // refresh.
    FocusLayerRow(index);
}

// Brings the primary selected object into view after the selection changed elsewhere, unfolding
// its layer if needed. An object without a row, for instance one hidden by the filter, leaves the
// focus where it is; the repaint still updates the highlights.
void TFormSceneEditor::SyncTreeSelection() {
    if (!CurrentTab || !vstScene) return;
    const TSceneElement* primary = CurrentTab->Selection.PrimaryElement(CurrentTab->Document);
    if (primary) {
        const TSceneTreeRows& rows = vstScene->Model()->Rows();
        const int row = RowOfElement(CurrentTab->Document, rows, primary->id);
        const QModelIndex index = vstScene->Model()->IndexOfRow(row);
        if (index.isValid()) {
            const QModelIndex layerRow = index.parent();
            if (!vstScene->isExpanded(layerRow)) {
                // The open state is recorded here because the fold handler does nothing while
                // Updating is set. Without this the next rebuild would fold the layer again.
                if (const TSceneLayer* layer = LayerOfRow(CurrentTab->Document, rows.Rows[row]))
                    SetLayerFolded(CurrentTab->FoldedLayers, layer->name, false);
                const bool was = Updating;
                Updating = true;
                vstScene->setExpanded(layerRow, true);
                Updating = was;
            }
            if (vstScene->currentIndex() != index) vstScene->FocusRow(row);
        }
    }
    vstScene->viewport()->update();
}

// Takes an index into the document's layers and looks up its row, as the two numberings differ. An
// index out of range is ignored, and neither the active layer nor the selection changes.
void TFormSceneEditor::FocusLayerRow(int index) {
    if (!CurrentTab || !vstScene || index < 0 || index >= static_cast<int>(CurrentTab->Document.layers.size())) return;
    vstScene->FocusRow(RowOfLayer(vstScene->Model()->Rows(), index));
}
