// The IDE's one code editor window: a tab per open file of the project, each
// with its editor, minimap and record, the toolbar, the status bar, saving,
// the once-a-second look at the disk, keys, zoom and the navigation history.
// Other windows reach it through FormSourceCode, null while it is closed.
#pragma once

#include "editor/KIVOBeautifierAST.h"
#include "editor/uEditorFile.h"
#include "editor/uNavigationHistory.h"
#include "editor/uTextDiff.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QListWidget;
class QLabel;
class QStatusBar;
class QTabWidget;
class QToolButton;
class QLineEdit;
class QKeyEvent;
class TCodeEdit;
class TCodeCompletionManager;
class TKIVOCompletionView;
class TCodeMinimap;
class TSynKIVOColor;
class TProjectNode;

struct TCodeEditorTabData {
    TProjectNode* ProjectNode = nullptr;   // not owned; its tab closes before the node goes
    std::int32_t NodeId = -1;
    QString FileName;
    TCodeEdit* Editor = nullptr;           // owned by the tab's sheet
    TCodeMinimap* Minimap = nullptr;
    TSynKIVOColor* Highlighter = nullptr;
    QByteArray Bom;                        // written back before the editor's bytes
    std::int64_t FileSize = 0;
    bool Saved = false;
    bool ASTDirty = false;
    bool IsCode = false;
    std::int32_t DebugLine = -1;
    TFileStamp DiskStamp;
    bool DiskConflict = false;
    std::int32_t GitBaseState = 0;
    std::int32_t GitBaseGeneration = -1;
    QStringList GitBaseLines;                  // the file at HEAD while GitBaseState is 2
    std::vector<TConflictBlock> ConflictBlocks;
    std::vector<std::int32_t> ConflictKinds;   // one per line while blocks exist
    // Code tabs: completion, and its popup (owned by the editor).
    std::unique_ptr<TCodeCompletionManager> Completion;
    QPointer<TKIVOCompletionView> CompletionView;
    TCodeEditorTabData();
    ~TCodeEditorTabData();
};

// Completion, hints, hover and go-to-definition (uCodeIntelligence.h). The
// stand-in finds nothing and shows nothing.
class ICodeIntelligence {
public:
    virtual ~ICodeIntelligence() = default;
    // A definition of what lies at the 1-based line and byte column.
    virtual bool FindDefinition(TCodeEdit* editor, int line, int column, TProjectNode* node, int& defLine,
                                int& defColumn, std::int32_t& defNodeId) {
        (void)editor, (void)line, (void)column, (void)node, (void)defLine, (void)defColumn, (void)defNodeId;
        return false;
    }
    virtual void UpdateSignatureHint(TCodeEdit* editor) { (void)editor; }
    virtual void ShowHover(TCodeEdit* editor, int line, int column, TProjectNode* node) {
        (void)editor, (void)line, (void)column, (void)node;
    }
    virtual void HideHints() {}
    // The dotted expression around a place, continued across further dots.
    virtual QString FullExpressionAt(TCodeEdit* editor, int line, int column) {
        (void)editor, (void)line, (void)column;
        return {};
    }
};

class TFormSourceCode : public QWidget {
    Q_OBJECT
public:
    explicit TFormSourceCode(QWidget* parent = nullptr);
    ~TFormSourceCode() override;

    // Lookups.
    TCodeEditorTabData* GetActiveTab() const;
    TCodeEditorTabData* GetActivePageTab() const;
    // The exact path first; a path differing only in ASCII case when no tab has the exact one.
    TCodeEditorTabData* FindTabByFileName(const QString& path) const;
    bool IsFileOpenInTab(TProjectNode* node) const;
    bool NodeHasUnsavedChanges(TProjectNode* node) const;
    TCodeEditorTabData* TabOfEditor(const QWidget* editor) const;
    void SetExternalTab(TCodeEditorTabData* tab);
    QWidget* SheetOfTab(const TCodeEditorTabData* tab) const;
    QString CaptionOf(const TCodeEditorTabData* tab) const;
    bool TabIsMarked(const TCodeEditorTabData* tab) const;
    int TabCount() const;

