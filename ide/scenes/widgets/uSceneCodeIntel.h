// What the code editor knows, lent to a code piece of a room: the piece is
// checked as the body of a function in a hidden program that imports the
// project, and its errors come back in the piece's own lines. The piece's
// node has a path under no project folder, so nothing ever writes or reads
// a file for it.
#pragma once

#include "editor/widgets/uCodeEditor.h"
#include "scenes/check/uSceneCodeCheck.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TCodeCompletionManager;
class TCodeIntelligence;
class TCodeEdit;
class TKIVOCompletionView;
class TProjectNode;
class TSceneDocument;

class TSceneCodeIntel {
public:
    // Completion is attached to the editor; the piece's implicit variables
    // (spr, props, room) are known to it while the dialog is active.
    TSceneCodeIntel(QWidget* dialog, TCodeEdit* editor);
    ~TSceneCodeIntel();
    TSceneCodeIntel(const TSceneCodeIntel&) = delete;
    TSceneCodeIntel& operator=(const TSceneCodeIntel&) = delete;

    void Bind(const TSceneDocument* document, bool objectCode);
    void Activate();
    void Deactivate();
    bool Active() const { return active; }
    std::vector<TSceneCodeDiagnostic> Check(const QString& text);
    // Parses the piece and enters its implicit variables (completion's analysis).
    void Refresh(const QString& text);
    TKIVOCompletionView* CompletionView() const;
    // The code editor's view of the piece while it is active: a tab without a
    // sheet, so the editor's commands, hints and navigation see it and its
    // saves and disk checks pass it by.
    TCodeEditorTabData* LentTab() { return &lent; }
    // Hints for the piece: the call under the caret, the expression under the
    // mouse; both hide when the dialog goes.
    void UpdateSignatureHint();
    void ShowHover(int line, int column);
    void HideHints();
    // Ctrl+click: a definition in the piece moves the caret there, one in a
    // file of the project opens it in the code editor. False when none.
    bool GoToDefinition(int line, int column);
    bool HasDefinition(int line, int column);
    TCodeIntelligence& Hints() { return *hints; }

    // Run when another piece's activation took this one's place.
    std::function<void()> Deactivated;
    std::unique_ptr<TProjectNode> CodeNode, CheckNode;
    bool IsObjectCode = false;
    QString RoomTypeName, LevelTypeName, RoomFile;

private:
    void removeTraces();
    void returnTab();
    bool findDefinition(int line, int column, int& defLine, int& defColumn, std::int32_t& defNode);
    void prepareCompletion();
    QWidget* dialog;
    TCodeEdit* editor;
    std::unique_ptr<TCodeCompletionManager> completion;
    QPointer<TKIVOCompletionView> view;  // a child of the editor
    bool active = false;
    QString roomFilePath;
    TCodeEditorTabData lent;
    std::unique_ptr<TCodeIntelligence> hints;
};
