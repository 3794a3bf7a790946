/*
 * Shows the completion popup beside the word being typed while the keyboard focus stays in the
 * editor. An event filter on the attached editor sees each key first: Execute finds where the word
 * starts and fills the list, typed characters are forwarded to the editor and the list is filtered
 * again, and accept replaces the bytes from wordStart to the caret with the chosen row. The model
 * and the painter read the view's one list by reference, so each refill is followed by a model
 * reset. The flags forwarding and ownEdit tell the popup's own actions from outside ones.
 */
#include "editor/widgets/KIVOCompletionUI.h"

#include "editor/uCodeCompletionManager.h"
#include "editor/widgets/uCodeEdit.h"
#include "shell/widgets/uDataModule.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include <QAbstractListModel>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
const QColor kBackground(45, 49, 59);
const QColor kBorder(75, 145, 215);
constexpr int kPaintPoints = 10;
// Rows are painted at kPaintPoints but measured at this larger size, which sets their height and
// the width that showLongRowHint tests.
constexpr int kMeasurePoints = 12;

// Accepts the same ASCII set as the backward scan in Execute, so a word typed with the popup open
// is the word a new Execute would find. A letter outside ASCII closes the popup.
bool IsIdentifierKey(const QString& text) {
    if (text.size() != 1) return false;
    const QChar c = text[0];
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == '_');
}

// These keys accept the selected row and are then typed after it; other punctuation closes the
// popup without accepting.
bool IsEndOfWordKey(const QString& text) {
    return text == "(" || text == ")" || text == "[" || text == "]" || text == ".";
}

// One joined line for the display role, the tooltip and the measuring; the painter lays out
// separate columns instead.
QString RowText(const TCompletionRow& row) {
    if (row.NoMatch) return "No matches";
    return QString::fromStdString(row.Label + " - " + row.Kind + " - " + row.DetailColumn());
}
}  // namespace

// A flat view of a list it does not own. It sends no row-level signals, so whoever refills the
// list must call Reset.
class TCompletionRowModel : public QAbstractListModel {
public:
    explicit TCompletionRowModel(const TKIVOCompletionList& list, QObject* parent)
        : QAbstractListModel(parent), list(list) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(list.Rows().size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount({})) return {};
        if (role == Qt::DisplayRole) return RowText(list.Rows()[std::size_t(index.row())]);
        return {};
    }
    // The reset also drops the view's current index, which is why Execute and refilter select row
    // 0 afterwards.
    void Reset() {
        beginResetModel();
        endResetModel();
    }
    const TCompletionRow* Row(int row) const {
        // Points into the list's own rows, so the pointer must not be kept across a refill.
        return row >= 0 && row < rowCount({}) ? &list.Rows()[std::size_t(row)] : nullptr;
    }

private:
    const TKIVOCompletionList& list;
};

