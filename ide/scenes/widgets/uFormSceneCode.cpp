/*
 * Builds a tool dialog around a code editor and keeps its text in step with one piece of code in a
 * scene document. LoadCode binds a document, an element id and a callback; Apply hands the text
 * back through that callback whenever it differs from the document's. Edits set a dirty flag and
 * restart a timer, and RefreshIfDirty then checks the text and feeds both the marks in the editor
 * and the help line. Hints, hover and definition jumps go through a helper that is active only
 * while the dialog has its turn; window, focus and hide events end that turn and apply the text.
 */
#include "scenes/widgets/uFormSceneCode.h"

#include "editor/KIVOBeautifierAST.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uFormHint.h"
#include "editor/widgets/uSynKIVOColor.h"
#include "language/widgets/uScintillaIndentTarget.h"
#include "scenes/model/uSceneColor.h"
#include "scenes/widgets/uSceneCodeIntel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {
const char* const kCreationHelp =
    "Runs at the end of the generated loader, with the room already built: room.scene, room.sprites, room.named, "
    "room.grids and the room variables are all there.";
const char* const kObjectHelp =
    "Runs once, when the object is created, and in every copy of its template: spr is its sprite, props its "
    "Properties (or nil) and room its room, with the others in room.named.";
// Quiet time after the last edit before the check runs; each further edit starts the count again,
// so steady typing does not trigger a check per key.
constexpr int kCheckMs = 500;
}  // namespace

TFormSceneCode::TFormSceneCode(QWidget* parent) : QDialog(parent, Qt::Tool) {
    setObjectName("FormSceneCode");
    setWindowTitle("Creation code");
    resize(760, 560);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* head = new QFrame(this);
    head->setObjectName("pnCodeHead");
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(10, 6, 10, 6);
    lblCodeTitle = new QLabel("Creation code", head);
    lblCodeTitle->setObjectName("lblCodeTitle");
    lblCodeTitle->setStyleSheet("font-weight: bold;");
    headRow->addWidget(lblCodeTitle);
    outer->addWidget(head);

    edCode = new TCodeEdit(this);
    edCode->setObjectName("edCode");
    // The editor gets only a raw pointer; the dialog owns the highlighter, which ties the order of
    // destruction in the destructor.
    highlighter = std::make_unique<TSynKIVOColor>();
    edCode->SetHighlighter(highlighter.get());
    QFont font("DejaVu Sans Mono", 10);
    edCode->setFont(font);
    edCode->SetFontSize(10);
    edCode->setColor(SceneColor(0xE8E8E8));
    edCode->setPaper(SceneColor(0x221C1A));
    edCode->setMarginsBackgroundColor(SceneColor(0x221C1A));
    edCode->setMarginsForegroundColor(SceneColor(0x85756E));
    edCode->setCaretLineBackgroundColor(SceneColor(0x312926));
    edCode->setSelectionBackgroundColor(SceneColor(0x77726F));
    edCode->setSelectionForegroundColor(Qt::white);
    beautifier = std::make_unique<TKIVOBeautifierAST>();
    edCode->AfterLineBreak = [this](TCodeEdit* e) {
        TScintillaIndentTarget target(*e);
        beautifier->LexicalIndenter.IndentNewLine(target);
    };
    edCode->AfterTypedChar = [this](TCodeEdit* e, char) {
        TScintillaIndentTarget target(*e);
        beautifier->LexicalIndenter.UnindentLine(target);
    };
    // One point per call whatever the size of the step, held between 6 and 72: at 72 a further
    // step up stays at 72.
    edCode->ZoomHandler = [](TCodeEdit* e, int step) {
        e->SetFontSize(std::clamp(e->FontSize() + (step > 0 ? 1 : -1), 6, 72));
    };
    edCode->ChangeHandler = [this](TCodeEdit*) {
        dirty = true;
        CheckTimer.start();
    };
    outer->addWidget(edCode, 1);

    auto* foot = new QFrame(this);
    foot->setObjectName("pnCodeFoot");
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(10, 6, 10, 6);
    lblCodeHelp = new QLabel(kCreationHelp, foot);
    lblCodeHelp->setObjectName("lblCodeHelp");
    lblCodeHelp->setWordWrap(true);
    HelpText = kCreationHelp;
    // Read before any diagnostic recolours the label, so UpdateHelpLine can return to the normal
    // colour when the caret leaves a marked line.
    HelpColour = lblCodeHelp->palette().color(QPalette::WindowText);
    currentHelp = HelpText;
    btCodeClose = new QPushButton("Close", foot);
    btCodeClose->setObjectName("btCodeClose");
    btCodeClose->setToolTip("Keep it and close");
    footRow->addWidget(lblCodeHelp, 1);
    footRow->addWidget(btCodeClose);
    outer->addWidget(foot);
    connect(btCodeClose, &QPushButton::clicked, this, &QDialog::close);

    CheckTimer.setSingleShot(true);
    CheckTimer.setInterval(kCheckMs);
    connect(&CheckTimer, &QTimer::timeout, this, [this] { RefreshIfDirty(); });
    intel = std::make_unique<TSceneCodeIntel>(this, edCode);
    // The helper can end its turn by itself, and the text must reach the document then too. When
    // DeactivateAndApply is the cause, Apply may run twice; the second run hands over nothing once
    // the document holds the text.
    intel->Deactivated = [this] { Apply(); };
    hookIntel();
    // A pass after the events that moved the activation, never a spin.
    IdleTimer.setSingleShot(true);
    // With a zero interval the pass runs once the event loop is reached again. Several focus
    // signals in a row restart the same timer and end in a single pass.
    IdleTimer.setInterval(0);
    connect(&IdleTimer, &QTimer::timeout, this, &TFormSceneCode::OnIdle);
    auto idleSoon = [this] {
        if (intel && intel->Active()) IdleTimer.start();
    };
    connect(qApp, &QApplication::focusChanged, this, idleSoon);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, idleSoon);
    // Nothing is bound yet; LoadCode enables the editor once there is a target.
    edCode->setEnabled(false);
}

