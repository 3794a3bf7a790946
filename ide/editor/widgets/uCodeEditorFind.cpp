// The code editor window's find and replace bar: plain-text search through
// Scintilla's target, so counting never moves the selection or the view.
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "shell/IdeServices.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
using S = QsciScintillaBase;
// Height the bar gains when the replace row is shown: the row's own 26 pixels plus the layout's
// spacing of 2.
constexpr int kRowHeight = 28;
const QColor kNotFound(0xE0, 0x7A, 0x72);

QToolButton* barButton(QWidget* parent, const char* name, const QString& text, const QString& tip, bool toggle = false) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(toggle);
    b->setAutoRaise(true);
    b->setFixedSize(24, 22);
    return b;
}

QLineEdit* barField(QWidget* parent, const char* name, const QString& placeholder) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(placeholder);
    // palette() gives a constant reference, so the colour is changed in a copy and set back.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0x6E, 0x75, 0x85));
    field->setPalette(palette);
    return field;
}

// A null colour means the normal one, taken from the parent because the field's own palette may
// still hold the not-found colour.
void setTextColour(QLineEdit* field, const QColor* colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, colour ? *colour : field->parentWidget()->palette().color(QPalette::Text));
    field->setPalette(palette);
}
}  // namespace

// Builds the bar once, hidden and as a child of the window, not of an editor: one bar serves
// whichever tab is active. It lies outside any layout of the window, so PlaceSearchPanel has to
// position it.
void TFormSourceCode::createSearchPanel() {
    pnSearchPanel = new QFrame(this);
    pnSearchPanel->setObjectName("pnSearchPanel");
    pnSearchPanel->setFrameShape(QFrame::StyledPanel);
    pnSearchPanel->setAutoFillBackground(true);
    pnSearchPanel->setStyleSheet("#pnSearchPanel { background: #2C3039; border: 1px solid #3C4250; }"
                                 "QLineEdit { background: #1A1C22; border: 1px solid #3C4250; }"
                                 "QToolButton:checked { background: #1A63A6; color: white; }");
    auto* rows = new QVBoxLayout(pnSearchPanel);
    rows->setContentsMargins(0, 2, 4, 2);
    rows->setSpacing(2);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(2);
    pnResizeGrip = new QWidget(pnSearchPanel);
    pnResizeGrip->setObjectName("pnResizeGrip");
    pnResizeGrip->setFixedWidth(6);
    pnResizeGrip->setCursor(Qt::SizeHorCursor);
    // Sends the grip's mouse events to eventFilter, which does the resizing.
    pnResizeGrip->installEventFilter(this);
    btViewReplace = barButton(pnSearchPanel, "btViewReplace", QString::fromUtf8("▼"), "Toggle replace");
    edtSearchText = barField(pnSearchPanel, "edtSearchText", "Search...");
    TCBClearText = barButton(pnSearchPanel, "TCBClearText", "x", "Clear");
    lblMatchCount = new QLabel("0/0", pnSearchPanel);
    lblMatchCount->setObjectName("lblMatchCount");
    lblMatchCount->setMinimumWidth(44);
    lblMatchCount->setAlignment(Qt::AlignCenter);
    TCBbtPrev = barButton(pnSearchPanel, "TCBbtPrev", "<", "Previous");
    TCBbtNext = barButton(pnSearchPanel, "TCBbtNext", ">", "Next");
    TCBbtMatchCase = barButton(pnSearchPanel, "TCBbtMatchCase", "Aa", "Match case", true);
    TCBbtWholeWord = barButton(pnSearchPanel, "TCBbtWholeWord", "W", "Match whole word", true);
    TCBbtClose = barButton(pnSearchPanel, "TCBbtClose", "X", "Close");
    searchRow->addWidget(pnResizeGrip);
    searchRow->addWidget(btViewReplace);
    searchRow->addWidget(edtSearchText, 1);
    for (QWidget* w : {static_cast<QWidget*>(TCBClearText), static_cast<QWidget*>(lblMatchCount),
                       static_cast<QWidget*>(TCBbtPrev), static_cast<QWidget*>(TCBbtNext),
                       static_cast<QWidget*>(TCBbtMatchCase), static_cast<QWidget*>(TCBbtWholeWord),
                       static_cast<QWidget*>(TCBbtClose)})
        searchRow->addWidget(w);
    rows->addLayout(searchRow);
    pnlReplaceControls = new QWidget(pnSearchPanel);
    pnlReplaceControls->setObjectName("pnlReplaceControls");
    pnlReplaceControls->setFixedHeight(kRowHeight - 2);
    auto* replaceRow = new QHBoxLayout(pnlReplaceControls);
    // 32 is the grip (6), the gap (2) and the toggle button (24) of the row above, so the two
    // fields nearly line up.
    replaceRow->setContentsMargins(32, 0, 0, 0);
    replaceRow->setSpacing(2);
    edtReplaceText = barField(pnlReplaceControls, "edtReplaceText", "Replace...");
    btReplaceNext = barButton(pnlReplaceControls, "btReplaceNext", "R", "Replace next");
    btReplaceAll = barButton(pnlReplaceControls, "btReplaceAll", "All", "Replace all");
    btReplaceAll->setFixedWidth(32);
    replaceRow->addWidget(edtReplaceText, 1);
    replaceRow->addWidget(btReplaceNext);
    replaceRow->addWidget(btReplaceAll);
    rows->addWidget(pnlReplaceControls);
    pnlReplaceControls->hide();
    // Takes up spare height at the bottom, so the rows stay at the top of the bar.
    rows->addStretch();
    // 28 + 4 = 32 pixels with the replace row hidden; btViewReplaceClick adds another 28 for 60.
    searchBaseHeight = kRowHeight + 4;
    pnSearchPanel->resize(440, searchBaseHeight);
    pnSearchPanel->hide();

    // Each edit of the text searches at once, whether typed or set by code. BCBFindClick blocks
    // this signal for its own change, and TCBClearTextClick relies on it.
    connect(edtSearchText, &QLineEdit::textChanged, this, [this] { edtSearchTextChange(); });
    connect(edtSearchText, &QLineEdit::returnPressed, this, &TFormSourceCode::TCBbtNextClick);
    connect(TCBbtNext, &QToolButton::clicked, this, &TFormSourceCode::TCBbtNextClick);
    connect(TCBbtPrev, &QToolButton::clicked, this, &TFormSourceCode::TCBbtPrevClick);
    connect(btReplaceNext, &QToolButton::clicked, this, &TFormSourceCode::btReplaceNextClick);
    connect(btReplaceAll, &QToolButton::clicked, this, &TFormSourceCode::btReplaceAllClick);
    connect(btViewReplace, &QToolButton::clicked, this, &TFormSourceCode::btViewReplaceClick);
    connect(TCBbtClose, &QToolButton::clicked, this, &TFormSourceCode::TCBbtCloseClick);
    connect(TCBClearText, &QToolButton::clicked, this, &TFormSourceCode::TCBClearTextClick);
}