namespace {
class TCompletionRowPainter : public QStyledItemDelegate {
public:
    TCompletionRowPainter(const TCompletionRowModel& model, QObject* parent) : QStyledItemDelegate(parent), model(model) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const TCompletionRow* row = model.Row(index.row());
        if (!row) return;
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        const int x = r.left(), y = r.top();
        p->save();
        QFont font = option.font;
        font.setPointSize(kPaintPoints);
        p->setFont(font);
        auto text = [&](int left, const QString& s) {
            p->drawText(QRect(left, y, std::max(0, r.right() - left), r.height()), Qt::AlignLeft | Qt::AlignVCenter, s);
        };
        // The placeholder row can be the current row as well, so it has its own selected colour.
        if (row->NoMatch) {
            p->fillRect(r, selected ? QColor(47, 59, 82) : kBackground);
            font.setItalic(true);
            p->setFont(font);
            p->setPen(QColor(110, 117, 133));
            text(x + 50, "No matches");
            p->restore();
            return;
        }
        p->fillRect(r, selected ? option.palette.highlight().color() : kBackground);
        const TCompletionKindStyle style = CompletionKindStyle(row->Kind);
        // A kind whose icon is not loaded is drawn without one, and the text columns stay where
        // they are.
        if (DataModule1 && style.Icon < DataModule1->IconNodeList.size()) {
            const QPixmap& icon = DataModule1->IconNodeList[style.Icon];
            if (!icon.isNull()) p->drawPixmap(x + 10, y + 4, icon.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        p->setPen(QColor(style.R, style.G, style.B));
        text(x + 50, QString::fromStdString(row->Kind));
        QFont bold = font;
        bold.setBold(true);
        p->setFont(bold);
        p->setPen(Qt::white);
        const QString label = QString::fromStdString(row->Label);
        text(x + 180, label);
        // Measured in the bold font the label is painted with; the plain font would give too small
        // a width. A label 60 pixels wide puts the detail at x + 250.
        const int labelWidth = QFontMetrics(bold).horizontalAdvance(label);
        p->setFont(font);
        p->setPen(QColor(220, 220, 170));
        text(x + 180 + labelWidth + 10, QString::fromStdString(row->DetailColumn()));
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QFont font = option.font;
        font.setPointSize(kMeasurePoints);
        const QFontMetrics m(font);
        const TCompletionRow* row = model.Row(index.row());
        const QString s = row ? RowText(*row) : QString();
        // The width is that of the joined text plus 10, not of the painted columns.
        return {m.horizontalAdvance(s) + 10, m.height()};
    }

private:
    const TCompletionRowModel& model;
};
}  // namespace

// A tool window that refuses focus, so the editor keeps receiving the keys and the popup gets them
// through eventFilter.
TKIVOCompletionView::TKIVOCompletionView(TCodeCompletionManager& manager, QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      manager(manager) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setObjectName("KIVOCompletionView");
    // The id selector limits the border to the frame itself; the 1-pixel layout margins below
    // leave room for it.
    setStyleSheet(QString("#KIVOCompletionView { background: %1; border: 1px solid %2; }"
                          "QListView { background: %1; border: none; color: white; }")
                      .arg(kBackground.name(), kBorder.name()));
    QFont f = font();
    f.setPointSize(kPaintPoints);
    setFont(f);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    model = new TCompletionRowModel(list, this);
    listView = new QListView(this);
    listView->setModel(model);
    listView->setItemDelegate(new TCompletionRowPainter(*model, listView));
    listView->setFocusPolicy(Qt::NoFocus);
    // Lets the view take one row's size for all of them, which suits rows that differ in text but
    // share a font.
    listView->setUniformItemSizes(true);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(listView);
    grip = new QSizeGrip(this);
    layout->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);
    resize(700, 200);
    // Restarted by every selection and click, so the long-row hint appears after half a second
    // without a change.
    longRowTimer.setSingleShot(true);
    longRowTimer.setInterval(500);
    connect(&longRowTimer, &QTimer::timeout, this, [this] { showLongRowHint(); });
    connect(listView, &QListView::doubleClicked, this, [this](const QModelIndex&) { accept(""); });
    connect(listView, &QListView::clicked, this, [this](const QModelIndex&) { longRowTimer.start(); });
    hide();
}

TKIVOCompletionView::~TKIVOCompletionView() = default;

void TKIVOCompletionView::AttachEditor(TCodeEdit* e) {
    // Attaching the same editor again must do nothing, or textChanged would be connected twice.
    if (editor == e) return;
    if (editor) {
        editor->removeEventFilter(this);
        editor->viewport()->removeEventFilter(this);
        disconnect(editor, nullptr, this, nullptr);
    }
    editor = e;
    if (!editor) return;
    // Ctrl+Space is the popup's alone.
    if (QsciCommand* own = editor->standardCommands()->boundTo(QKeyCombination(Qt::ControlModifier, Qt::Key_Space).toCombined())) own->setKey(0);
    // Both are watched because key presses reach the editor while mouse presses reach its
    // viewport.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    // Any change but the popup's own typing (paste, undo, a reload) ends it:
    // its rows were built from the text before.
    connect(editor, &QsciScintilla::textChanged, this, [this] {
        if (IsOpen() && !ownEdit) Close();
    });
}