void TFormSceneCode::hookIntel() {
    SignatureTimer.setSingleShot(true);
    SignatureTimer.setInterval(300);
    HoverTimer.setSingleShot(true);
    HoverTimer.setInterval(400);
    // Hints wait while the completion list is open. The pending check runs first, so the helper
    // has seen the current text before it is asked for a signature, and Busy covers the moment the
    // hint window may take the activation.
    connect(&SignatureTimer, &QTimer::timeout, this, [this] {
        if (!intel->Active() || completionOpen()) return;
        RefreshIfDirty();
        Busy = true;
        intel->UpdateSignatureHint();
        takeFocusBack();
        Busy = false;
    });
    connect(&HoverTimer, &QTimer::timeout, this, [this] {
        if (!intel->Active() || !edCode->hasFocus() || completionOpen()) return;
        RefreshIfDirty();
        Busy = true;
        // HoverPosition holds the column in x and the line in y, so the two are swapped here to
        // pass the line first.
        intel->ShowHover(HoverPosition.y(), HoverPosition.x());
        takeFocusBack();
        Busy = false;
    });
    // Each status report hides the hints and restarts the 300 ms wait, so a signature shows only
    // after the caret has come to rest.
    edCode->StatusHandler = [this](TCodeEdit*) {
        UpdateHelpLine();
        HoverTimer.stop();
        intel->HideHints();
        SignatureTimer.start();
    };
    edCode->MouseMoveHandler = [this](TCodeEdit* e, QPoint point, Qt::KeyboardModifiers modifiers) {
        int line = 0, column = 0;
        const bool onText = e->TextPositionAt(point, line, column);
        // With Ctrl held the mouse looks for links instead of hover hints: a word is marked, with
        // the hand cursor, only if the helper finds a definition for it.
        if (modifiers & Qt::ControlModifier) {
            HoverTimer.stop();
            intel->HideHints();
            int start = 0, end = 0;
            if (onText && e->WordAt(line, column, start, end) && intel->HasDefinition(line, column)) {
                e->SetLinkRange(line, start, end);
                e->viewport()->setCursor(Qt::PointingHandCursor);
            } else {
                clearLink();
            }
            return;
        }
        clearLink();
        // Movement within the same character leaves the running wait or the visible hint alone;
        // only a new position starts the 400 ms again.
        if (!onText || QPoint(column, line) == HoverPosition) return;
        HoverPosition = QPoint(column, line);
        intel->HideHints();
        HoverTimer.start();
    };
    edCode->MouseDownHandler = [this](TCodeEdit* e, QPoint point, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers) {
        stopHints();
        if (button != Qt::LeftButton || !(modifiers & Qt::ControlModifier)) return false;
        int line = 0, column = 0;
        if (!e->TextPositionAt(point, line, column)) return false;
        clearLink();
        // True only when the jump was made; every other path through this handler returns false.
        return intel->GoToDefinition(line, column);
    };
    edCode->MouseLeaveHandler = [this](TCodeEdit*) {
        clearLink();
        stopHints();
        // No text position equals (-1, -1), so coming back to the same character counts as a new
        // hover.
        HoverPosition = QPoint(-1, -1);
    };
    edCode->KeyUpHandler = [this](TCodeEdit*, QKeyEvent* event) {
        if (event->key() == Qt::Key_Escape) {
            SignatureTimer.stop();
            stopHints();
        }
        if (event->key() == Qt::Key_Control) clearLink();
    };
}

