/*
 * Draws and edits the tracker and instrument grids as views over a TTrackerSheet, which supplies
 * the cell text, cursor, selection and mute and solo flags. The model turns indexes into sheet
 * calls, while the delegates read the sheet directly for colours and markers. An edit goes from
 * the delegate's editor through setModelData to setData, into the sheet, and then to the edited
 * callback. Sync tells the views that the sheet has changed. The set-up functions need the view to
 * have its model already, because column widths apply only to columns that exist.
 */
#include "music/widgets/uMusicGrids.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>

namespace {
using namespace TrackerCells;
// Colours are packed as 0xRRGGBB: 0x3AA063 becomes red 58, green 160, blue 99.
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }

QFont Mono(bool bold, int pixels = 13) {
    QFont f("DejaVu Sans Mono");
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

void Gradient(QPainter* p, const QRect& r, std::uint32_t top, std::uint32_t bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, Rgb(top));
    g.setColorAt(1, Rgb(bottom));
    p->fillRect(r, g);
}

// Left-aligned text starts 6 pixels inside the cell; centred text uses the whole rectangle. The
// caller sets the font on the painter first.
void Text(QPainter* p, const QRect& r, const QString& text, std::uint32_t colour, bool centred) {
    p->setPen(Rgb(colour));
    if (centred) p->drawText(r, Qt::AlignCenter, text);
    else p->drawText(r.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

const char* const kChannelTitles[5] = {"Tone 0", "Tone 1", "Tone 2", "Tone 3", "Noise"};
const char* const kSubTitles[4] = {"Note", "Inst", "Vol", "Dur"};

QComboBox* Combo(QWidget* parent, bool editable, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItems(items);
    return c;
}
}  // namespace

QStringList CommandPresets() {
    // The empty first entry lets a pick from the list clear the cell. The combo box is editable,
    // so these are shortcuts and other text can be typed.
    return {"", "END", "TEMPO 72", "VOL 185", "STOPALL", "TRANSPOSE 0", "CHSTOP 0", "DUTY 0 25", "DUTY 1 50",
            "DUTY 2 75", "TSLIDE 0 C-5 4", "NMODE white", "NMODE periodic", "NMODE short", "NMODE dark", "NENV 0",
            "NSLIDE 1 0", "NPER 1"};
}

// --- models

int TSheetGridModel::rowCount(const QModelIndex&) const {
    // The count is read from the sheet on each call, whereas the rows field holds the count Sync
    // last announced; Sync compares the two.
    return grid == Tracker ? sheet.RowCount() : sheet.InstrumentRows();
}

int TSheetGridModel::columnCount(const QModelIndex&) const {
    return grid == Tracker ? kColumns : TTrackerSheet::kInstrumentColumns;
}

QVariant TSheetGridModel::data(const QModelIndex& index, int role) const {
    if (grid == Instruments)
        return role == Qt::DisplayRole || role == Qt::EditRole ? sheet.InstrumentCell(index.column(), index.row()) : QVariant();
    // Painted text and edit text come from different sheet calls, so a tracker editor may open
    // with text other than what the cell shows.
    if (role == Qt::DisplayRole) return sheet.Cell(index.column(), index.row());
    if (role == Qt::EditRole) return sheet.TrackerGridGetEditText(index.column(), index.row());
    return {};
}

bool TSheetGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    if (grid == Tracker) sheet.TrackerGridSetEditText(index.column(), index.row(), value.toString());
    else sheet.InstrumentGridSetEditText(index.column(), index.row(), value.toString());
    // The callback runs after each write, whether or not the text changed. No dataChanged is
    // emitted here; that signal comes from Sync.
    if (edited) edited();
    return true;
}

Qt::ItemFlags TSheetGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Read-only in the tracker are the header rows and the row numbers in column 0. In the
    // instrument grid they are the first row and column 16, which is painted as a ">" mark.
    const bool editable = grid == Tracker
                              ? index.row() >= kHeaderRows && index.column() >= 1 && index.column() <= kCommandColumn
                              : index.row() >= 1 && index.column() != 16;
    return editable ? f | Qt::ItemIsEditable : f;
}

