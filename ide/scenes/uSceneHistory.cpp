/*
 * Undo and redo work on whole-document texts: a step stores the text from before a change, and
 * going back loads that text again. Room steps live in the TSceneRoomHistory passed in, while game
 * settings have their own two stacks here. Quick repeats of one action merge into a single step
 * through a key and a time. A drag can hold its snapshot back as pending until it really changes
 * something. Snapshots must be taken before the document is touched.
 */
#include "scenes/uSceneHistory.h"

#include <QElapsedTimer>

void ApplySceneSnapshot(TSceneDocument& document, const QString& snapshot) {
    const double zoom = document.editorZoom;
    const std::int32_t layer = document.editorLayer;
    const std::size_t layerCount = document.layers.size();
    // Copied before the load, because LoadFromText may replace the layer objects.
    const QString layerName =
        layer >= 0 && static_cast<std::size_t>(layer) < layerCount ? document.layers[layer]->name : QString();
    document.LoadFromText(snapshot);
    document.editorZoom = zoom;
    // The active layer is kept only if the layer count is unchanged and the same index has the
    // same name. With layer 2 of 3 active, a snapshot of 4 layers keeps the choice the load made.
    if (document.layers.size() == layerCount && layer >= 0 && static_cast<std::size_t>(layer) < layerCount &&
        document.layers[layer]->name == layerName)
        document.editorLayer = layer;
}

TSceneHistory::TSceneHistory(TTick t) : tick(std::move(t)) {
    if (!tick) {
        // The lambda shares ownership of the timer, so the clock lives as long as tick does.
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        tick = [clock] { return clock->elapsed(); };
    }
}

void TSceneHistory::trim(QStringList& stack) {
    while (stack.size() > MaxSteps) stack.removeFirst();
}

// A new step makes the redo texts meaningless, so they go. The merge key is cleared too, so a
// later merged action starts its own step.
void TSceneHistory::Push(TSceneRoomHistory& room, const QString& snapshot) {
    room.UndoStack << snapshot;
    trim(room.UndoStack);
    room.RedoStack.clear();
    LastMergeKey.clear();
}

QString TSceneHistory::MergeKey(const QString& action, std::int32_t primaryId, std::int32_t layer) {
    return QString("%1#%2#%3").arg(action).arg(primaryId).arg(layer);
}

bool TSceneHistory::PushMerged(TSceneRoomHistory& room, const TSceneDocument& document, const QString& action,
                               std::int32_t primaryId) {
    const QString key = MergeKey(action, primaryId, document.editorLayer);
    const std::int64_t now = tick();
    // The pause is counted from the last change, not from the start of the step, because
    // LastMergeTime moves on even when nothing is pushed. A long steady spin thus stays one step.
    // An empty undo stack forces a push, since there is no step to merge into.
    const bool push = key != LastMergeKey || now - LastMergeTime > MergePauseMs || room.UndoStack.isEmpty();
    if (push) {
        Push(room, document.AsText());
        // Set after Push, which clears the key.
        LastMergeKey = key;
    }
    LastMergeTime = now;
    return push;
}

void TSceneHistory::BeginPending(const TSceneDocument& document) {
    PendingSnapshot = document.AsText();
    Pending = true;
}

// Turns the held snapshot into a real step, once: a second call finds Pending false and does
// nothing.
bool TSceneHistory::CommitPending(TSceneRoomHistory& room) {
    if (!Pending) return false;
    Pending = false;
    Push(room, PendingSnapshot);
    PendingSnapshot.clear();
    return true;
}

void TSceneHistory::ForgetPending() {
    Pending = false;
    PendingSnapshot.clear();
    LastMergeKey.clear();
}

bool TSceneHistory::CancelDrag(TSceneRoomHistory& room, TSceneDocument& document, bool dragChangedRoom) {
    // While Pending is still set no step was pushed for this drag, so the top of the undo stack
    // belongs to an earlier edit and must not be taken back.
    const bool takeBack = dragChangedRoom && !Pending && !room.UndoStack.isEmpty();
    DragRunning = false;
    Pending = false;
    PendingSnapshot.clear();
    if (!takeBack) return false;
    ApplySceneSnapshot(document, room.UndoStack.last());
    // The step is dropped without going to the redo stack, so a cancelled drag cannot be redone.
    room.UndoStack.removeLast();
    document.Modified = true;
    return true;
}

bool TSceneHistory::step(QStringList& from, QStringList& to, TSceneDocument& document) {
    if (DragRunning || from.isEmpty()) return false;
    LastMergeKey.clear();
    // The current state is saved before the snapshot replaces it; it becomes the step on the
    // opposite stack.
    const QString current = document.AsText();
    ApplySceneSnapshot(document, from.last());
    from.removeLast();
    to << current;
    document.Modified = true;
    return true;
}

bool TSceneHistory::Undo(TSceneRoomHistory& room, TSceneDocument& document) {
    return step(room.UndoStack, room.RedoStack, document);
}

bool TSceneHistory::Redo(TSceneRoomHistory& room, TSceneDocument& document) {
    return step(room.RedoStack, room.UndoStack, document);
}

void TSceneHistory::BeginGameChange(const TSceneGame& game) { PushGame(game.AsText()); }

void TSceneHistory::PushGame(const QString& before) {
    GameUndo << before;
    trim(GameUndo);
    GameRedo.clear();
}

bool TSceneHistory::GameUndoRedo(TSceneGame& game, bool redo) {
    QStringList& from = redo ? GameRedo : GameUndo;
    QStringList& to = redo ? GameUndo : GameRedo;
    if (from.isEmpty() || game.ReadOnly) return false;
    const QString current = game.AsText();
    game.LoadFromText(from.last());
    from.removeLast();
    to << current;
    game.Modified = true;
    return true;
}

void TSceneHistory::ClearGame() {
    GameUndo.clear();
    GameRedo.clear();
}