bool TFormSceneCode::completionOpen() const {
    const TKIVOCompletionView* view = intel->CompletionView();
    return view && view->IsOpen();
}

bool TFormSceneCode::hintWindowActive() { return qobject_cast<TFormHint*>(QApplication::activeWindow()); }

// Acts only when a hint window is the active one and the completion list is closed. The visible
// hints are raised afterwards because activating the dialog can put it in front of them.
void TFormSceneCode::takeFocusBack() {
    if (!hintWindowActive() || completionOpen()) return;
    activateWindow();
    edCode->setFocus();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TFormHint*>(w) && w->isVisible()) w->raise();
}

// The order of the tests matters. An active hint with no completion list gives TakeFocusBack; an
// open list gives Nothing even if the dialog is inactive; with all three false another window has
// the activation, and the result is DeactivateAndApply.
TFormSceneCode::TIdleStep TFormSceneCode::IdleStepFor(bool dialogActive, bool hintActive, bool completionOpen) {
    if (hintActive && !completionOpen) return TIdleStep::TakeFocusBack;
    if (completionOpen || dialogActive || hintActive) return TIdleStep::Nothing;
    return TIdleStep::DeactivateAndApply;
}

void TFormSceneCode::OnIdle() {
    if (!intel || !intel->Active() || Busy) return;
    switch (IdleStepFor(QApplication::activeWindow() == this, hintWindowActive(), completionOpen())) {
        case TIdleStep::TakeFocusBack: takeFocusBack(); break;
        case TIdleStep::DeactivateAndApply: DeactivateAndApply(); break;
        case TIdleStep::Nothing: break;
    }
}

void TFormSceneCode::DeactivateAndApply() {
    IdleTimer.stop();
    SignatureTimer.stop();
    stopHints();
    if (intel) intel->Deactivate();
    Apply();
}

void TFormSceneCode::stopHints() {
    HoverTimer.stop();
    intel->HideHints();
}

void TFormSceneCode::clearLink() {
    // An empty range takes the link mark away.
    edCode->SetLinkRange(0, 0, 0);
    edCode->viewport()->setCursor(Qt::IBeamCursor);
}

TFormSceneCode::~TFormSceneCode() {
    CheckTimer.stop();
    SignatureTimer.stop();
    HoverTimer.stop();
    IdleTimer.stop();
    // The helper was built on the editor, so it goes before the editor does. The editor is then
    // deleted by hand: left to the parent's clean-up, it would outlive the highlighter, which is a
    // member and dies earlier.
    intel.reset();
    // The editor keeps a pointer to the highlighter: let it go first.
    delete edCode;
    edCode = nullptr;
}

QString TFormSceneCode::Text() const { return QString::fromUtf8(edCode->Bytes()); }