void TSheetGridModel::Sync() {
    // A new row count needs a model reset, which makes the views drop their current index,
    // selection and open editors. With an unchanged count, dataChanged over the whole grid
    // refreshes the cells and leaves those alone.
    if (rows != rowCount()) {
        beginResetModel();
        rows = rowCount();
        endResetModel();
    } else {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// --- tracker painting

TTrackerGridDelegate::TTrackerGridDelegate(TTrackerSheet& s, QTableView& v, TTrackerPaintState st)
    : QStyledItemDelegate(&v), sheet(s), view(v), state(std::move(st)) {}

QRect TTrackerGridDelegate::ChannelButton(const QRect& r, bool solo) {
    // Both buttons are 16 pixels square and centred vertically, placed from the cell's right edge.
    // In a 40-pixel cell starting at x = 0, mute covers 2 to 17 and solo 20 to 35.
    const int top = r.top() + (r.height() - 16) / 2;
    const int right = r.right() + 1;
    return solo ? QRect(right - 20, top, 16, 16) : QRect(right - 38, top, 16, 16);
}

void TTrackerGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int k = index.column(), y = index.row();
    const QRect r = option.rect;
    const int L = r.left(), T = r.top(), R = r.right() + 1, B = r.bottom() + 1;
    // Stays -1 when the cursor is on the row numbers or the command column, so no channel header
    // is highlighted.
    const int cursorChannel = IsChannelColumn(sheet.cursorColumn) ? ChannelOf(sheet.cursorColumn) : -1;
    const bool inCursorChannel = IsChannelColumn(k) && ChannelOf(k) == cursorChannel;
    const int playing = state.playingRow ? state.playingRow() : -1;
    // playingRow and startRow count song rows from 0, while cursorRow, the selection and the error
    // keys count grid rows with the headers included. With two header rows, grid row 14 is song
    // row 12. A playing row of -1 matches no song row.
    const int song = y - kHeaderRows;
    const TGridSelection& sel = sheet.selection;
    // A selection extended upwards or to the left has its ends reversed, so they are put in order
    // before the range tests.
    const int selTop = std::min(sel.top, sel.bottom), selBottom = std::max(sel.top, sel.bottom);
    const int selLeft = std::min(sel.left, sel.right), selRight = std::max(sel.left, sel.right);
    p->save();
    if (y == 0) {
        Gradient(p, r, inCursorChannel ? 0x5ACC8A : 0x3AA063, inCursorChannel ? 0x2F4960 : 0x28384A);
    } else if (y == 1) {
        Gradient(p, r, inCursorChannel ? 0x36586B : 0x2A4453, inCursorChannel ? 0x2F4960 : 0x28384A);
    } else {
        std::uint32_t bg;
        // The first match wins: playing, start row, cursor, selection, then the beat shading.
        // Without a marker, song row 16 takes the multiple-of-8 colour, row 12 the multiple-of-4
        // colour, row 5 the odd colour and row 6 the last one. The row number is shaded along with
        // selected rows.
        if (song == playing) bg = 0x558822;
        else if (song == sheet.startRow) bg = 0x1E64A0;
        else if (y == sheet.cursorRow) bg = 0x4A6A88;
        else if (y >= selTop && y <= selBottom && (k == 0 || (k >= selLeft && k <= selRight))) bg = 0x385470;
        else if (song % 8 == 0) bg = 0x33526E;
        else if (song % 4 == 0) bg = 0x28384A;
        else if (song % 2 == 1) bg = 0x1F2832;
        else bg = 0x1B232C;
        p->fillRect(r, Rgb(bg));
    }
    p->setPen(Rgb(0x111A14));
    // Vertical lines close off the row numbers, each four-column channel group and the command
    // column; cells within a channel have only the bottom line.
    if (k == 0 || (IsChannelColumn(k) && SubColumnOf(k) == 3) || k == kCommandColumn) p->drawLine(R - 1, T, R - 1, B - 1);
    p->drawLine(L, B - 1, R - 1, B - 1);

    const QString text = sheet.Cell(k, y);
    if (y == 0) {
        p->setFont(Mono(true));
        if (k == 0) Text(p, r, "Row", 0xFFCC66, true);
        else if (k == kCommandColumn) Text(p, r, "Cmd", 0xFFCC66, true);
        else {
            const int c = ChannelOf(k);
            // The title spans four cells, but paint gets one cell at a time. Each cell therefore
            // draws the whole title at the same viewport position, clipped to its own rectangle,
            // and the pieces join up. Channel 2 runs from column 9 to column 12.
            const int gl = view.columnViewportPosition(4 * c + 1);
            const int gr = view.columnViewportPosition(4 * c + 4) + view.columnWidth(4 * c + 4);
            const QString title = kChannelTitles[c];
            // The 40 pixels are kept free for the two buttons on the right. In a 180-pixel group,
            // a 50-pixel title starts at (180 - 50 - 40) / 2 = 45.
            const int x = gl + (gr - gl - QFontMetrics(p->font()).horizontalAdvance(title) - 40) / 2;
            p->setClipRect(r);
            p->setPen(Rgb(0xFFCC66));
            p->drawText(QRect(x, T, gr - gl, B - T), Qt::AlignVCenter | Qt::AlignLeft, title);
            p->setClipping(false);
            // The buttons fit in the channel's last cell. An unset active callback counts as
            // active.
            if (SubColumnOf(k) == 3 && (!state.active || state.active())) {
                for (bool solo : {false, true}) {
                    const QRect b = ChannelButton(r, solo);
                    const bool on = solo ? sheet.solo[c] : sheet.mute[c];
                    p->fillRect(b, Rgb(on ? (solo ? 0x558800 : 0xC03A3A) : 0x634E3A));
                    p->setPen(Rgb(0x30231A));
                    p->drawRect(b.adjusted(0, 0, -1, -1));
                    QFont f("DejaVu Sans");
                    f.setPixelSize(9);
                    f.setBold(true);
                    p->setFont(f);
                    p->setPen(on ? Qt::white : Rgb(0xB5C8DA));
                    p->drawText(b, Qt::AlignCenter, solo ? "S" : "M");
                }
            }
        }
    } else if (y == 1) {
        QFont f = Mono(true, 12);
        p->setFont(f);
        if (inCursorChannel) p->fillRect(L, B - 3, R - L, 3, Rgb(0xFFCC66));
        const std::uint32_t colour = k == sheet.cursorColumn ? 0xE8E8E8 : 0xFFCC66;
        if (k == 0) Text(p, r, "#", colour, true);
        else if (IsChannelColumn(k)) Text(p, r, kSubTitles[SubColumnOf(k)], colour, true);
    } else {
        const bool rowMarked = y == sheet.cursorRow || (y >= selTop && y <= selBottom);
        if (k == 0) {
            p->setFont(Mono(true));
            Text(p, r, text, rowMarked ? 0xFFCC66 : 0xB58F4F, true);
        } else if (k == kCommandColumn) {
            p->setFont(Mono(true));
            if (!text.isEmpty()) Text(p, r, text, 0xFF7FB3, false);
        } else if (SubColumnOf(k) == 0) {
            p->setFont(Mono(true));
            // An empty note and a stored "---" look the same. "OFF" is recognised in any letter
            // case but drawn as written.
            if (text.isEmpty() || text == "---") Text(p, r, "---", 0x3A4E63, false);
            else if (text.toUpper() == "OFF") Text(p, r, text, 0xE85F5F, false);
            else Text(p, r, text, ChannelOf(k) == kNoiseChannel ? 0xB89DFF : 0x7FE0FF, false);
        } else {
            p->setFont(Mono(false));
            // Indexed by sub-column; entry 0 is a filler, since notes are handled in the branch
            // above.
            static const std::uint32_t colours[4] = {0, 0xFFB35A, 0xC0F09A, 0x89E8C6};
            if (text.isEmpty() || text == "..") Text(p, r, "..", 0x3A4E63, true);
            else Text(p, r, text, colours[SubColumnOf(k)], true);
        }
        // These markers come after the text so that they lie on top of it, with the cursor frame
        // last. Column 0 gets none of them.
        if (k >= 1) {
            if (sheet.errors.contains(TTrackerSheet::ErrorKey(k, y))) p->fillRect(L + 2, B - 3, R - L - 4, 2, Rgb(0xE85F5F));
            if (song == playing) {
                p->fillRect(L, T, R - L, 2, Rgb(0xAAFF66));
                p->fillRect(L, B - 2, R - L, 2, Rgb(0xAAFF66));
            }
            if (y == sheet.cursorRow && k == sheet.cursorColumn) {
                QPen pen(Rgb(0xFFCC66), 2);
                p->setPen(pen);
                p->setBrush(Qt::NoBrush);
                // The frame is inset by one pixel so that the 2-pixel pen stays inside the cell,
                // where a neighbour's repaint cannot cut it.
                p->drawRect(QRect(L + 1, T + 1, R - L - 2, B - T - 2));
            }
        }
    }
    p->restore();
}

QWidget* TTrackerGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QWidget* editor = nullptr;
    if (index.column() == kCommandColumn) {
        auto* c = Combo(parent, true, CommandPresets());
        c->setFont(Mono(false));
        // A pick from the list commits at once.
        connect(c, &QComboBox::activated, this, [this, c] {
            // commitData is a non-const signal and createEditor is const, hence the cast. The view
            // responds by calling setModelData, and the editor stays open.
            auto* self = const_cast<TTrackerGridDelegate*>(this);
            emit self->commitData(c);
        });
        editor = c;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (editorMade) editorMade(editor);
    return editor;
}

void TTrackerGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // Order matters: setCurrentIndex also changes the edit text. For "TEMPO 90", which is not
        // a preset, findText gives -1 and clears the field, and setEditText then puts the command
        // back.
        c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString()));
        c->setEditText(index.data(Qt::EditRole).toString());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TTrackerGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // currentText includes typed text, so a command outside the presets is written too.
        model->setData(index, c->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// --- instrument painting

TInstrumentGridDelegate::TInstrumentGridDelegate(TTrackerSheet& s, QTableView& v) : QStyledItemDelegate(&v), sheet(s) {}

void TInstrumentGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int k = index.column(), y = index.row();
    const QRect r = option.rect;
    p->save();
    if (y == 0) Gradient(p, r, 0x3AA063, 0x28384A);
    else p->fillRect(r, Rgb(y == sheet.instrumentRow ? 0x4A6A88 : (y % 2 ? 0x28384A : 0x1F2A38)));
    p->setPen(Rgb(0x111A14));
    p->drawLine(r.right(), r.top(), r.right(), r.bottom());
    p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    const QString text = sheet.InstrumentCell(k, y);
    if (y == 0) {
        p->setFont(Mono(true));
        Text(p, r, text, 0xFFCC66, true);
    } else if (k == 16) {
        p->setFont(Mono(true));
        Text(p, r, ">", 0x8AD66B, true);
    } else {
        // Column 2 decides between the noise and tone colours, ignoring letter case.
        const bool noise = sheet.InstrumentCell(2, y).toLower() == "noise";
        std::uint32_t colour = 0xE8E8E8;
        bool bold = false;
        if (k == 0) colour = 0xFFCC66, bold = true;
        else if (k == 1) bold = true;
        else if (k == 2) colour = noise ? 0xB89DFF : 0x7FE0FF;
        else if (k == 3) colour = 0xFFB35A;
        else if (k == 4) colour = 0xC0F09A, bold = true;
        p->setFont(Mono(bold));
        // Empty cells from column 5 on show a dim "..", while columns 0 to 4 stay blank.
        if (k >= 5 && text.isEmpty()) Text(p, r, "..", 0x3A4E63, false);
        else Text(p, r, text, colour, false);
    }
    p->restore();
}