int TKIVOCompletionView::SelectedRow() const {
    const QModelIndex i = listView->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TKIVOCompletionView::SelectRow(int row) {
    const int count = model->rowCount({});
    if (count == 0) return;
    // Callers may pass a row out of range, as Up on the first row or a page step does; the
    // selection stops at the ends and does not wrap.
    row = std::clamp(row, 0, count - 1);
    listView->setCurrentIndex(model->index(row));
    longRowTimer.start();
}

QStringList TKIVOCompletionView::RowTexts() const {
    QStringList out;
    for (const TCompletionRow& r : list.Rows()) out << RowText(r);
    return out;
}

QString TKIVOCompletionView::currentString() const {
    if (!editor) return {};
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    // A caret at or before the start of the word means nothing is typed yet.
    if (caret <= wordStart) return {};
    const QByteArray all = editor->Bytes();
    // wordStart and the caret are byte positions, so the bytes are cut first and decoded
    // afterwards.
    return QString::fromUtf8(all.mid(wordStart, caret - wordStart));
}

void TKIVOCompletionView::Execute() {
    if (!editor) return;
    // The word typed so far: the identifier bytes just before the caret.
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int line = editor->CaretLine(), column = editor->CaretColumn();
    const QByteArray bytes = editor->LineBytes(line);
    // The caret column is 1-based and counts bytes. With the caret at column 7 after foo.ba, start
    // goes from 6 back to 4, and wordStart becomes the caret position minus 2.
    int start = std::min<int>(column - 1, int(bytes.size()));
    while (start > 0) {
        const char c = bytes[start - 1];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) break;
        --start;
    }
    wordStart = caret - (std::min<int>(column - 1, int(bytes.size())) - start);
    // Runs before FillView, so whatever the hook updates can still affect the rows.
    if (BeforeShow) BeforeShow();
    // currentString depends on wordStart, and FillView on CurrentString, so these steps must stay
    // in this order.
    list.CurrentString = currentString().toStdString();
    manager.FillView(list);
    model->Reset();
    SelectRow(0);
    place();
    show();
}

void TKIVOCompletionView::Close() {
    // A pending hint must not outlive the popup, and the tooltip is a window of its own that
    // hiding the popup does not remove.
    longRowTimer.stop();
    QToolTip::hideText();
    hide();
}

// Keeps wordStart and the popup's position; only the text up to the caret has changed. The
// selection returns to the first row.
void TKIVOCompletionView::refilter() {
    list.CurrentString = currentString().toStdString();
    manager.FillView(list);
    model->Reset();
    SelectRow(0);
}

void TKIVOCompletionView::place() {
    if (!editor) return;
    // Anchored to the start of the word rather than the caret, so the popup lines up with the text
    // it will replace.
    const int x = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, wordStart));
    const int y = int(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, wordStart));
    const int lineHeight =
        int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(editor->CaretLine() - 1)));
    QPoint below = editor->viewport()->mapToGlobal(QPoint(x, y + lineHeight));
    QScreen* screen = editor->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    QPoint at = below;
    // QRect::bottom() is the last row inside, hence the + 1. With a screen 1080 high, a popup 200
    // high and below at 950, 1150 > 1080 moves it above the line; a line at 932 then gives y =
    // 732.
    if (below.y() + height() > area.bottom() + 1) {
        const QPoint above = editor->viewport()->mapToGlobal(QPoint(x, y));
        at.setY(above.y() - height());
    }
    // The inner max keeps the upper bound from falling under the lower one when the popup is wider
    // than the screen, as std::clamp requires.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    move(at);
}

void TKIVOCompletionView::showLongRowHint() {
    const int row = SelectedRow();
    // The timer can fire when no row is selected, for instance after a click on an empty list.
    if (!IsOpen() || row < 0) return;
    const QModelIndex index = model->index(row);
    QStyleOptionViewItem option;
    option.font = listView->font();
    const QSize wanted = listView->itemDelegate()->sizeHint(option, index);
    const QRect rect = listView->visualRect(index);
    if (wanted.width() <= listView->viewport()->width()) return;
    // Half of the overflow to the left of the popup, as a tooltip shows it.
    const QPoint at = listView->viewport()->mapToGlobal(rect.topLeft()) -
                      QPoint((wanted.width() - listView->viewport()->width()) / 2, 0);
    QToolTip::showText(at, RowText(list.Rows()[std::size_t(row)]), listView);
}