// Id 0 stands for the room's creation code and has no element. The element is looked up by id on
// each call, so one that has left the document gives null instead of a stale pointer.
TSceneElement* TFormSceneCode::TargetElement() const {
    if (!Document || ElementId == 0) return nullptr;
    return Document->FindElement(ElementId);
}

bool TFormSceneCode::HasTarget() const { return Document && (ElementId == 0 || TargetElement()); }

QString TFormSceneCode::TargetCode() const {
    if (!HasTarget()) return {};
    if (ElementId == 0) return Document->creationCode;
    return TargetElement()->code;
}

QString TFormSceneCode::helpFor(std::int32_t elementId) const { return elementId != 0 ? kObjectHelp : HelpText; }

void TFormSceneCode::LoadCode(TSceneDocument* document, std::int32_t elementId, const QString& name, TApply apply) {
    // Pending text goes out while ElementId and OnApply still belong to the old piece; after the
    // assignments below it would land on the new one. This covers a switch within the same
    // document only.
    if (isVisible() && Document && Document == document) {
        if (elementId != ElementId || edCode->isModified()) Apply();
    }
    Document = document;
    ElementId = elementId;
    OnApply = std::move(apply);
    const QString title = elementId != 0 ? "Object code" : "Creation code";
    currentHelp = helpFor(elementId);
    lblCodeHelp->setText(currentHelp);
    if (HasTarget()) {
        edCode->setEnabled(true);
        const QString code = TargetCode();
        if (Text() != code) edCode->LoadBytes(code.toUtf8(), "\r\n");
        edCode->setModified(false);
        setWindowTitle(title + " - " + name);
        lblCodeTitle->setText(title + " - " + name);
    } else {
        edCode->LoadBytes({}, "\r\n");
        edCode->setEnabled(false);
        setWindowTitle(title);
        lblCodeTitle->setText(title);
    }
    // Comes last because it checks the text at once, so the new text and target must already be in
    // place.
    bindIntel();
}

// Can be called repeatedly: the callback runs only if the text differs from the document's, so
// closing, hiding and losing the activation do not each produce a change.
void TFormSceneCode::Apply() {
    if (!OnApply || !HasTarget()) return;
    const QString text = Text();
    if (text != TargetCode()) OnApply(ElementId, text);
    edCode->setModified(false);
}

// Drops the editor's text without handing it over; UnbindAndApply is the variant that keeps it,
// and it must apply first because Apply needs the target.
void TFormSceneCode::Unbind() {
    Document = nullptr;
    ElementId = 0;
    OnApply = nullptr;
    edCode->LoadBytes({}, "\r\n");
    edCode->setEnabled(false);
    Diagnostics.clear();
    showMarks();
}

void TFormSceneCode::UnbindAndApply() {
    Apply();
    Unbind();
}

void TFormSceneCode::GoToLine(int line) {
    const int count = edCode->LineCount();
    if (line < 1 || edCode->length() == 0) return;
    // Lines come in counted from 1 and the editor's selection counts from 0. A line past the end
    // falls back to the last: 99 in a text of 12 lines selects index 11.
    line = std::min(line, count);
    const int length = static_cast<int>(edCode->LineBytes(line).size());
    edCode->setSelection(line - 1, 0, line - 1, length);
    edCode->ensureLineVisible(line - 1);
    if (isVisible() && edCode->isEnabled()) edCode->setFocus();
}

void TFormSceneCode::UpdateHelpLine() {
    const int y = edCode->CaretLine(), x = edCode->CaretColumn();
    const TSceneCodeDiagnostic* chosen = nullptr;
    // The first diagnostic on the caret's line is taken, an error replaces a warning, and among
    // the same kind one that spans the caret's column wins. With the caret in column 10 and
    // warnings at 1 to 3 and 8 to 12, the second is shown.
    for (const auto& d : Diagnostics) {
        if (y < d.Line || y > d.EndLine) continue;
        if (!chosen) chosen = &d;
        else if (d.IsError() && !chosen->IsError()) chosen = &d;
        else if (d.Kind == chosen->Kind && x >= d.Column && x <= d.EndColumn) chosen = &d;
    }
    QPalette p = lblCodeHelp->palette();
    if (!chosen) {
        p.setColor(QPalette::WindowText, HelpColour);
        lblCodeHelp->setText(currentHelp);
    } else {
        p.setColor(QPalette::WindowText, SceneColor(chosen->IsError() ? 0x727AE0 : 0x4AB0E8));
        lblCodeHelp->setText(QString("Line %1: %2").arg(chosen->Line).arg(chosen->Message));
    }
    lblCodeHelp->setPalette(p);
}

