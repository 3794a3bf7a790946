/*
 * Records a room's text before an edit and swaps the top of one stack with the live document on
 * undo or redo. Push starts a new branch of history by dropping the redo steps, both kept
 * documents and the merge key, so its callers set a kept document or a key only afterwards. A drag
 * runs through BeginPending, then CommitPending at its first change, and CancelDrag if it is given
 * up. The Game page's stacks work apart from all this, on text alone.
 */
#include "scenes/editor/uSceneHistory.h"

#include <QElapsedTimer>

namespace {
// What a restored room keeps of the one it replaces: the zoom and, when the
// layers are the same, the active layer.
struct TKeptView {
    double Zoom;
    std::int32_t Layer;
    std::size_t LayerCount;
    QString LayerName;

    // LayerName's initialiser reads Layer and LayerCount, and members are initialised in
    // declaration order, so those two must stay declared before it. An active layer out of range
    // gives an empty name.
    explicit TKeptView(const TSceneDocument& d)
        : Zoom(d.editorZoom), Layer(d.editorLayer), LayerCount(d.layers.size()),
          LayerName(Layer >= 0 && static_cast<std::size_t>(Layer) < LayerCount ? d.layers[Layer]->name : QString()) {}

    void ApplyTo(TSceneDocument& d) const {
        d.editorZoom = Zoom;
        // Equal count and an equal name at the index stand for "the same layers": with B active at
        // 1 of A, B, C, the snapshot needs three layers and a B at 1. Otherwise the snapshot's own
        // active layer stays.
        if (d.layers.size() == LayerCount && Layer >= 0 && static_cast<std::size_t>(Layer) < LayerCount &&
            d.layers[Layer]->name == LayerName)
            d.editorLayer = Layer;
    }
};
}  // namespace

void ApplySceneSnapshot(TSceneDocument& document, const QString& snapshot) {
    // Read before the load, which overwrites the zoom and active layer.
    const TKeptView view(document);
    document.LoadFromText(snapshot);
    view.ApplyTo(document);
}

// Compares buffers, not characters, so the check costs the same for a large room. An empty text
// never matches, since empty strings may share one static buffer.
bool TSceneRoomHistory::TKeptTop::Matches(const QStringList& stack) const {
    // The kept text shares its buffer with the entry, so any change to the
    // entry detaches it and the pointers differ.
    return Document && !stack.isEmpty() && !Text.isEmpty() && stack.last().constData() == Text.constData() &&
           stack.last().size() == Text.size();
}

void TSceneRoomHistory::TKeptTop::Clear() {
    Text.clear();
    Document.reset();
}

TSceneHistory::TSceneHistory(TTick t) : tick(std::move(t)) {
    // Without a clock from the caller, time counts from construction. The timer is shared, so
    // copies of the function read the same one.
    if (!tick) {
        auto clock = std::make_shared<QElapsedTimer>();
        clock->start();
        tick = [clock] { return clock->elapsed(); };
    }
}

// Drops the oldest steps from the front, so the top and its kept document are untouched. Undo and
// redo need no trim, as they take one entry away for each they add.
void TSceneHistory::trim(QStringList& stack) {
    while (stack.size() > MaxSteps) stack.removeFirst();
}

void TSceneHistory::Push(TSceneRoomHistory& room, const QString& snapshot) {
    room.UndoStack << snapshot;
    trim(room.UndoStack);
    room.RedoStack.clear();
    room.UndoTop.Clear();
    room.RedoTop.Clear();
    LastMergeKey.clear();
}

void TSceneHistory::PushDocument(TSceneRoomHistory& room, const TSceneDocument& document) {
    const QString text = document.AsText();
    Push(room, text);
    // The same QString as the pushed entry, not a second AsText: Matches needs both to share one
    // buffer.
    room.UndoTop.Text = text;
    room.UndoTop.Document = std::make_unique<TSceneDocument>();
    room.UndoTop.Document->AssignFrom(document);
}

QString TSceneHistory::MergeKey(const QString& action, std::int32_t primaryId, std::int32_t layer) {
    return QString("%1#%2#%3").arg(action).arg(primaryId).arg(layer);
}

