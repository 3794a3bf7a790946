// The symbol box of the code editor window: the file's classes, methods and
// functions filtered as the user types, and the jump to the chosen one.
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "language/SymbolTree.h"
#include "shell/uProjectManager.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {
// Item data role that carries the tag letter as an int from FilterSymbols to the delegate.
constexpr int kTagRole = Qt::UserRole + 1;

// A bold coloured tag, then the caption with its class part dimmed.
class TSymbolDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints the whole row without calling the base class, so background and selection have to be
    // drawn here too. save and restore keep the font and pen changes from leaking into the next
    // row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(option.rect, selected ? option.palette.highlight() : QBrush(QColor(0x1A1C22)));
        const char tag = char(index.data(kTagRole).toInt());
        const QString tagText = tag ? QString("[%1] ").arg(QChar(tag)) : QString();
        const QColor tagColour = tag == 'C' ? QColor(0xA6CAF0) : tag == 'M' ? QColor(0x66CCFF) : QColor(0xFFFF00);
        QRect r = option.rect.adjusted(2, 0, 0, 0);
        QFont bold = option.font;
        bold.setBold(true);
        if (!tagText.isEmpty()) {
            painter->setFont(bold);
            painter->setPen(tagColour);
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, tagText);
            // The caption starts after the tag, measured in the bold font it was drawn with. A tag
            // 32 pixels wide puts it 2 + 32 + 4 = 38 pixels from the row's left edge.
            r.setLeft(r.left() + QFontMetrics(bold).horizontalAdvance(tagText) + 4);
        }
        painter->setFont(option.font);
        const QString caption = index.data(Qt::DisplayRole).toString();
        const QColor normal = selected ? option.palette.highlightedText().color() : QColor(0xD6DAE2);
        // Splits at the first dot: "TFoo.Bar" gives the dimmed head "TFoo." and then "Bar" in the
        // normal colour. Without a dot the whole caption is drawn in the normal colour.
        const int dot = caption.indexOf('.');
        if (dot >= 0) {
            const QString head = caption.left(dot + 1);
            painter->setPen(selected ? QColor(0xD6DAE2) : QColor(0x9AA0AE));
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, head);
            r.setLeft(r.left() + QFontMetrics(option.font).horizontalAdvance(head));
        }
        painter->setPen(normal);
        painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, dot >= 0 ? caption.mid(dot + 1) : caption);
        painter->restore();
    }
};

void addItem(std::vector<TFormSourceCode::TSymbolItem>& items, const TSymbolNode* node, const QString& caption, char tag) {
    TFormSourceCode::TSymbolItem item;
    item.Caption = caption;
    item.Tag = tag;
    // A node without a token keeps the default position of TSymbolItem; JumpToSelectedSymbol
    // ignores lines below 1.
    if (node->Token) item.Line = node->Token->Line, item.Column = node->Token->Column;
    items.push_back(item);
}
}  // namespace

void TFormSourceCode::createSymbolList() {
    edtSymbolFilter->setPlaceholderText("Search symbols...");
    edtSymbolFilter->setToolTip("Type to filter classes, methods, and functions.");
    edtSymbolFilter->installEventFilter(this);
    // A plain child of the window, not a popup, so typing can stay in the filter box while the
    // list is shown. PlaceSymbolList positions it by hand.
    lbSymbolResults = new QListWidget(this);
    lbSymbolResults->setObjectName("lbSymbolResults");
    // The view does not take ownership of a delegate; the parent passed here is what deletes it.
    lbSymbolResults->setItemDelegate(new TSymbolDelegate(lbSymbolResults));
    lbSymbolResults->setUniformItemSizes(true);
    lbSymbolResults->setStyleSheet("QListWidget { background: #1A1C22; color: #D6DAE2; border: 1px solid #3C4250; }");
    lbSymbolResults->installEventFilter(this);
    lbSymbolResults->hide();
    // textEdited reports user input only, so the clear() in JumpToSelectedSymbol does not open the
    // list again.
    connect(edtSymbolFilter, &QLineEdit::textEdited, this, [this] { FilterSymbols(); });
    connect(lbSymbolResults, &QListWidget::itemClicked, this, [this] { JumpToSelectedSymbol(); });
}