void TFormSceneCode::bindIntel() {
    CheckTimer.stop();
    Diagnostics.clear();
    showMarks();
    if (intel) intel->Bind(Document, ElementId != 0);
    // Forces a check even if the text is unchanged, since the same text may be judged differently
    // under another target.
    dirty = true;
    RefreshIfDirty();
}

void TFormSceneCode::RefreshIfDirty() {
    if (!dirty) return;
    // Cleared before the check, so a change made meanwhile is kept for the next one. A timer still
    // running after an early call finds the flag down and does nothing.
    dirty = false;
    Diagnostics = intel && HasTarget() ? intel->Check(Text()) : std::vector<TSceneCodeDiagnostic>{};
    showMarks();
    UpdateHelpLine();
}

void TFormSceneCode::showMarks() {
    std::vector<TCodeEdit::TByteRange> errors, warnings;
    // Sorts a copy: UpdateHelpLine depends on the order of Diagnostics itself when it picks the
    // first match.
    auto sorted = Diagnostics;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return std::tie(a.Line, a.Column, a.EndLine, a.EndColumn) < std::tie(b.Line, b.Column, b.EndLine, b.EndColumn);
    });
    for (const auto& d : sorted) {
        // Columns count from 1, and a lower one is lifted to 1 so that the index into the line's
        // bytes below cannot be negative.
        TCodeEdit::TByteRange r{d.Line, std::max(1, d.Column), d.EndLine, d.EndColumn};
        if (r.Line > 0 && r.Line == r.EndLine && r.Column + 1 >= r.EndColumn) {
            // A point widens over the identifier that starts there.
            const QByteArray text = edCode->LineBytes(r.Line);
            int end = r.Column;
            // In "x = speed + 1" a point at column 5 moves the end to 10, one past the "d". If no
            // identifier starts there, the mark is one column wide. The cast is needed because
            // isalnum is undefined for negative values, which bytes of UTF-8 text can give.
            while (end - 1 < text.size() && (std::isalnum(static_cast<unsigned char>(text[end - 1])) || text[end - 1] == '_'))
                ++end;
            r.EndColumn = std::max(end, r.Column + 1);
        }
        (d.IsError() ? errors : warnings).push_back(r);
    }
    edCode->SetIndicatorRanges(TCodeEdit::IndicatorError, errors);
    edCode->SetIndicatorRanges(TCodeEdit::IndicatorWarning, warnings);
}

void TFormSceneCode::closeEvent(QCloseEvent* event) {
    Apply();
    // Hiding leads to hideEvent, which ends the helper's turn; the binding stays, so the dialog
    // can be shown again with the same piece.
    hide();
    event->accept();
}

void TFormSceneCode::hideEvent(QHideEvent* event) {
    // The dirty flag is left as it is, so a check cancelled here still happens at the next
    // RefreshIfDirty.
    CheckTimer.stop();
    DeactivateAndApply();
    QDialog::hideEvent(event);
}

void TFormSceneCode::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Typing goes to the code at once, whatever was clicked last time.
    if (edCode->isEnabled()) edCode->setFocus();
}

bool TFormSceneCode::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isVisible()) {
        // A hint or the completion list taking the activation keeps the turn.
        const bool keep = (intel && intel->Active() && Busy) || completionOpen() || hintWindowActive();
        // When the turn is kept, the idle pass looks again once the activation has settled, as the
        // window that took it may be neither a hint nor the list.
        if (!keep) DeactivateAndApply();
        else if (intel && intel->Active()) IdleTimer.start();
    }
    if (event->type() == QEvent::WindowActivate && intel) intel->Activate();
    return QDialog::event(event);
}