    // Opening, switching, closing.
    void OpenNode(TProjectNode* node);
    void OpenNodeById(std::int32_t id);
    void ShowTab(TProjectNode* node);
    void CloseTabOfNode(std::int32_t id);
    void CloseAllTabs();
    void UpdateRenamedNode(TProjectNode* node);
    void NewCodeFile(const QString& fileName);
    void AddFileTab(const QString& path, bool load);
    TProjectNode* FindCodeFolder() const;
    void BCBNewClick();
    void BCBOpenClick();
    void BCBCloseClick();
    // Moves the tab at from as a drop on the tab at target would (right half:
    // after it); a target of -1 (beside every tab) does nothing.
    void MoveTab(int from, int target, bool rightHalf);
    void ActivateSheet(QWidget* sheet);

    // Saving and the disk.
    void MarkTabModified(TCodeEdit* editor);
    void BCBSaveClick();
    // The save of Ctrl+S: the tab the key came from.
    bool SaveEditorTab(TCodeEdit* editor);
    bool SaveTab(TCodeEditorTabData* tab);
    bool SaveAllTabs();
    void SaveModifiedTabs(QString& names);
    bool ConfirmSaveModified();
    void CheckFilesChangedOnDisk();
    void ReloadTabText(QWidget* sheet, TCodeEditorTabData* tab, const TEditorFileText& text);
    // keepUnsaved: a tab with unsaved changes keeps them (the disk conflict
    // is set instead), as a reload nobody asked about must.
    bool ReloadFileIfOpen(const QString& path, bool keepUnsaved = true);
    QString GetDiskConflictFileNames() const;

