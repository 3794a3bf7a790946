/*
 * Shows a list of problems and hands the chosen row number back through a callback. ShowProblems
 * replaces the callback, the items and the kind kept per row in one go, so a row number means the
 * same position in all of them. The delegate paints each item from the text and kind stored in it,
 * and asks the form for the height through MeasureRow. Double click and Enter both end in
 * GoToProblem, and a resize lays the list out again because the wrapping depends on its width.
 */
#include "scenes/widgets/uFormSceneProblems.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Row heights are held within these bounds. The dot ends 18 pixels below the row's top, so even
// the lowest row leaves 8 pixels under it.
constexpr int kMinRow = 26, kMaxRow = 250;
constexpr int kKindRole = Qt::UserRole + 1;
const QColor kRowBack("#1A1C22"), kRowSelected("#2F3B52"), kText("#D6DAE2");
const QColor kErrorDot("#B4544E"), kWarningDot("#C98A3C");

// The form is its QObject parent, so the delegate goes when the form does. It needs the form
// because a row's height depends on the list's present width, which the item alone does not tell.
class TProblemRowDelegate : public QStyledItemDelegate {
public:
    explicit TProblemRowDelegate(TFormSceneProblems* owner) : QStyledItemDelegate(owner), form(owner) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return {form->lbProblems->viewport()->width(), form->MeasureRow(index.data().toString())};
    }

    // Draws the whole row without the base class, so the selection shows only through the
    // background picked here.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        p->save();
        p->fillRect(r, (option.state & QStyle::State_Selected) ? kRowSelected : kRowBack);
        const QVariant kind = index.data(kKindRole);
        // A row without a stored kind, or with one other than splError, gets the amber dot.
        const QColor dot = kind.isValid() && kind.toInt() == splError ? kErrorDot : kWarningDot;
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(dot);
        p->setBrush(dot);
        p->drawEllipse(QRect(r.left() + 8, r.top() + 8, 10, 10));
        p->setPen(kText);
        p->setFont(option.font);
        // The margins must agree with MeasureRow: 26 left and 8 right are the 34 it takes off the
        // width, 4 above and 4 below are the 8 it adds to the height. Changing one side alone
        // clips the text or leaves a gap.
        p->drawText(r.adjusted(26, 4, -8, -4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, index.data().toString());
        p->restore();
    }

private:
    TFormSceneProblems* form;
};

QPushButton* button(QWidget* parent, const QString& caption, const QString& back, const QString& hover,
                    const QString& pressed) {
    auto* b = new QPushButton(caption, parent);
    b->setStyleSheet(QString("QPushButton { background-color: %1; color: #D6DAE2; border: none; border-radius: 3px;"
                             " padding: 4px 12px; font-weight: bold; }"
                             "QPushButton:hover { background-color: %2; color: white; }"
                             "QPushButton:pressed { background-color: %3; color: white; }")
                         .arg(back, hover, pressed));
    return b;
}
}  // namespace

TFormSceneProblems::TFormSceneProblems(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("FormSceneProblems");
    setWindowTitle("Problems");
    resize(720, 420);
    setStyleSheet("TFormSceneProblems { background-color: #262931; }");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* head = new QFrame(this);
    head->setObjectName("pnProbHead");
    head->setFixedHeight(34);
    head->setStyleSheet("QFrame#pnProbHead { background-color: #333846; }");
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(10, 3, 10, 3);
    lblProbTitle = new QLabel("Problems", head);
    lblProbTitle->setObjectName("lblProbTitle");
    lblProbTitle->setStyleSheet("color: #D6DAE2; font-weight: bold;");
    btProbFix = button(head, "Create missing controls", "#1A63A6", "#3A79B2", "#134778");
    btProbFix->setObjectName("btProbFix");
    btProbFix->setToolTip("Adds the controls the warnings ask for to Game > Controls");
    btProbFix->hide();
    headRow->addWidget(lblProbTitle, 1);
    headRow->addWidget(btProbFix);
    outer->addWidget(head);

    lbProblems = new QListWidget(this);
    lbProblems->setObjectName("lbProblems");
    lbProblems->setFrameShape(QFrame::NoFrame);
    lbProblems->setStyleSheet("QListWidget { background-color: #1A1C22; color: #D6DAE2; }");
    lbProblems->setItemDelegate(new TProblemRowDelegate(this));
    // Rows differ in height, and with uniform sizes the view could use one row's height for all.
    lbProblems->setUniformItemSizes(false);
    lbProblems->setWordWrap(true);
    lbProblems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(lbProblems, 1);

    auto* foot = new QFrame(this);
    foot->setObjectName("pnProbFoot");
    foot->setFixedHeight(46);
    foot->setStyleSheet("QFrame#pnProbFoot { background-color: #2D313B; }");
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(10, 6, 16, 6);
    lblProbHelp = new QLabel("Double click a problem to go to it. Red: the generated code does not compile. Amber: it "
                             "compiles and does not do what you asked.",
                             foot);
    lblProbHelp->setObjectName("lblProbHelp");
    lblProbHelp->setWordWrap(true);
    lblProbHelp->setStyleSheet("color: #9AA0AE;");
    btProbClose = button(foot, "Close", "#454C5C", "#687186", "#1A63A6");
    btProbClose->setObjectName("btProbClose");
    btProbClose->setToolTip("Close (Esc)");
    footRow->addWidget(lblProbHelp, 1);
    footRow->addWidget(btProbClose);
    outer->addWidget(foot);

    connect(btProbClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btProbFix, &QPushButton::clicked, this, [this] {
        // OnFix is looked up at the click, so it may be set after construction, and an empty one
        // does nothing.
        if (OnFix) OnFix();
    });
    connect(lbProblems, &QListWidget::itemDoubleClicked, this, [this] { GoToProblem(lbProblems->currentRow()); });
}

