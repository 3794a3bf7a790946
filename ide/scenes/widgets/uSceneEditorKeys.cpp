// The editor's key map: it sees each key aimed at the window or its children
// before the focused control, and the dock's close button.
#include "scenes/widgets/uSceneEditor.h"

#include "shell/uIdeSubsystem.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

namespace {
// Routes keys for the editor window. eventFilter picks out the key events aimed at this window and
// hands presses and releases to HandleKey, which decides by the kind of focus: 2 for text fields,
// combo boxes and tables, which keep nearly all keys, 1 for trees, which keep their navigation
// keys, and 0 for the rest. keyTarget carries the aimed widget between the two for the length of
// one call. The Ctrl keys are claimed at ShortcutOverride and then carried out at the key press
// that follows.
void runCommand(const char* id) {
    if (const TCommand* c = FindCommand(id)) c->Run();
}

// These keys move the current row of a tree. HandleKey leaves them unhandled there, so the arrows
// do not reach CanvasKey while a tree has the focus.
bool isTreeKey(int key) {
    switch (key) {
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

// The Ctrl keys the map takes; a shortcut elsewhere must not take them first.
bool isOwnCtrlKey(int key, int focusKind) {
    if (key == Qt::Key_S || key == Qt::Key_G) return true;
    // In a text control only save and generate are taken; Ctrl+C or Ctrl+Z there has to work on
    // the text, not on the room.
    if (focusKind == 2) return false;
    switch (key) {
    case Qt::Key_0: case Qt::Key_A: case Qt::Key_C: case Qt::Key_X: case Qt::Key_V:
    case Qt::Key_D: case Qt::Key_Y: case Qt::Key_Z:
        return true;
    default:
        return false;
    }
}
}  // namespace

int TFormSceneEditor::FocusKind(const QWidget* widget) {
    // Focus often sits on an inner child, so the parents are tried too: the viewport of a table is
    // no table itself, but its parent is, which gives 2. The nearest match wins, so a line edit
    // opened inside a tree gives 2 and not 1.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
            qobject_cast<const QComboBox*>(w) || qobject_cast<const QTableView*>(w))
            return 2;
        if (qobject_cast<const QTreeView*>(w)) return 1;
        if (w->isWindow()) break;
    }
    return 0;
}

bool TFormSceneEditor::HandleKey(int key, Qt::KeyboardModifiers modifiers, bool release, bool autoRepeat) {
    if (release) {
        if (key != Qt::Key_Space || autoRepeat) return false;
        SpaceHeld = false;
        return true;
    }
    // keyTarget is set only while eventFilter makes its call; otherwise the application's focus
    // widget decides.
    const int focus = FocusKind(keyTarget ? keyTarget : QApplication::focusWidget());
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (focus == 2) {
        if (!ctrl || (key != Qt::Key_S && key != Qt::Key_G)) return false;
        if (key == Qt::Key_G) btGenerateClick();
        else SaveCurrentScene();
        return true;
    }
    if (key == Qt::Key_Space) {
        if (!autoRepeat && !SpaceHeld) SpaceHeld = true;
        // Repeats count as handled too, so that holding Space does not also press a focused
        // button.
        return true;
    }
    if (ctrl) {
        if (!isOwnCtrlKey(key, focus)) return false;
        switch (key) {
        case Qt::Key_0: ZoomTo(1.0); return true;
        case Qt::Key_G: btGenerateClick(); return true;
        case Qt::Key_S: SaveCurrentScene(); return true;
        case Qt::Key_Y: runCommand("scenes.redo"); return true;
        case Qt::Key_Z: runCommand("scenes.undo"); return true;
        // What is left here is A, C, X, V and D. They count as handled even when CanvasKey
        // declines, matching the claim already made at ShortcutOverride.
        default: return CanvasKey(key, modifiers) || true;
        }
    }
    if (focus == 1 && isTreeKey(key)) return false;
    if (CanvasKey(key, modifiers)) return true;
    switch (key) {
    case Qt::Key_Escape:
        // Escape during a drag only cancels the drag; the selection changes only when no drag is
        // running.
        if (dragState != sdNone) CancelDrag();
        else if (CurrentTab) {
            CurrentTab->Selection.SelectOnly(0);
            SelectionChanged();
        }
        return true;
    case Qt::Key_F:
        ZoomFit();
        return true;
    case Qt::Key_F2:
        FocusNameBox();
        return true;
    default:
        return false;
    }
}

bool TFormSceneEditor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The dock's close button bypasses this window's close event: ask here.
    if (type == QEvent::Close && watched != this) {
        auto* holder = qobject_cast<QDockWidget*>(watched);
        if (holder && holder->isAncestorOf(this) && !dockClosing()) {
            event->ignore();
            return true;
        }
        return false;
    }
    // No key state to read on X: any Space release and leaving the window end the pan.
    if (type == QEvent::WindowDeactivate && watched == window()) SpaceHeld = false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Stands before the target test below, so a release aimed at another window or a dialog ends
    // the pan as well.
    if (type == QEvent::KeyRelease && key->key() == Qt::Key_Space && !key->isAutoRepeat()) SpaceHeld = false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Only what is aimed at this window; its dialogs keep their keys.
    if (!target || (target != this && !isAncestorOf(target))) return false;
    if (type == QEvent::ShortcutOverride) {
        if ((key->modifiers() & Qt::ControlModifier) && isOwnCtrlKey(key->key(), FocusKind(target))) {
            // Accepting this event makes Qt deliver the key as an ordinary press instead of firing
            // a matching shortcut.
            event->accept();
            return true;
        }
        return false;
    }
    keyTarget = target;
    const bool handled = HandleKey(key->key(), key->modifiers(), type == QEvent::KeyRelease, key->isAutoRepeat());
    // Cleared at once, so that a later direct call of HandleKey does not judge the focus by an old
    // widget.
    keyTarget = nullptr;
    if (handled) {
        event->accept();
        return true;
    }
    return false;
}
