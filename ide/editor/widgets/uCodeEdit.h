// One tab's editor: a QScintilla widget on the file's bytes (UTF-8 code
// page, nothing converted), with the code editor's margins, marks and keys.
// Lines and columns here are 1-based, columns counting bytes.
#pragma once

#include "editor/uTextDiff.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class TSynKIVOColor;

class TCodeEdit : public QsciScintilla {
    Q_OBJECT
public:
    // Margins, from the left.
    enum { MarginMarks = 0, MarginNumbers, MarginChanges, MarginGit, MarginSeparator, MarginFold, MarginCount };
    // Markers: breakpoints in margin 0, the change bars, the debugger's stop line.
    enum { MarkerBreakpoint = 0, MarkerModified = 2, MarkerSaved = 3, MarkerDebugLine = 4 };
    // Backgrounds of the seven conflict line kinds: MarkerConflict + kind - 1.
    enum { MarkerConflict = 5, MarkerConflictLast = MarkerConflict + 6 };
    // The git change part (margin 3): added and modified bars, deleted triangles.
    enum { MarkerGitAdded = 12, MarkerGitModified, MarkerGitDeletedAbove, MarkerGitDeletedBelow };
    // Shows the git change part in place of the change bars, or back.
    void ShowGitView(bool on);
    bool GitViewShown() const { return gitView; }
    void SetGitMarks(const std::vector<TLineChangeMark>& marks);
    void ClearGitMarks();
    int GitMarkCount() const { return gitMarkCount; }
    // "+" added, "~" modified, "^" deleted above, "_" below, "." none: one
    // character per line (tests and the screenshots' checks read it).
    QString GitMarksText() const;
    // The kind (1-7) whose background a 1-based line shows; 0 for none.
    int ConflictKindOf(int line) const;
    // Sets the backgrounds from kinds (0-based lines), touching only lines that change.
    void SetConflictKinds(const std::vector<std::int32_t>& kinds);
    // The editor's lines without their breaks.
    QStringList Lines() const;
    // Indicators.
    enum {
        IndicatorLink = 8,        // squiggle under the Ctrl-hovered word
        IndicatorLinkText,        // its text colour
        IndicatorWord,            // the word at the caret, elsewhere on screen
        IndicatorWordFrame,       // its dashed frame
        IndicatorSyncroArea,
        IndicatorSyncroCell,
        IndicatorSyncroCurrent,
        IndicatorDebugLine,       // the frame around the stop line
        IndicatorError,           // red squiggle of a syntax error
        IndicatorWarning,         // orange squiggle of a warning
    };
    // Fills an indicator over [start, end) pairs of 1-based (line, byte column)
    // places, clamped to the text; clears it first.
    struct TByteRange {
        int Line, Column, EndLine, EndColumn;
    };
    void SetIndicatorRanges(int indicator, const std::vector<TByteRange>& ranges);
    long BytePosition(int line, int column) const;

    explicit TCodeEdit(QWidget* parent = nullptr);

    // The text: the file's bytes after its byte-order mark. Lines typed get
    // lineBreak. Clears undo and the change bars.
    void LoadBytes(const QByteArray& bytes, const QByteArray& lineBreak);
    QByteArray Bytes() const;
    QByteArray LineBreak() const;
    // A save turns the modified change bars into saved ones.
    void MarkLinesSaved();
    bool LineMarkedModified(int line) const;
    bool LineMarkedSaved(int line) const;

    long PositionOf(int line, int column) const;
    int LineOfPosition(long position) const;
    int ColumnOfPosition(long position) const;
    int CaretLine() const;
    int CaretColumn() const;
    void SetCaret(int line, int column);
    int TopLine() const;
    void SetTopLine(int line);
    int VisibleLines() const;
    int LineCount() const;
    QByteArray LineBytes(int line) const;   // without its break
    int StyleAt(long position) const;

    void SetHighlighter(TSynKIVOColor* lexer);
    TSynKIVOColor* Highlighter() const { return highlighter; }
    int FontSize() const;
    void SetFontSize(int size);

    // The link mark over the bytes [column, endColumn) of a line; none with line 0.
    void SetLinkRange(int line, int column, int endColumn);
    bool LinkRange(int& line, int& column, int& endColumn) const;
    // Fills the word highlight for the word at the caret on the visible lines.
    void HighlightWordAtCaret();
    // Ranges (start, end positions) of an indicator.
    std::vector<std::pair<long, long>> IndicatorRanges(int indicator) const;