// forwarding lets the event pass this object's own filter, which would otherwise catch it again,
// and ownEdit keeps textChanged from closing the popup. sendEvent returns after the key is
// handled, so both flags cover the whole edit.
void TKIVOCompletionView::forwardKey(QKeyEvent* event) {
    forwarding = true;
    ownEdit = true;
    QApplication::sendEvent(editor, event);
    ownEdit = false;
    forwarding = false;
}

void TKIVOCompletionView::accept(const std::string& keyText) {
    const int row = SelectedRow();
    const TCompletionRow* chosen = model->Row(row);
    if (!chosen || !editor) {
        Close();
        return;
    }
    // The typed word is read before the edit, while wordStart and the caret still enclose it.
    const std::string typed = currentString().toStdString();
    const std::string text = TKIVOCompletionList::AcceptedText(*chosen, keyText, typed);
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    Close();
    ownEdit = true;
    editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    // Replaces the typed part in a single undo step. With wordStart 10, the caret at 12 and 5
    // bytes of text, bytes 10 to 12 are replaced and the caret ends at 15.
    editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(wordStart), caret);
    editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(text.size()), text.c_str());
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(wordStart + long(text.size())));
    editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
    ownEdit = false;
}

// Returns true when the key is used up here and false when the editor should handle it as usual.
bool TKIVOCompletionView::keyPressed(QKeyEvent* event) {
    // Other modifiers, such as the keypad's, are masked out so that they do not affect the
    // comparisons below.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
        Execute();
        return true;
    }
    if (!IsOpen()) return false;
    // Both lower bounds matter: the row height can be 0 or -1 without rows, and a page must move
    // by at least one. A viewport of 180 with rows of 20 gives 9.
    const int page = std::max(1, listView->viewport()->height() / std::max(1, listView->sizeHintForRow(0)));
    switch (event->key()) {
    case Qt::Key_Up: SelectRow(SelectedRow() - 1); return true;
    case Qt::Key_Down: SelectRow(SelectedRow() + 1); return true;
    case Qt::Key_PageUp: SelectRow(SelectedRow() - page); return true;
    case Qt::Key_PageDown: SelectRow(SelectedRow() + page); return true;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Tab: accept(""); return true;
    case Qt::Key_Escape: Close(); return true;
    // A modifier pressed alone must leave the popup open, or Shift would close it before the
    // capital letter or bracket arrives.
    case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt: case Qt::Key_Meta: return false;
    case Qt::Key_Backspace:
        // Backspace with a modifier may delete more than one character, so it closes the popup at
        // the end of this method and goes to the editor.
        if (mods != Qt::NoModifier) break;
        forwardKey(event);
        // Tested after the deletion. With wordStart 10, a caret going from 11 to 10 keeps the
        // popup open on an empty word; the next Backspace reaches 9 and closes it.
        if (editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS) < wordStart) Close();
        else refilter();
        return true;
    default: break;
    }
    const QString text = event->text();
    // With Ctrl or Alt held the key is a command rather than typed text, so it falls through to
    // the close below.
    if ((mods & (Qt::ControlModifier | Qt::AltModifier)) == 0) {
        if (IsIdentifierKey(text)) {
            forwardKey(event);
            refilter();
            return true;
        }
        if (IsEndOfWordKey(text)) {
            // The row goes in, and the key is typed after it as usual.
            accept("");
            forwardKey(event);
            return true;
        }
    }
    // Any other key ends the popup and still reaches the editor, because false lets the event
    // continue.
    Close();
    return false;
}

bool TKIVOCompletionView::eventFilter(QObject* watched, QEvent* event) {
    // Events sent by forwardKey pass straight through to the editor.
    if (forwarding || !editor) return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (watched == editor) return keyPressed(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::FocusOut:
    case QEvent::Hide:
        // The event is not consumed, so a click that closes the popup still places the caret.
        if (IsOpen()) Close();
        break;
    default: break;
    }
    return false;
}