void TFormSourceCode::BCBFindClick() {
    // Done before the search below can move the caret.
    PushNavigation();
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    TCodeEdit* e = tab->Editor;
    QString word;
    if (e->hasSelectedText()) {
        word = e->selectedText();
    } else {
        // The dotted expression under the caret, else the word at the caret.
        word = intelligence->FullExpressionAt(e, e->CaretLine(), e->CaretColumn());
        int start = 0, end = 0;
        if (word.isEmpty() && e->WordAt(e->CaretLine(), e->CaretColumn(), start, end))
            word = QString::fromUtf8(e->LineBytes(e->CaretLine()).mid(start - 1, end - start));
    }
    // The place the incremental search starts from, kept while the text in the field grows or
    // shrinks.
    searchStart = e->SendScintilla(S::SCI_GETCURRENTPOS);
    // Without this, opening the bar again on the same word would end at the same-text test in
    // edtSearchTextChange and select nothing.
    lastSearchText.clear();
    pnSearchPanel->show();
    PlaceSearchPanel();
    {
        // Keeps setText from starting a search, as the call below does it once. That call is
        // needed anyway: textChanged is not emitted when the word equals the text already there.
        const QSignalBlocker block(edtSearchText);
        edtSearchText->setText(word);
    }
    edtSearchTextChange();
    // A word taken from the editor is selected, so typing replaces it.
    if (!word.isEmpty()) edtSearchText->selectAll();
    edtSearchText->setFocus();
    UpdateMatchCount();
}