    // Keys, caret, zoom and navigation.
    bool EditorKeyDown(TCodeEdit* editor, QKeyEvent* event);
    void EditorKeyUp(TCodeEdit* editor, QKeyEvent* event);
    void EditorMouseWheel(TCodeEdit* editor, int step);
    void EditorStatusChange(TCodeEdit* editor);
    void EditorMouseMove(TCodeEdit* editor, QPoint point, Qt::KeyboardModifiers modifiers);
    bool EditorMouseDown(TCodeEdit* editor, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void EditorMouseLeave(TCodeEdit* editor);
    void HoverTimerTimer();
    void CaretMoved();
    void ToggleMinimap();
    void GoToLineAndColumn(int line, int column);
    void GoToLine(int line);
    void PushNavigation();
    void btPrevClick();
    void btNextClick();
    void GoToNavEntry(const TNavEntry& entry);
    const TNavigationHistory& NavigationHistory() const { return history; }

    // What the diagnostics, breakpoints, find bar, symbol box and source
    // control bring later; nothing yet.
    // The active code tab re-parsed when stale, the project's semantic check
    // run (a clean tab too: a file it imports may have changed) and its
    // diagnostics drawn: errors as red squiggles, warnings orange, at the
    // language model's byte positions.
    void RefreshCodeAnalysis();
    void RefreshCodeAnalysis(TCodeEditorTabData* tab);
    // The project's semantic check from the active tab's file; without an
    // active tab only the red "No file has been selected" line.
    void RunSemanticCheck();
    void RunSemanticCheck(TCodeEditorTabData* tab);
    // The same for a tab about to show: a large file that needs its parse is
    // analysed after its first paint.
    void RefreshShownCodeAnalysis(TCodeEditorTabData* tab);
    bool ReparseTab(TCodeEditorTabData* tab);
    void UpdateDiagnosticMarks(TCodeEditorTabData* tab);
    // The pause after typing before the analysis, by the file's length.
    static int AnalysisInterval(int lineCount);
    void ASTUpdateTimerTimer();
    QTimer ASTUpdateTimer;
    // Run just before each parse (tests make it raise).
    std::function<void()> BeforeParse;
    // The symbol box: the active code file's classes, methods and functions.
    // Items keep their own place and kind, copied when the list is built, so
    // a re-parse that frees the tree never leaves the drop-down pointing at it.
    struct TSymbolItem {
        QString Caption;
        char Tag = 0;   // 'C' class, 'M' method, 'F' function
        int Line = 0, Column = 0;
    };
    void BuildSymbolList();
    void FilterSymbols();
    void PlaceSymbolList();
    void JumpToSelectedSymbol();
    const std::vector<TSymbolItem>& SymbolItems() const { return symbolItems; }
    const std::vector<TSymbolItem>& ShownSymbols() const { return shownSymbols; }
    QListWidget* lbSymbolResults = nullptr;

    // Breakpoints through the debug session, keyed by the tab's file name.
    void ToggleBreakpoint();   // the active tab's caret line
    void ToggleBreakpoint(TCodeEditorTabData* tab, int line);
    void EditorGutterClick(TCodeEdit* editor, int margin, int line);
    // The active code tab's marks and its minimap's list, from the debugger.
    void RefreshBreakpointMarks();
    void RefreshBreakpointMarks(TCodeEditorTabData* tab);
    // The debugger's stop line: opens the node's file when no tab has it.
    void ShowDebugLine(TProjectNode* node, std::int32_t line);
    void ClearDebugLines();
    // "Add Watch": the selection, else the identifier at the caret.
    void AddWatchClick();
    QString WatchExpressionAtCaret(TCodeEdit* editor) const;

    // The find and replace bar over the active editor's top-right corner.
    void BCBFindClick();
    void PlaceSearchPanel();
    void edtSearchTextChange();
    void TCBbtNextClick();
    void TCBbtPrevClick();
    void btReplaceNextClick();
    void btReplaceAllClick();
    void btViewReplaceClick();
    void TCBbtCloseClick();
    void TCBClearTextClick();
    void UpdateMatchCount();
    // Counted through the target search: the selection and the view stay.
    int CountMatches(const QString& text) const;
    int CurrentMatchIndex(const QString& text) const;
    QFrame* pnSearchPanel = nullptr;
    QWidget *pnResizeGrip = nullptr, *pnlReplaceControls = nullptr;
    QToolButton *TCBbtPrev = nullptr, *TCBbtNext = nullptr, *TCBbtClose = nullptr, *TCBbtMatchCase = nullptr,
                *TCBbtWholeWord = nullptr, *TCBClearText = nullptr, *btViewReplace = nullptr, *btReplaceNext = nullptr,
                *btReplaceAll = nullptr;
    QLineEdit *edtSearchText = nullptr, *edtReplaceText = nullptr;
    QLabel* lblMatchCount = nullptr;

    // The git baseline: the file at HEAD, diffed against the editor's text
    // into the git change part. Base states: 0 not asked, 1 loading, 2 loaded, 3 none.
    void CheckGitHead();
    void UpdateGitBaseline(TCodeEditorTabData* tab);
    void GitBaseLoaded(const QString& path, std::int32_t generation, bool ok, const QByteArray& text);
    void ScheduleGitDiff(TCodeEdit* editor);
    // Source control ran git: look at HEAD again and re-diff the active tab.
    void RefreshGitState();
    std::int32_t GitGeneration() const { return gitGeneration; }
    QString GitRoot() const { return gitRoot; }
    int LoadersStarted() const { return loadersStarted; }
    QTimer GitDiffTimer;

    // Merge-conflict blocks: coloured lines, resolved from the context menu.
    void RefreshConflictMarks(TCodeEditorTabData* tab);
    bool ResolveConflict(int line, int choice);
    // The editor's context menu opens at a point of the editor (inClient:
    // over its text); the conflict items show when it is inside a block.
    void PopupMenu1Popup(TCodeEdit* editor, QPoint point, bool inClient);
    QMenu* PopupMenu1 = nullptr;
    // The toolbar's File and Edit buttons with their menus; one open at a time.
    void ShowButtonMenu(QToolButton* button);
    QToolButton *BCButtonMenuFile = nullptr, *BCButtonMenuEdit = nullptr;
    QMenu *pmFile = nullptr, *pmEdit = nullptr;
    QAction *miCut = nullptr, *miCopy = nullptr, *miPaste = nullptr, *miSelectAll = nullptr, *miAddWatch = nullptr,
            *SeparatorConflict = nullptr, *miConflictMine = nullptr, *miConflictTheirs = nullptr,
            *miConflictBoth = nullptr;
    int ConflictLine() const { return conflictLine; }

    // Project resources dropped from the explorer: code (kinds 1-5) only.
    bool EditorDragOver(std::int32_t nodeId) const;
    void EditorDragDrop(TCodeEdit* editor, QPoint point, std::int32_t nodeId);
    // The drop menus' insertions at the remembered place.
    enum TDropChoice { dcBitmap, dcImagePath, dcTiles, dcCells, dcMusicLoad, dcMusicLoadPlay, dcMusicPath };
    void InsertDroppedReference(TDropChoice choice);
    QMenu *pmDragDropImage = nullptr, *pmDragDropTilemap = nullptr, *pmDragDropMusic = nullptr;

    // The Beautifier over the editor's selected lines, or all of them, as one
    // undo step; false (nothing changed) on a syntax error.
    bool FormatEditor(TCodeEdit* editor);
    void BCBBeautifierClick();
    TKIVOBeautifierAST& Beautifier() { return beautifier; }

    void SetCodeIntelligence(std::unique_ptr<ICodeIntelligence> intelligence);
    // Ctrl+Space in a code tab: the tab re-analysed, the manager's view of the
    // project renewed and its proposals built at the caret.
    void PrepareCompletion(TCodeEditorTabData* tab);
    void SetUpCompletion(TCodeEditorTabData& tab);

    QTabWidget* PageControl1 = nullptr;
    QWidget* pnBackgroundTab = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {};
    QToolButton *BCBNew = nullptr, *BCBOpen = nullptr, *BCBSave = nullptr, *BCBClose = nullptr;
    QToolButton *btPrev = nullptr, *btNext = nullptr, *BCBFind = nullptr, *BCBBeautifier = nullptr;
    QLineEdit* edtSymbolFilter = nullptr;
    QTimer DiskTimer, HintTimer, HoverTimer;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCodeEditorTabData* openSheet(TProjectNode* node, const QString& path, bool load);
    bool SetUpTabEditor(QWidget* sheet, bool load, const QString& path, TCodeEditorTabData& tab);
    void StoreTabState(TCodeEditorTabData* tab);
    void RestoreTabState(TCodeEditorTabData* tab);
    void removeSheet(QWidget* sheet);
    void showEmpty();
    void clearMark(QWidget* sheet);
    void setCaption(QWidget* sheet, const QString& caption);
    // Writes the tab; false with the reason. A file changed on disk since it
    // was read is written only with overwriteChanged (else diskChanged is set).
    bool writeTab(TCodeEditorTabData& tab, bool overwriteChanged, QString& error, bool& diskChanged);
    bool saveShowingFailure(TCodeEditorTabData& tab);
    void logConflict(const TCodeEditorTabData& tab);
    void updateHistoryButtons();
    void PageControl1Change();
    void runCommand(const char* id);
    void createSearchPanel();
    void createPopupMenu();
    void createSymbolList();
    void createDropMenus();
    void createButtonMenus();
    bool symbolBoxEvent(QObject* watched, QEvent* event);
    // A search from a position (backwards: down to 0), selecting the match.
    bool findText(TCodeEdit* editor, const QByteArray& text, long from, bool backwards);
    int searchFlags() const;
    bool selectionMatches(TCodeEdit* editor, const QString& text) const;
    void breakpointsMoved(TCodeEdit* editor, const std::vector<std::pair<int, int>>& moves);
    void setStatus(int panel, const QString& text);

    QHash<QWidget*, TCodeEditorTabData*> tabTable;   // owns the records
    // The find bar: where the typed text is searched from, the text searched
    // last, the bar's height without the replace row, the grip's drag.
    long searchStart = 0;
    int conflictLine = -1;
    QPointer<QWidget> lastPageSheet;
    std::vector<TSymbolItem> symbolItems, shownSymbols;
    std::int32_t droppedNodeId = -1;
    QToolButton* menuButton = nullptr;   // the button whose menu is open
    long dropPosition = 0;
    void insertAtDrop(TCodeEdit* editor, long position, const QByteArray& text);   // the page shown before the current one
    // Git: the generation goes up when the repository or its HEAD changes.
    std::int32_t gitGeneration = 0;
    QString gitRoot;
    QString gitHeadStamp;
    bool slowDiff = false;
    int loadersStarted = 0;
    std::shared_ptr<class TGitBaseReceiver> gitReceiver;   // 0-based, chosen when the context menu opened
    QString lastSearchText;
    int searchBaseHeight = 0;
    bool gripDragging = false;
    int gripLastX = 0;
    TCodeEditorTabData* externalTab = nullptr;
    TNavigationHistory history;
    int lastCaretColumn = 1, lastCaretLine = 1;
    int lastHoverLine = 0, lastHoverColumn = 0;
    bool ctrlHeld = false;
    bool reloading = false;
    bool checkingDisk = false;
    bool destroying = false;
    // ConfirmSaveModified said yes and nothing was typed since: closing asks no more.
    bool closeConfirmed = false;
    std::unique_ptr<ICodeIntelligence> intelligence;
    TKIVOBeautifierAST beautifier;
};

extern QPointer<TFormSourceCode> FormSourceCode;