// Wraps the text with the list's font in the width paint leaves for it, then adds the margins and
// clamps. With a viewport of 700 the text gets 666; a measured height of 45 gives a row of 53,
// while 15 gives 23 and is raised to 26. The floor of 40 keeps a width to wrap in when the list is
// very narrow.
int TFormSceneProblems::MeasureRow(const QString& text) const {
    const int width = std::max(40, lbProblems->viewport()->width() - 34);
    const QRect measured =
        lbProblems->fontMetrics().boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::clamp(measured.height() + 8, kMinRow, kMaxRow);
}

// The row passed to goTo is the position in problems as given here, so the caller must read it
// against that same list.
void TFormSceneProblems::ShowProblems(const TSceneProblems& problems, const QString& roomName, TGoTo goTo) {
    onGoToProblem = std::move(goTo);
    // Read before clear(), which drops the current row. The selection is kept by position, not by
    // problem.
    const int selected = lbProblems->currentRow();
    btProbFix->hide();
    lbProblems->setUpdatesEnabled(false);
    lbProblems->clear();
    RowKinds.clear();
    int errors = 0;
    for (const auto& p : problems) {
        RowKinds.push_back(p->Kind);
        if (p->Kind == splError) ++errors;
        // One problem that names a control is enough to show the button, which was hidden above
        // for the lists that have none.
        if (!p->FixControl.isEmpty()) btProbFix->show();
        auto* item = new QListWidgetItem(p->Text);
        item->setData(kKindRole, static_cast<int>(p->Kind));
        lbProblems->addItem(item);
    }
    lbProblems->setUpdatesEnabled(true);
    // With row 5 selected before and only three rows now, nothing is selected.
    if (selected >= 0 && selected < lbProblems->count()) lbProblems->setCurrentRow(selected);
    else lbProblems->setCurrentRow(-1);
    const int rows = lbProblems->count();
    // The room name goes in last, so a percent sign and digit in it is not taken for a placeholder
    // by a later arg().
    lblProbTitle->setText(rows > 0 ? QString("%1 problem(s), %2 of them errors - %3").arg(rows).arg(errors).arg(roomName)
                                   : "No problems - " + roomName);
    setWindowTitle("Problems - " + roomName);
}

// Dropping the callback also releases whatever it captured. OnFix stays set.
void TFormSceneProblems::ClearProblems() {
    onGoToProblem = nullptr;
    btProbFix->hide();
    lbProblems->clear();
    RowKinds.clear();
    lblProbTitle->setText("Problems");
    setWindowTitle("Problems");
}

// The range check also covers the -1 that currentRow() gives when nothing is selected.
void TFormSceneProblems::GoToProblem(int row) {
    if (row >= 0 && row < lbProblems->count() && onGoToProblem) onGoToProblem(row);
}

void TFormSceneProblems::remeasure() {
    if (lbProblems->count() == 0) return;
    // The delegate measures at the current width; a relayout asks again.
    lbProblems->doItemsLayout();
}

void TFormSceneProblems::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    // Taken before QDialog sees it, since QDialog answers Enter by pressing its default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        GoToProblem(lbProblems->currentRow());
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormSceneProblems::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    remeasure();
}

void TFormSceneProblems::closeEvent(QCloseEvent* event) {
    // Hidden, not freed: the rows stay for the next show.
    hide();
    event->accept();
}