// Puts the bar in the top right corner of the active editor's viewport, 2 pixels in from both
// edges, or hides it when no editor is on view. With the viewport's right edge at 900 and a bar
// 440 wide, the left edge lands at 458.
void TFormSourceCode::PlaceSearchPanel() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor || !PageControl1->isVisible()) {
        pnSearchPanel->hide();
        return;
    }
    QWidget* client = tab->Editor->viewport();
    // The bar is a child of the window, so the corner is mapped from the viewport's coordinates to
    // the window's.
    const QPoint topRight = client->mapTo(this, QPoint(client->width(), 0));
    pnSearchPanel->move(topRight.x() - 2 - pnSearchPanel->width(), topRight.y() + 2);
    // Brings the bar in front of sibling widgets that would cover it.
    pnSearchPanel->raise();
}

void TFormSourceCode::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar hangs on the right edge, which moves with the window's width.
    if (pnSearchPanel && pnSearchPanel->isVisible()) PlaceSearchPanel();
}

int TFormSourceCode::searchFlags() const {
    return (TCBbtMatchCase->isChecked() ? S::SCFIND_MATCHCASE : 0) | (TCBbtWholeWord->isChecked() ? S::SCFIND_WHOLEWORD : 0);
}

// Selects the match and scrolls to it. When nothing is found it returns false and leaves the
// selection alone, so callers can try a second range to wrap round.
bool TFormSourceCode::findText(TCodeEdit* e, const QByteArray& text, long from, bool backwards) {
    const long length = e->SendScintilla(S::SCI_GETLENGTH);
    e->SendScintilla(S::SCI_SETSEARCHFLAGS, searchFlags());
    // Scintilla searches backwards when the target's start lies after its end, so a backward
    // search runs from the given position down to 0.
    e->SendScintilla(S::SCI_SETTARGETRANGE, from, backwards ? 0 : length);
    const long found = e->SendScintilla(S::SCI_SEARCHINTARGET, text.size(), text.constData());
    if (found < 0) return false;
    // A successful search sets the target to the match, which gives its end.
    const long end = e->SendScintilla(S::SCI_GETTARGETEND);
    e->SendScintilla(S::SCI_SETSEL, found, end);
    e->SendScintilla(S::SCI_SCROLLRANGE, found, end);
    return true;
}

bool TFormSourceCode::selectionMatches(TCodeEdit* e, const QString& text) const {
    const long start = e->SendScintilla(S::SCI_GETSELECTIONSTART), end = e->SendScintilla(S::SCI_GETSELECTIONEND);
    // An empty selection matches nothing.
    if (end <= start) return false;
    const QByteArray selected(reinterpret_cast<const char*>(e->SendScintilla(S::SCI_GETRANGEPOINTER, start, end - start)),
                              qsizetype(end - start));
    // QByteArray's case-insensitive compare folds ASCII letters only, as Scintilla's search does.
    return selected.compare(text.toUtf8(), TCBbtMatchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Incremental search: each change of the text looks again from searchStart, not from the last
// match, so typing "f", "fo", "foo" refines the hit from one fixed place.
void TFormSourceCode::edtSearchTextChange() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    TCodeEdit* e = tab->Editor;
    const QString text = edtSearchText->text();
    if (text.isEmpty()) {
        e->SendScintilla(S::SCI_SETEMPTYSELECTION, e->SendScintilla(S::SCI_GETCURRENTPOS));
        lastSearchText.clear();
        setTextColour(edtSearchText, nullptr);
        UpdateMatchCount();
        // The search starts from the caret again for whatever is typed next.
        searchStart = e->SendScintilla(S::SCI_GETCURRENTPOS);
        return;
    }
    if (text == lastSearchText) return;
    const long length = e->SendScintilla(S::SCI_GETLENGTH);
    // The text may have become shorter since the position was stored.
    searchStart = std::clamp(searchStart, 0L, length);
    e->SendScintilla(S::SCI_SETEMPTYSELECTION, searchStart);
    const QByteArray bytes = text.toUtf8();
    // First from the start position to the end, then over the whole text, which finds a match that
    // lies before the start.
    const bool found = findText(e, bytes, searchStart, false) || findText(e, bytes, 0, false);
    if (!found) e->SendScintilla(S::SCI_SETEMPTYSELECTION, searchStart);
    setTextColour(edtSearchText, found ? nullptr : &kNotFound);
    lastSearchText = text;
    UpdateMatchCount();
}

void TFormSourceCode::TCBbtNextClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    const QString text = edtSearchText->text();
    if (!tab || !tab->Editor || text.isEmpty()) return;
    TCodeEdit* e = tab->Editor;
    const QByteArray bytes = text.toUtf8();
    // Starts at the selection's end, so the current match is not found again. In "ab ab" with the
    // first "ab" selected, the search from 2 selects 3 to 5; the next one finds nothing from 5 and
    // wraps to 0.
    if (!findText(e, bytes, e->SendScintilla(S::SCI_GETSELECTIONEND), false)) findText(e, bytes, 0, false);
    UpdateMatchCount();
}