QWidget* TInstrumentGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QWidget* editor = nullptr;
    if (index.column() == 2) {
        editor = Combo(parent, false, {"tone", "noise"});
    } else if (index.column() == 3) {
        // The choices in column 3 depend on the type in column 2 of the same row, read when the
        // editor opens. Any type other than noise gets the tone waveforms.
        const bool noise = sheet.InstrumentCell(2, index.row()).toLower() == "noise";
        editor = Combo(parent, false,
                       noise ? QStringList{"white", "periodic", "short", "dark"}
                             : QStringList{"square", "triangle", "saw", "pulse", "sine"});
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        connect(c, &QComboBox::activated, this, [this, c] {
            auto* self = const_cast<TInstrumentGridDelegate*>(this);
            emit self->commitData(c);
        });
    }
    if (editorMade) editorMade(editor);
    return editor;
}

void TInstrumentGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        // MatchFixedString ignores letter case, so a stored "Square" selects "square".
        c->setCurrentIndex(c->findText(index.data(Qt::EditRole).toString(), Qt::MatchFixedString));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TInstrumentGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    if (auto* c = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, c->currentText(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

// --- set-up

void SetupTrackerGrid(QTableView& view) {
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(22);
    view.setShowGrid(false);
    view.setFrameShape(QFrame::NoFrame);
    view.setSelectionMode(QAbstractItemView::ContiguousSelection);
    view.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
    view.setStyleSheet("QTableView { background: #1B232C; color: #E8E8E8; }");
    view.setFont(Mono(false));
    view.setColumnWidth(0, 56);
    // Five channels of one 60-pixel and three 40-pixel columns make 900 pixels; with 56 for row
    // numbers and 180 for commands, the grid is 1136 wide.
    for (int c = 1; c <= 20; ++c) view.setColumnWidth(c, SubColumnOf(c) == 0 ? 60 : 40);
    view.setColumnWidth(kCommandColumn, 180);
}

void SetupInstrumentGrid(QTableView& view) {
    view.horizontalHeader()->hide();
    view.verticalHeader()->hide();
    view.verticalHeader()->setDefaultSectionSize(24);
    view.setShowGrid(false);
    view.setFrameShape(QFrame::NoFrame);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setStyleSheet("QTableView { background: #1B232C; color: #E8E8E8; }");
    view.setFont(Mono(false));
    const int widths[TTrackerSheet::kInstrumentColumns] = {48, 140, 70, 110, 80, 70, 56, 56, 56, 56, 56, 56, 56, 96, 96, 100, 52};
    // At least as wide as the caption of the first row, drawn in bold.
    const QFontMetrics caption(Mono(true));
    for (int c = 0; c < TTrackerSheet::kInstrumentColumns; ++c) {
        const QString text = view.model() ? view.model()->index(0, c).data().toString() : QString();
        // The wider of the preset and the caption plus 8 pixels wins: a 60-pixel caption turns a
        // 56-pixel column into 68.
        view.setColumnWidth(c, std::max(widths[c], caption.horizontalAdvance(text) + 8));
    }
}