bool TSceneHistory::PushMerged(TSceneRoomHistory& room, const TSceneDocument& document, const QString& action,
                               std::int32_t primaryId) {
    const QString key = MergeKey(action, primaryId, document.editorLayer);
    const std::int64_t now = tick();
    // Call before the edit, since the document's present state is what gets pushed. The pause is
    // measured from the last change, not the first: equal keys at 0, 900 and 1800 ms make one
    // step, while a gap of 1000 ms starts another.
    const bool push = key != LastMergeKey || now - LastMergeTime > MergePauseMs || room.UndoStack.isEmpty();
    if (push) {
        PushDocument(room, document);
        LastMergeKey = key;
    }
    LastMergeTime = now;
    return push;
}

void TSceneHistory::BeginPending(const TSceneDocument& document) {
    PendingSnapshot = document.AsText();
    if (!PendingDocument) PendingDocument = std::make_unique<TSceneDocument>();
    PendingDocument->AssignFrom(document);
    Pending = true;
}

bool TSceneHistory::CommitPending(TSceneRoomHistory& room) {
    if (!Pending) return false;
    // Cleared at once, so later changes of the same drag return false above and the drag stays one
    // step.
    Pending = false;
    Push(room, PendingSnapshot);
    room.UndoTop.Text = PendingSnapshot;
    room.UndoTop.Document = std::move(PendingDocument);
    PendingSnapshot.clear();
    return true;
}

void TSceneHistory::ForgetPending() {
    Pending = false;
    PendingSnapshot.clear();
    PendingDocument.reset();
    // The key does not name a room, so a series left open could merge into another room's first
    // edit.
    LastMergeKey.clear();
}

bool TSceneHistory::CancelDrag(TSceneRoomHistory& room, TSceneDocument& document, bool dragChangedRoom) {
    // Worked out before Pending is reset. While Pending is still set, the drag has pushed nothing
    // and the top belongs to an earlier edit, which must stay.
    const bool takeBack = dragChangedRoom && !Pending && !room.UndoStack.isEmpty();
    DragRunning = false;
    Pending = false;
    PendingSnapshot.clear();
    PendingDocument.reset();
    if (!takeBack) return false;
    restoreTop(room.UndoStack, room.UndoTop, document);
    document.Modified = true;
    return true;
}

// Needs a non-empty stack. Returns the room as it was before the step, for the caller to keep with
// the opposite stack.
std::unique_ptr<TSceneDocument> TSceneHistory::restoreTop(QStringList& from, TSceneRoomHistory::TKeptTop& top,
                                                          TSceneDocument& document) {
    auto previous = std::make_unique<TSceneDocument>();
    if (top.Matches(from)) {
        const TKeptView view(document);
        previous->TakeFrom(document);
        document.TakeFrom(*top.Document);
        // The room's identity is the tab's, whatever it was when kept.
        document.FileName = previous->FileName;
        document.RelativePath = previous->RelativePath;
        document.NodeId = previous->NodeId;
        view.ApplyTo(document);
    } else {
        // A copy, not a move: the load may throw, and the document must then still be whole. The
        // entry and kept top are removed only after it succeeds.
        previous->AssignFrom(document);
        ApplySceneSnapshot(document, from.last());
    }
    top.Clear();
    from.removeLast();
    return previous;
}

bool TSceneHistory::step(QStringList& from, TSceneRoomHistory::TKeptTop& fromTop, QStringList& to,
                         TSceneRoomHistory::TKeptTop& toTop, TSceneDocument& document) {
    if (DragRunning || from.isEmpty()) return false;
    LastMergeKey.clear();
    // Taken before the restore replaces the room. With undo A, B and live C, an undo leaves undo
    // A, live B and redo C. C keeps its document, so redo can swap it in, while a further undo
    // reads A from text.
    const QString current = document.AsText();
    std::unique_ptr<TSceneDocument> previous = restoreTop(from, fromTop, document);
    to << current;
    toTop.Text = current;
    toTop.Document = std::move(previous);
    document.Modified = true;
    return true;
}

bool TSceneHistory::Undo(TSceneRoomHistory& room, TSceneDocument& document) {
    return step(room.UndoStack, room.UndoTop, room.RedoStack, room.RedoTop, document);
}

bool TSceneHistory::Redo(TSceneRoomHistory& room, TSceneDocument& document) {
    return step(room.RedoStack, room.RedoTop, room.UndoStack, room.UndoTop, document);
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
    // Must be read before LoadFromText replaces the settings, or the opposite stack would get the
    // restored text.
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