void TFormSourceCode::TCBbtPrevClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    const QString text = edtSearchText->text();
    if (!tab || !tab->Editor || text.isEmpty()) return;
    TCodeEdit* e = tab->Editor;
    const QByteArray bytes = text.toUtf8();
    // Searching back from the selection's start leaves the current match out; with no match before
    // it, the search goes on from the end of the text.
    const long from = e->SendScintilla(S::SCI_GETSELECTIONSTART);
    if (!findText(e, bytes, from, true)) findText(e, bytes, e->SendScintilla(S::SCI_GETLENGTH), true);
    UpdateMatchCount();
}

// Replaces only when the selection is already a match, then moves on. With some other selection
// the first click just selects a match, so the user sees what the next click will replace.
void TFormSourceCode::btReplaceNextClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    const QString text = edtSearchText->text();
    if (!tab || !tab->Editor || text.isEmpty()) return;
    if (selectionMatches(tab->Editor, text)) {
        const QByteArray with = edtReplaceText->text().toUtf8();
        tab->Editor->SendScintilla(S::SCI_REPLACESEL, static_cast<unsigned long>(0), with.constData());
    }
    // The caret stands after the inserted text now, so the search goes on behind it.
    TCBbtNextClick();
}

void TFormSourceCode::btReplaceAllClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    const QString text = edtSearchText->text();
    if (!tab || !tab->Editor || text.isEmpty()) return;
    TCodeEdit* e = tab->Editor;
    const QByteArray bytes = text.toUtf8(), with = edtReplaceText->text().toUtf8();
    e->SetCaret(1, 1);
    int count = 0;
    e->SendScintilla(S::SCI_SETSEARCHFLAGS, searchFlags());
    // One undo step takes back all the replacements.
    e->SendScintilla(S::SCI_BEGINUNDOACTION);
    for (long pos = 0;;) {
        // The length is read in each round, because each replacement can change it.
        e->SendScintilla(S::SCI_SETTARGETRANGE, pos, e->SendScintilla(S::SCI_GETLENGTH));
        if (e->SendScintilla(S::SCI_SEARCHINTARGET, bytes.size(), bytes.constData()) < 0) break;
        // Afterwards the target spans the inserted text, so its end is where the search goes on.
        e->SendScintilla(S::SCI_REPLACETARGET, with.size(), with.constData());
        // On past the inserted text: a replacement holding the search text is not searched again.
        pos = e->SendScintilla(S::SCI_GETTARGETEND);
        ++count;
    }
    e->SendScintilla(S::SCI_ENDUNDOACTION);
    if (count == 0) {
        uDialogs::ShowMessage("Code Editor", "No occurrences were found.", TMsgDlgType::mtInformation);
    } else {
        uDialogs::ShowMessage("Code Editor", QString("%1 occurrences were replaced.").arg(count),
                              TMsgDlgType::mtInformation);
        e->viewport()->update();
    }
    UpdateMatchCount();
}

void TFormSourceCode::btViewReplaceClick() {
    // isHidden tells the row's own state, whereas isVisible would also be false while the bar
    // itself is hidden.
    const bool show = pnlReplaceControls->isHidden();
    pnlReplaceControls->setVisible(show);
    pnSearchPanel->resize(pnSearchPanel->width(), searchBaseHeight + (show ? kRowHeight : 0));
    btViewReplace->setText(QString::fromUtf8(show ? "▲" : "▼"));
}

void TFormSourceCode::TCBbtCloseClick() {
    pnSearchPanel->hide();
    // Lets the same text be searched again after the bar has been closed.
    lastSearchText.clear();
    if (TCodeEditorTabData* tab = GetActiveTab(); tab && tab->Editor) tab->Editor->setFocus();
}

void TFormSourceCode::TCBClearTextClick() {
    // Emits textChanged for a field that held text, and edtSearchTextChange then clears the
    // selection and the count.
    edtSearchText->clear();
    edtSearchText->setFocus();
}