    // An extra caret where the caret is (Ctrl+Shift+Insert).
    void AddExtraCaret();
    // Syncro-edit over the selection: the occurrences of the word at the
    // caret inside it become cells edited together; false when none.
    bool StartSyncroEdit();
    void EndSyncroEdit();
    bool SyncroEditActive() const { return syncroActive; }

    // Lines (1-based) carrying a breakpoint mark; setting replaces them all.
    std::vector<int> BreakpointLines() const;
    void SetBreakpointLines(const std::vector<int>& lines);
    // The debugger's stop line; 0 for none.
    void SetDebugLine(int line);
    int DebugLine() const;
    // An edit moved or deleted marked lines: (old line, new line), new 0 when
    // the line went. Called after the edit, before ChangeHandler.
    std::function<void(TCodeEdit*, const std::vector<std::pair<int, int>>&)> BreakpointsMoved;

    // The window's handlers: a key before QScintilla's key map (true:
    // consumed), a released key, a Ctrl+wheel step, a user edit, a caret move.
    std::function<bool(TCodeEdit*, QKeyEvent*)> KeyDownHandler;
    std::function<void(TCodeEdit*, QKeyEvent*)> KeyUpHandler;
    std::function<void(TCodeEdit*, int step)> ZoomHandler;
    std::function<void(TCodeEdit*)> ChangeHandler;
    std::function<void(TCodeEdit*)> StatusHandler;
    // The mouse over the text: moves, presses and leaving (with the event's own modifiers).
    std::function<void(TCodeEdit*, QPoint, Qt::KeyboardModifiers)> MouseMoveHandler;
    // True: the press was taken (a Ctrl-click that went to a definition).
    std::function<bool(TCodeEdit*, QPoint, Qt::MouseButton, Qt::KeyboardModifiers)> MouseDownHandler;
    std::function<void(TCodeEdit*)> MouseLeaveHandler;
    // A project node dragged from the explorer (its id): may it drop here,
    // and its drop at a point of the viewport. Other drops stay QScintilla's.
    std::function<bool(TCodeEdit*, std::int32_t id)> NodeDragHandler;
    std::function<void(TCodeEdit*, QPoint, std::int32_t id)> NodeDropHandler;
    // The context menu at a point of the editor; inClient: over the text.
    std::function<void(TCodeEdit*, QPoint, bool inClient)> ContextMenuHandler;
    // The 1-based line and byte column under a point of the viewport; false off the text.
    bool TextPositionAt(QPoint point, int& line, int& column) const;
    // The 1-based line whose row holds the point, also right of its end; 0 off the lines.
    int LineAtPoint(QPoint point) const;
    // The run of identifier bytes around a place: [column, endColumn).
    bool WordAt(int line, int column, int& start, int& end) const;
    // Run after Enter and after a typed character, inside the key's undo step.
    std::function<void(TCodeEdit*)> AfterLineBreak;
    std::function<void(TCodeEdit*, char typed)> AfterTypedChar;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onModified(int position, int type, const char* text, int length, int linesAdded, int line, int foldNow,
                    int foldPrev, int token, int annotationLinesAdded);
    void onUpdateUi(int updated);
    // Where each breakpoint line goes when the text at position changes.
    std::vector<std::pair<int, int>> movedByInsert(long position, int linesAdded) const;
    std::vector<std::pair<int, int>> movedByDelete(long position, long length) const;
    void trimLeftLine();
    void showCaretLineUnlessStopped();
    bool smartTab();
    bool moveMainCaretOnly(QKeyEvent* event);
    void syncroEdited(long position, int length, bool inserted, const char* text);
    void applyGutterView();   // one of the change-bar and git margins, with its markers
    void defineGitTriangles();

    TSynKIVOColor* highlighter = nullptr;
    std::vector<int> breakpoints;                    // the marked lines, sorted
    std::vector<std::pair<int, int>> pendingMoves;   // worked out before a deletion
    int debugLine = 0;
    bool caretLineHidden = false;   // while the caret is on the stop line
    bool gitView = false;
    int gitMarkCount = 0;
    int gitTriangleHeight = 0;   // the line height the triangle images were made for
    bool loading = false;
    int editedLine = -1;        // the line typed on last, trimmed when the caret leaves it
    int lastCaretLine = -1;
    long lastCaretPos = -1;
    bool trimming = false;
    QTimer wordTimer;
    // Syncro-edit: the area and the cells (start, length) in it.
    bool syncroActive = false;
    bool syncroApplying = false;
    QByteArray syncroWord;
    long syncroAreaStart = 0, syncroAreaEnd = 0;
    std::vector<long> syncroCells;
};
