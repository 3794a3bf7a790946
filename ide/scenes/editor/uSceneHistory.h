// Undo and redo of the scene editor by whole snapshots: each room's two
// stacks of AsText snapshots, the merge rule for continuous edits, the
// snapshot a drag takes before it really changes anything, and the Game
// page's own pair of stacks. The window owns one TSceneHistory and one
// TSceneRoomHistory per tab; it repaints, the history only moves texts.
// A step moves between the stacks only once its snapshot has been applied,
// so a snapshot that cannot be loaded loses no state. The top of each stack
// may also be kept as a document, so that undo and redo swap it in instead
// of reading a large room back from its text.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

struct TSceneRoomHistory {
    QStringList UndoStack, RedoStack;  // the last entry is the top

    // The room a stack's top text was taken from; it stands for that top
    // only while the top is still that very text.
    struct TKeptTop {
        QString Text;
        std::unique_ptr<TSceneDocument> Document;
        bool Matches(const QStringList& stack) const;
        void Clear();
    };
    TKeptTop UndoTop, RedoTop;
};

// Replaces the document by a snapshot, keeping its zoom and, when the layers
// are the same, its active layer. Throws EIdeError for a bad snapshot and
// then leaves the document as it was.
void ApplySceneSnapshot(TSceneDocument& document, const QString& snapshot);

class TSceneHistory {
public:
    static constexpr int MaxSteps = 60;
    static constexpr std::int64_t MergePauseMs = 999;
    // Milliseconds of a steady clock; tests step their own.
    using TTick = std::function<std::int64_t()>;
    explicit TSceneHistory(TTick tick = {});

    void Push(TSceneRoomHistory& room, const QString& snapshot);
    // Pushes the document's snapshot and keeps a copy of the document with it.
    void PushDocument(TSceneRoomHistory& room, const TSceneDocument& document);
    // One step for a series of changes with the same key (action, primary
    // element id, active layer) without a pause over 999 ms. True when it
    // pushed.
    bool PushMerged(TSceneRoomHistory& room, const TSceneDocument& document, const QString& action,
                    std::int32_t primaryId);
    static QString MergeKey(const QString& action, std::int32_t primaryId, std::int32_t layer);
    void ForgetMerge() { LastMergeKey.clear(); }

    // A drag that may start takes its snapshot; the first real change pushes it.
    void BeginPending(const TSceneDocument& document);
    bool CommitPending(TSceneRoomHistory& room);
    bool PendingSet() const { return Pending; }
    // Forgets the pending snapshot and the merge series (another tab).
    void ForgetPending();

    // While a drag runs Undo and Redo do nothing, whichever way they come.
    bool DragRunning = false;
    // Ends the drag; when it changed the room and its step was pushed, the
    // step is removed and applied (the redo stack untouched). True when the
    // document was put back.
    bool CancelDrag(TSceneRoomHistory& room, TSceneDocument& document, bool dragChangedRoom);

    // True when a step was made; the document is then modified.
    bool Undo(TSceneRoomHistory& room, TSceneDocument& document);
    bool Redo(TSceneRoomHistory& room, TSceneDocument& document);

    // The Game page's stacks.
    QStringList GameUndo, GameRedo;
    void BeginGameChange(const TSceneGame& game);
    // An edit made elsewhere, with the text from before it.
    void PushGame(const QString& before);
    // One step (redo or undo) while the settings are writable; the settings
    // are then modified.
    bool GameUndoRedo(TSceneGame& game, bool redo);
    void ClearGame();

    QString LastMergeKey;
    std::int64_t LastMergeTime = 0;

private:
    bool step(QStringList& from, TSceneRoomHistory::TKeptTop& fromTop, QStringList& to,
              TSceneRoomHistory::TKeptTop& toTop, TSceneDocument& document);
    static std::unique_ptr<TSceneDocument> restoreTop(QStringList& from, TSceneRoomHistory::TKeptTop& top,
                                                      TSceneDocument& document);
    static void trim(QStringList& stack);
    TTick tick;
    QString PendingSnapshot;
    std::unique_ptr<TSceneDocument> PendingDocument;
    bool Pending = false;
};