void TFormSourceCode::UpdateMatchCount() {
    TCodeEditorTabData* tab = GetActiveTab();
    const QString text = edtSearchText->text();
    int total = 0, current = 0;
    if (tab && tab->Editor && !text.isEmpty()) {
        total = CountMatches(text);
        // The index stays 0 when the selection is no match: "0/5" means five matches, none of them
        // selected.
        if (selectionMatches(tab->Editor, text)) current = CurrentMatchIndex(text);
    }
    lblMatchCount->setText(QString("%1/%2").arg(current).arg(total));
}

// Counts through the search target only, without touching the selection. Matches do not overlap:
// "aa" in "aaaa" counts 2, at 0 and at 2.
int TFormSourceCode::CountMatches(const QString& text) const {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor || text.isEmpty()) return 0;
    TCodeEdit* e = tab->Editor;
    const QByteArray bytes = text.toUtf8();
    const long length = e->SendScintilla(S::SCI_GETLENGTH);
    e->SendScintilla(S::SCI_SETSEARCHFLAGS, searchFlags());
    int count = 0;
    for (long pos = 0; pos < length; ++count) {
        e->SendScintilla(S::SCI_SETTARGETRANGE, pos, length);
        if (e->SendScintilla(S::SCI_SEARCHINTARGET, bytes.size(), bytes.constData()) < 0) break;
        // At least one byte on, so the loop ends whatever the target's end is.
        pos = std::max(e->SendScintilla(S::SCI_GETTARGETEND), pos + 1);
    }
    return count;
}

// Walks the matches just as CountMatches does, so the index and the total agree. A selection that
// starts where the walk finds no match gives 0: in "aaa" the walk finds "aa" at 0 only, so a
// selection from 1 has no number.
int TFormSourceCode::CurrentMatchIndex(const QString& text) const {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor || text.isEmpty()) return 0;
    TCodeEdit* e = tab->Editor;
    const long selStart = e->SendScintilla(S::SCI_GETSELECTIONSTART);
    if (e->SendScintilla(S::SCI_GETSELECTIONEND) <= selStart) return 0;
    const QByteArray bytes = text.toUtf8();
    const long length = e->SendScintilla(S::SCI_GETLENGTH);
    e->SendScintilla(S::SCI_SETSEARCHFLAGS, searchFlags());
    for (long pos = 0, index = 1; pos < length; ++index) {
        e->SendScintilla(S::SCI_SETTARGETRANGE, pos, length);
        const long found = e->SendScintilla(S::SCI_SEARCHINTARGET, bytes.size(), bytes.constData());
        // Matches come in rising order, so one past the selection's start ends the search.
        if (found < 0 || found > selStart) return 0;
        if (found == selStart) return int(index);
        pos = std::max(e->SendScintilla(S::SCI_GETTARGETEND), pos + 1);
    }
    return 0;
}

// The grip at the bar's left edge: dragging moves that edge, the right one stays.
bool TFormSourceCode::eventFilter(QObject* watched, QEvent* event) {
    // The symbol box sees each event first, and what it handles goes no further.
    if (symbolBoxEvent(watched, event)) return true;
    const QEvent::Type type = event->type();
    if (watched == pnResizeGrip &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() != Qt::LeftButton) break;
            gripDragging = true;
            gripLastX = int(mouse->globalPosition().x());
            return true;
        case QEvent::MouseMove:
            // Without a press on the grip, or with the left button no longer down, the move goes
            // to the base class.
            if (!gripDragging || !(mouse->buttons() & Qt::LeftButton)) break;
            {
                const int x = int(mouse->globalPosition().x());
                const int dx = x - gripLastX;
                const QRect g = pnSearchPanel->geometry();
                const int width = std::max(pnSearchPanel->minimumSizeHint().width(), g.width() - dx);
                // right() is the last pixel inside, hence the + 1. A bar at 100 with width 440 has
                // right() 539; dragged 10 to the left it becomes 450 wide at 540 - 450 = 90, and
                // its right edge stays.
                pnSearchPanel->setGeometry(g.right() + 1 - width, g.y(), width, g.height());
                gripLastX = x;
            }
            return true;
        case QEvent::MouseButtonRelease:
            if (mouse->button() == Qt::LeftButton) gripDragging = false;
            return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