// Rebuilds symbolItems from the active tab's syntax tree. The list is emptied first, so a tab
// without code or without a tree offers no symbols.
void TFormSourceCode::BuildSymbolList() {
    symbolItems.clear();
    TCodeEditorTabData* tab = GetActiveTab();
    const auto* tree = tab && tab->IsCode && tab->ProjectNode ? dynamic_cast<const TSymbolNode*>(tab->ProjectNode->AST.get())
                                                              : nullptr;
    if (tree) {
        TSymbolList classes, functions;
        tree->CollectClasses(classes);
        tree->CollectFunctions(functions);
        for (const TSymbolNode* c : classes) {
            const QString name = QString::fromStdString(c->Name);
            addItem(symbolItems, c, name, 'C');
            for (const TSymbolNode* m : c->GetClassMethods()) addItem(symbolItems, m, name + "." + QString::fromStdString(m->Name), 'M');
        }
        for (const TSymbolNode* f : functions) {
            // Methods were listed with their class.
            if (f->Parent && f->Parent->Kind == ntClass) continue;
            addItem(symbolItems, f, QString::fromStdString(f->Name), 'F');
        }
        // Ignores case, and a class lands before its own methods because "TFoo" is a prefix of
        // "TFoo.Bar". The stable sort keeps equal captions, such as overloads, in the order they
        // were collected.
        std::stable_sort(symbolItems.begin(), symbolItems.end(),
                         [](const TSymbolItem& a, const TSymbolItem& b) { return a.Caption.compare(b.Caption, Qt::CaseInsensitive) < 0; });
    }
    // A drop-down already shown lists the new places.
    if (lbSymbolResults && lbSymbolResults->isVisible()) FilterSymbols();
}

// Fills shownSymbols and the list widget in the same order, so a row number indexes both;
// JumpToSelectedSymbol depends on that. An empty filter lets everything through, and no match
// hides the list.
void TFormSourceCode::FilterSymbols() {
    const QString filter = edtSymbolFilter->text().trimmed();
    shownSymbols.clear();
    lbSymbolResults->clear();
    for (const TSymbolItem& item : symbolItems)
        if (filter.isEmpty() || item.Caption.contains(filter, Qt::CaseInsensitive)) shownSymbols.push_back(item);
    if (shownSymbols.empty()) {
        lbSymbolResults->hide();
        return;
    }
    for (const TSymbolItem& item : shownSymbols) {
        auto* row = new QListWidgetItem(item.Caption, lbSymbolResults);
        row->setData(kTagRole, int(item.Tag));
    }
    PlaceSymbolList();
    lbSymbolResults->show();
    lbSymbolResults->raise();
    // Selects the first match so that Enter works without pressing an arrow key first.
    lbSymbolResults->setCurrentRow(0);
}

void TFormSourceCode::PlaceSymbolList() {
    const QPoint corner = edtSymbolFilter->mapTo(this, QPoint(0, edtSymbolFilter->height()));
    // At least 300 pixels wide: a box of 180 gives a list of 300, one of 420 gives 420.
    lbSymbolResults->setGeometry(corner.x(), corner.y(), std::max(edtSymbolFilter->width(), 300), 200);
}

void TFormSourceCode::JumpToSelectedSymbol() {
    const int row = lbSymbolResults->currentRow();
    TCodeEditorTabData* tab = GetActiveTab();
    if (row < 0 || row >= int(shownSymbols.size()) || !tab || !tab->Editor) return;
    // A copy, so it stays valid even if the calls below lead to shownSymbols being refilled.
    const TSymbolItem item = shownSymbols[size_t(row)];
    if (item.Line < 1) return;
    // Has to come before SetCaret, while the editor still stands at the place being left.
    PushNavigation();
    tab->Editor->SetCaret(item.Line, item.Column);
    tab->Editor->SetTopLine(std::max(1, item.Line - tab->Editor->VisibleLines() / 2));
    // The focus moves before the list is hidden: Qt passes focus on when a focused widget hides,
    // and focus arriving in the filter box would open the list again.
    tab->Editor->setFocus();
    lbSymbolResults->hide();
    edtSymbolFilter->clear();
}

// Returns true when the event is used up and false when the watched widget should still handle it.
// A FocusIn refreshes the list but is passed on, since the box needs it too.
bool TFormSourceCode::symbolBoxEvent(QObject* watched, QEvent* event) {
    if (watched == edtSymbolFilter && event->type() == QEvent::FocusIn) {
        BuildSymbolList();
        FilterSymbols();
        return false;
    }
    // This test also makes the cast to QKeyEvent below valid.
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (watched == lbSymbolResults && key == Qt::Key_Escape) {
        lbSymbolResults->hide();
        edtSymbolFilter->setFocus();
        return true;
    }
    if (watched != edtSymbolFilter) return false;
    if (!lbSymbolResults->isVisible()) {
        // With the list hidden, Down opens it and other keys go to the box as usual.
        if (key != Qt::Key_Down) return false;
        FilterSymbols();
        return true;
    }
    const int row = lbSymbolResults->currentRow();
    // The box keeps the focus while these keys drive the list. Up and Down are used up even at the
    // ends, where the selection stays put: with 3 rows, Down on row 2 does nothing. Other keys
    // reach the box, and an edit filters again through textEdited.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: JumpToSelectedSymbol(); return true;
    case Qt::Key_Escape:
        lbSymbolResults->hide();
        edtSymbolFilter->setFocus();
        return true;
    case Qt::Key_Up:
        if (row > 0) lbSymbolResults->setCurrentRow(row - 1);
        return true;
    case Qt::Key_Down:
        if (row + 1 < lbSymbolResults->count()) lbSymbolResults->setCurrentRow(row + 1);
        return true;
    default: return false;
    }
}
