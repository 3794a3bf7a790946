/*
 * Configures a Scintilla view as a code editor and connects its text changes, caret moves and
 * input events to optional handlers that an owner sets. Callers address text by line and byte
 * column, both counted from 1, while Scintilla works with lines and byte positions counted from 0,
 * so most methods convert at their edges. A key passes the owner's handler, then synchronised
 * editing, then the Tab and caret special cases, before QScintilla acts on it. The resulting text
 * change comes back through onModified, which moves breakpoints, marks changed lines and remembers
 * the line typed on. onUpdateUi follows with the caret's new place and trims that remembered line
 * once the caret has left it. Breakpoints live in a sorted vector that the markers are redrawn
 * from, whereas the link and the debug line are read back from Scintilla, so they follow edits.
 */
#include "editor/widgets/uCodeEdit.h"

#include "editor/KivoSyntax.h"
#include "editor/widgets/uSynKIVOColor.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

namespace {
using S = QsciScintillaBase;
// Scintilla takes colours as $BBGGRR.
long bgr(QRgb rgb) { return long(qRed(rgb)) | long(qGreen(rgb)) << 8 | long(qBlue(rgb)) << 16; }
constexpr QRgb kCurrentLine = 0x262931;
// Seven neighbouring marker bits, one for each conflict kind from 1 to 7: kind k sits at bit
// MarkerConflict + k - 1.
constexpr long kConflictMask = 0x7FL << TCodeEdit::MarkerConflict;
}  // namespace

TCodeEdit::TCodeEdit(QWidget* parent) : QsciScintilla(parent) {
    // The buffer holds UTF-8, so positions, lengths and columns in this class count bytes: a caret
    // behind "é" at the start of a line is at column 3.
    SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);
    setUtf8(true);
    QFont font("DejaVu Sans Mono", 10);
    setFont(font);
    setColor(QColor(0xE8E8E8));
    setPaper(QColor(TSynKIVOColor::Paper));
    SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, bgr(0xE8E8E8));
    SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, bgr(TSynKIVOColor::Paper));
    // Copies the default style over all the others, so the default colours must be set before this
    // call and a style with a look of its own, such as the bold brace below, after it.
    SendScintilla(SCI_STYLECLEARALL);
    setCaretForegroundColor(QColor(0xE8E8E8));
    setCaretLineVisible(true);
    setCaretLineBackgroundColor(QColor(kCurrentLine));
    setSelectionBackgroundColor(QColor(0x264F78));

    // No auto-indent of QScintilla's own: the language's indenter does it.
    setAutoIndent(false);
    setIndentationsUseTabs(false);
    setIndentationWidth(4);
    setTabWidth(4);
    setEdgeMode(EdgeNone);
    setEdgeColumn(100);
    // Scintilla starts with a wide fixed scroll range. Starting from one pixel with tracking on
    // lets the range grow to the widest line shown so far, so the horizontal bar has no empty
    // space to scroll through.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);

    setMargins(MarginCount);
    setMarginType(MarginMarks, SymbolMargin);
    setMarginWidth(MarginMarks, 20);
    setMarginSensitivity(MarginMarks, true);
    setMarginMarkerMask(MarginMarks, 0x3);
    setMarginType(MarginNumbers, NumberMargin);
    setMarginMarkerMask(MarginNumbers, 0);
    // The string is a sample to measure: the margin becomes as wide as these five digits in the
    // line number style.
    setMarginWidth(MarginNumbers, "00000");
    setMarginsBackgroundColor(QColor(TSynKIVOColor::Paper));
    setMarginsForegroundColor(QColor(0x6E7585));
    setMarginType(MarginChanges, SymbolMargin);
    setMarginMarkerMask(MarginChanges, 1 << MarkerModified | 1 << MarkerSaved);
    setMarginType(MarginGit, SymbolMargin);
    // Four consecutive markers starting at MarkerGitAdded. SetGitMarks and ClearGitMarks walk the
    // same group by number, so the git markers have to stay next to each other.
    setMarginMarkerMask(MarginGit, 0xF << MarkerGitAdded);
    applyGutterView();   // the change bars until a git baseline is loaded
    setMarkerBackgroundColor(QColor(0xFFF35E), MarkerModified);
    setMarkerBackgroundColor(QColor(0x66FF66), MarkerSaved);
    setMarkerBackgroundColor(QColor(0x5FB872), MarkerGitAdded);
    setMarkerBackgroundColor(QColor(0xE8B04A), MarkerGitModified);
    setMarginType(MarginSeparator, SymbolMarginColor);
    setMarginWidth(MarginSeparator, 1);
    setMarginBackgroundColor(MarginSeparator, QColor(0x3C4250));
    // An empty mask keeps markers out of this margin; it is just a one pixel line of its
    // background colour.
    setMarginMarkerMask(MarginSeparator, 0);
    setFolding(BoxedTreeFoldStyle, MarginFold);
    setFoldMarginColors(QColor(TSynKIVOColor::Paper), QColor(TSynKIVOColor::Paper));
    // The fold markers are numbered in a row. setFolding gives them shapes and default colours, so
    // these colours have to come after it or they would be overwritten.
    for (int m = int(SC_MARKNUM_FOLDEREND); m <= int(SC_MARKNUM_FOLDEROPEN); ++m) {
        SendScintilla(SCI_MARKERSETFORE, m, bgr(TSynKIVOColor::Paper));
        SendScintilla(SCI_MARKERSETBACK, m, bgr(0x6E7585));
        SendScintilla(SCI_MARKERSETBACKSELECTED, m, bgr(0xFFE666));
    }
    // Colours the fold marks of the block around the caret with the "back selected" colour set in
    // the loop above.
    SendScintilla(SCI_MARKERENABLEHIGHLIGHT, 1);

    setBraceMatching(SloppyBraceMatch);
    setMatchedBraceForegroundColor(QColor(0xFFFFFF));
    setMatchedBraceBackgroundColor(QColor(0x6F7277));
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);

    SendScintilla(SCI_SETMULTIPLESELECTION, 1);
    // By default Scintilla types and pastes at the main caret alone. These two settings send typed
    // text to all carets and insert the whole clipboard at each of them.
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 1);
    SendScintilla(SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH);

    // An indicator has a single style, so a link takes two over the same range: one for the
    // squiggle and one for the text colour. SetLinkRange fills and clears them together.
    SendScintilla(SCI_INDICSETSTYLE, IndicatorLink, INDIC_SQUIGGLE);
    SendScintilla(SCI_INDICSETFORE, IndicatorLink, bgr(0x0080FF));
    SendScintilla(SCI_INDICSETSTYLE, IndicatorLinkText, INDIC_TEXTFORE);
    SendScintilla(SCI_INDICSETFORE, IndicatorLinkText, bgr(0xFFAF22));
    SendScintilla(SCI_INDICSETSTYLE, IndicatorWord, INDIC_STRAIGHTBOX);
    SendScintilla(SCI_INDICSETFORE, IndicatorWord, bgr(0x404000));
    SendScintilla(SCI_INDICSETSTYLE, IndicatorWordFrame, INDIC_DOTBOX);
    SendScintilla(SCI_INDICSETFORE, IndicatorWordFrame, bgr(0x909000));
    SendScintilla(SCI_INDICSETALPHA, IndicatorWordFrame, 255);
    SendScintilla(SCI_INDICSETALPHA, IndicatorWord, 255);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, IndicatorWord, 255);
    // The box is opaque, so it has to be drawn beneath the text or it would cover the word it
    // marks.
    SendScintilla(SCI_INDICSETUNDER, IndicatorWord, 1);
    // Syncro-edit: area, cells, current cell.
    const QRgb syncro[3][2] = {{0x282828, 0x666666}, {0x404040, 0xFFFF00}, {0x305050, 0x00FF00}};
    // The three indicators are numbered in a row from IndicatorSyncroArea, in the order of the
    // table; the clearing loops of the synchronised editing rely on that too.
    for (int i = 0; i < 3; ++i) {
        SendScintilla(SCI_INDICSETSTYLE, IndicatorSyncroArea + i, INDIC_STRAIGHTBOX);
        SendScintilla(SCI_INDICSETFORE, IndicatorSyncroArea + i, bgr(syncro[i][1]));
        SendScintilla(SCI_INDICSETALPHA, IndicatorSyncroArea + i, 255);
        SendScintilla(SCI_INDICSETOUTLINEALPHA, IndicatorSyncroArea + i, 255);
        SendScintilla(SCI_INDICSETUNDER, IndicatorSyncroArea + i, 1);
    }

    // The breakpoint: a red dot in margin 0.
    QImage dot(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared before the dot is painted.
    dot.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed to markerDefine; an image
        // should not be copied while a painter is still active on it.
        QPainter painter(&dot);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(0x8B1A1A));
        painter.setBrush(QColor(0xE0403A));
        painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    }
    markerDefine(dot, MarkerBreakpoint);
    // The stop line: its background, and a yellow frame over its text.
    markerDefine(QsciScintilla::Background, MarkerDebugLine);
    setMarkerBackgroundColor(QColor(0x454500), MarkerDebugLine);
    SendScintilla(SCI_INDICSETSTYLE, IndicatorDebugLine, INDIC_STRAIGHTBOX);
    SendScintilla(SCI_INDICSETFORE, IndicatorDebugLine, bgr(0xFFFF00));
    // No fill and a full outline leave just the frame, so the marker's background stays visible
    // inside it. The literal is 0L because a plain 0 would fit the integer and the pointer
    // overloads of SendScintilla equally well and not compile.
    SendScintilla(SCI_INDICSETALPHA, IndicatorDebugLine, 0L);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, IndicatorDebugLine, 255);

    SendScintilla(SCI_INDICSETSTYLE, IndicatorError, INDIC_SQUIGGLE);
    SendScintilla(SCI_INDICSETFORE, IndicatorError, bgr(0xFF0000));
    SendScintilla(SCI_INDICSETSTYLE, IndicatorWarning, INDIC_SQUIGGLE);
    SendScintilla(SCI_INDICSETFORE, IndicatorWarning, bgr(0xFFAF22));
    const QRgb conflict[7] = {0x2A5A4F, 0x203C34, 0x333846, 0x2D313B, 0x333846, 0x203448, 0x2C4A70};
    // Entry i belongs to conflict kind i + 1. Kinds 3 and 5 share a colour but keep separate
    // markers, so ConflictKindOf can still tell them apart.
    for (int i = 0; i < 7; ++i) {
        markerDefine(QsciScintilla::Background, MarkerConflict + i);
        setMarkerBackgroundColor(QColor(conflict[i]), MarkerConflict + i);
    }

    // Only the window's zoom changes the font size: Scintilla's magnification keys go.
    for (int key : {int(SCK_ADD), int(SCK_SUBTRACT), int(SCK_DIVIDE)}) SendScintilla(SCI_CLEARCMDKEY, key + (SCMOD_CTRL << 16));

    // onUpdateUi restarts this timer whenever the caret moves, so the word search runs once the
    // caret has rested for a second and not on each step of a held arrow key.
    wordTimer.setSingleShot(true);
    wordTimer.setInterval(1000);
    connect(&wordTimer, &QTimer::timeout, this, &TCodeEdit::HighlightWordAtCaret);
    // Without tracking, Qt delivers mouse moves only while a button is down, and MouseMoveHandler
    // would miss plain hovering.
    viewport()->setMouseTracking(true);
    viewport()->installEventFilter(this);
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this, &TCodeEdit::onModified);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &TCodeEdit::onUpdateUi);
}

// Replaces the whole text as a load, not as an edit. While loading is set, onModified returns at
// once: no line is marked as changed, no breakpoint is moved and ChangeHandler isn't called.
void TCodeEdit::LoadBytes(const QByteArray& bytes, const QByteArray& lineBreak) {
    loading = true;
    const bool wasReadOnly = isReadOnly();
    // Scintilla ignores text changes in a read-only document, even those made from code, so the
    // flag is lifted for the load and put back at the end.
    setReadOnly(false);
    SendScintilla(SCI_CLEARALL);
    // The length is passed along, so a zero byte inside the text doesn't cut it short.
    SendScintilla(SCI_APPENDTEXT, bytes.size(), bytes.constData());
    // Sets the break that new lines get; breaks already in the text are not converted. Anything
    // other than CRLF or CR selects LF.
    SendScintilla(SCI_SETEOLMODE, lineBreak == "\r\n" ? SC_EOL_CRLF : lineBreak == "\r" ? SC_EOL_CR : SC_EOL_LF);
    // Undo must not bring back the previous text, and the save point makes the loaded text the
    // unmodified state.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_MARKERDELETEALL, MarkerModified);
    SendScintilla(SCI_MARKERDELETEALL, MarkerSaved);
    // Kept marks on their lines; the window sets them again from the debugger.
    SetBreakpointLines(std::vector<int>(breakpoints));
    setReadOnly(wasReadOnly);
    // The remembered line belonged to the old text; if kept, onUpdateUi could trim an untouched
    // line of the new one.
    editedLine = -1;
    loading = false;
}

QByteArray TCodeEdit::Bytes() const {
    const long length = SendScintilla(SCI_GETLENGTH);
    // The pointer leads into Scintilla's own buffer and holds only until the text next changes, so
    // the result is a deep copy.
    const auto* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray(p, qsizetype(length));
}

QByteArray TCodeEdit::LineBreak() const {
    switch (SendScintilla(SCI_GETEOLMODE)) {
    case SC_EOL_CRLF: return "\r\n";
    case SC_EOL_CR: return "\r";
    default: return "\n";
    }
}

void TCodeEdit::MarkLinesSaved() {
    // Jumps from one marked line to the next; the search returns -1 after the last one. Each
    // modified mark is replaced by a saved one, so a line doesn't show both.
    for (long line = SendScintilla(SCI_MARKERNEXT, 0, 1 << MarkerModified); line >= 0;
         line = SendScintilla(SCI_MARKERNEXT, line + 1, 1 << MarkerModified)) {
        SendScintilla(SCI_MARKERDELETE, line, MarkerModified);
        SendScintilla(SCI_MARKERADD, line, MarkerSaved);
    }
}

bool TCodeEdit::LineMarkedModified(int line) const {
    return (SendScintilla(SCI_MARKERGET, line - 1) & (1 << MarkerModified)) != 0;
}
bool TCodeEdit::LineMarkedSaved(int line) const {
    return (SendScintilla(SCI_MARKERGET, line - 1) & (1 << MarkerSaved)) != 0;
}

// Out-of-range input is pulled to the nearest place on an existing line, and the result doesn't
// pass the end of that line. For a line that starts at position 40 and holds 10 bytes, column 0
// gives 40, column 4 gives 43 and column 99 gives 50.
long TCodeEdit::PositionOf(int line, int column) const {
    const int l = std::clamp(line, 1, LineCount());
    const long start = SendScintilla(SCI_POSITIONFROMLINE, l - 1);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, l - 1);
    return std::clamp(start + std::max(column, 1) - 1, start, end);
}
int TCodeEdit::LineOfPosition(long position) const { return int(SendScintilla(SCI_LINEFROMPOSITION, position)) + 1; }
int TCodeEdit::ColumnOfPosition(long position) const {
    return int(position - SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, position))) + 1;
}
int TCodeEdit::CaretLine() const { return LineOfPosition(SendScintilla(SCI_GETCURRENTPOS)); }
int TCodeEdit::CaretColumn() const { return ColumnOfPosition(SendScintilla(SCI_GETCURRENTPOS)); }
void TCodeEdit::SetCaret(int line, int column) {
    const long pos = PositionOf(line, column);
    SendScintilla(SCI_SETEMPTYSELECTION, pos);
    // Makes the new column the one that later Up and Down keys aim for; otherwise they would
    // return to the column remembered from before the jump.
    SendScintilla(SCI_CHOOSECARETX);
    SendScintilla(SCI_SCROLLCARET);
}
int TCodeEdit::TopLine() const {
    // The first visible line is counted in display lines, which leave out folded text, so it has
    // to be translated into a document line.
    return int(SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE))) + 1;
}
void TCodeEdit::SetTopLine(int line) { SendScintilla(SCI_SETFIRSTVISIBLELINE, std::max(line, 1) - 1); }
int TCodeEdit::VisibleLines() const { return std::max(1, int(SendScintilla(SCI_LINESONSCREEN))); }
int TCodeEdit::LineCount() const { return int(SendScintilla(SCI_GETLINECOUNT)); }
QByteArray TCodeEdit::LineBytes(int line) const {
    if (line < 1 || line > LineCount()) return {};
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line - 1);
    // Asking for the range as one pointer makes Scintilla lay it out contiguously. It lasts only
    // until the next change, hence the copy. The line break is not part of the result.
    const auto* p = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start));
    return QByteArray(p, qsizetype(end - start));
}
int TCodeEdit::StyleAt(long position) const { return int(SendScintilla(SCI_GETSTYLEAT, position)); }

void TCodeEdit::SetHighlighter(TSynKIVOColor* lexer) {
    // Read before setLexer, since the lexer brings fonts of its own and the current zoom would be
    // lost; it is applied again below.
    const int size = FontSize();
    highlighter = lexer;
    setLexer(lexer);
    if (lexer) {
        lexer->SetPointSize(size);
        // Turns on the computing of fold levels, which the fold margin depends on.
        SendScintilla(SCI_SETPROPERTY, "fold", "1");
    }
    // Installing a lexer resets the styles, so the brace and margin looks from the constructor
    // have to be set once more.
    setMatchedBraceForegroundColor(QColor(0xFFFFFF));
    setMatchedBraceBackgroundColor(QColor(0x6F7277));
    SendScintilla(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    setMarginsBackgroundColor(QColor(TSynKIVOColor::Paper));
    setMarginsForegroundColor(QColor(0x6E7585));
}

int TCodeEdit::FontSize() const { return int(SendScintilla(SCI_STYLEGETSIZE, STYLE_DEFAULT)); }

// The highlighter learns the size for its own fonts. The loop then sets styles 0 to
// STYLE_LASTPREDEFINED directly, among them the default style that FontSize reads, so the new size
// also holds when there is no highlighter.
void TCodeEdit::SetFontSize(int size) {
    if (highlighter) highlighter->SetPointSize(size);
    for (int style = 0; style <= STYLE_LASTPREDEFINED; ++style) SendScintilla(SCI_STYLESETSIZE, style, size);
}

void TCodeEdit::SetLinkRange(int line, int column, int endColumn) {
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int ind : {int(IndicatorLink), int(IndicatorLinkText)}) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
    if (line <= 0 || endColumn <= column) return;
    // The end column is exclusive: columns 5 to 9 cover four bytes.
    const long from = PositionOf(line, column), to = PositionOf(line, endColumn);
    for (int ind : {int(IndicatorLink), int(IndicatorLinkText)}) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORFILLRANGE, from, to - from);
    }
}

bool TCodeEdit::LinkRange(int& line, int& column, int& endColumn) const {
    // Read back from the indicator and not from stored numbers, so the answer is right after edits
    // that moved the link. On false the three outputs keep their old values.
    const auto ranges = IndicatorRanges(IndicatorLink);
    if (ranges.empty()) return false;
    line = LineOfPosition(ranges.front().first);
    column = ColumnOfPosition(ranges.front().first);
    endColumn = column + int(ranges.front().second - ranges.front().first);
    return true;
}

// Walks the document from one run boundary to the next instead of byte by byte. INDICATOREND gives
// the end of the run at a position whether that run is filled or empty, so both branches can jump
// with it. The resulting pairs are in ascending order with exclusive ends.
std::vector<std::pair<long, long>> TCodeEdit::IndicatorRanges(int indicator) const {
    std::vector<std::pair<long, long>> out;
    const long length = SendScintilla(SCI_GETLENGTH);
    long pos = 0;
    while (pos < length) {
        if (SendScintilla(SCI_INDICATORVALUEAT, indicator, pos)) {
            const long end = SendScintilla(SCI_INDICATOREND, indicator, pos);
            out.emplace_back(pos, end);
            pos = std::max(end, pos + 1);
        } else {
            const long next = SendScintilla(SCI_INDICATOREND, indicator, pos);
            // No boundary further on means nothing more to find. Leaving here also keeps the loop
            // from standing still on one position.
            if (next <= pos) break;
            pos = next;
        }
    }
    return out;
}

// Marks the other occurrences of the word at the caret. The old marks go first, so a caret that
// isn't on a word leaves none.
void TCodeEdit::HighlightWordAtCaret() {
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int ind : {int(IndicatorWordFrame), int(IndicatorWord)}) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The 1 restricts both searches to word characters, so start and end coincide when the caret
    // touches no word.
    const long start = SendScintilla(SCI_WORDSTARTPOSITION, caret, 1);
    const long end = SendScintilla(SCI_WORDENDPOSITION, caret, 1);
    if (end <= start) return;
    QByteArray word(reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, start, end - start)),
                    qsizetype(end - start));
    word = word.trimmed();
    // What Scintilla takes for a word can differ from an identifier of the language; a word with
    // any byte outside identifiers isn't highlighted.
    if (word.isEmpty() || !std::all_of(word.begin(), word.end(), [](char c) { return IsKivoIdentifierByte(std::uint8_t(c)); }))
        return;
    // Just the lines on screen are searched, so the cost doesn't grow with the file. The range
    // goes one line beyond the full ones to include a partly visible line.
    const long firstLine = SendScintilla(SCI_DOCLINEFROMVISIBLE, SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const long from = SendScintilla(SCI_POSITIONFROMLINE, firstLine);
    const long lastLine = std::min(long(LineCount() - 1), firstLine + VisibleLines());
    const long to = SendScintilla(SCI_GETLINEENDPOSITION, lastLine);
    // The search target is one shared setting of the editor, so its old range is put back when the
    // loop is done.
    const long savedStart = SendScintilla(SCI_GETTARGETSTART), savedEnd = SendScintilla(SCI_GETTARGETEND);
    SendScintilla(SCI_SETSEARCHFLAGS, SCFIND_MATCHCASE | SCFIND_WHOLEWORD);
    long pos = from;
    while (pos < to) {
        SendScintilla(SCI_SETTARGETRANGE, pos, to);
        const long found = SendScintilla(SCI_SEARCHINTARGET, word.size(), word.constData());
        if (found < 0) break;
        // The word under the caret itself stays plain.
        if (found != start) {
            for (int ind : {int(IndicatorWordFrame), int(IndicatorWord)}) {
                SendScintilla(SCI_SETINDICATORCURRENT, ind);
                SendScintilla(SCI_INDICATORFILLRANGE, found, word.size());
            }
        }
        pos = found + word.size();
    }
    SendScintilla(SCI_SETTARGETRANGE, savedStart, savedEnd);
}

void TCodeEdit::AddExtraCaret() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // The new selection becomes the main one; the old main caret stays behind.
    SendScintilla(SCI_ADDSELECTION, caret, caret);
}

// Starts editing all occurrences of one word within the selection together. The word comes from
// the first identifier byte in the selection, and the mode starts only when the selection holds it
// at least twice as a whole word, matching case.
bool TCodeEdit::StartSyncroEdit() {
    const long selStart = SendScintilla(SCI_GETSELECTIONSTART), selEnd = SendScintilla(SCI_GETSELECTIONEND);
    if (selEnd <= selStart) return false;
    // The word: the one at the caret, else the selection's first identifier.
    long pos = selStart;
    while (pos < selEnd && !IsKivoIdentifierByte(std::uint8_t(SendScintilla(SCI_GETCHARAT, pos)))) ++pos;
    const long wEnd = SendScintilla(SCI_WORDENDPOSITION, pos, 1);
    if (wEnd <= pos) return false;
    syncroWord = QByteArray(reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, pos, wEnd - pos)),
                            qsizetype(wEnd - pos));
    syncroCells.clear();
    SendScintilla(SCI_SETSEARCHFLAGS, SCFIND_MATCHCASE | SCFIND_WHOLEWORD);
    // Found from front to back, so the cells are in ascending order. keyPressEvent depends on that
    // when it edits them in reverse and shifts their positions.
    for (long at = selStart; at < selEnd;) {
        SendScintilla(SCI_SETTARGETRANGE, at, selEnd);
        const long found = SendScintilla(SCI_SEARCHINTARGET, syncroWord.size(), syncroWord.constData());
        if (found < 0) break;
        syncroCells.push_back(found);
        at = found + syncroWord.size();
    }
    if (syncroCells.size() < 2) {
        syncroCells.clear();
        return false;
    }
    syncroActive = true;
    syncroAreaStart = selStart;
    syncroAreaEnd = selEnd;
    // The selection is given up for a caret at the first cell, so the next typed character goes
    // into the cells and doesn't replace the whole area.
    SendScintilla(SCI_SETEMPTYSELECTION, syncroCells.front());
    // The arguments aren't used; the call just draws the marks.
    syncroEdited(0, 0, false, nullptr);
    return true;
}

void TCodeEdit::EndSyncroEdit() {
    syncroActive = false;
    syncroCells.clear();
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int ind = IndicatorSyncroArea; ind <= IndicatorSyncroCurrent; ++ind) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
}

// Redraws the syncro marks after an edit (or at the start).
void TCodeEdit::syncroEdited(long, int, bool, const char*) {
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int ind = IndicatorSyncroArea; ind <= IndicatorSyncroCurrent; ++ind) {
        SendScintilla(SCI_SETINDICATORCURRENT, ind);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
    SendScintilla(SCI_SETINDICATORCURRENT, IndicatorSyncroArea);
    SendScintilla(SCI_INDICATORFILLRANGE, syncroAreaStart, syncroAreaEnd - syncroAreaStart);
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    for (long cell : syncroCells) {
        // A caret directly before or behind the word still counts as inside, the same test that
        // keyPressEvent uses to find the cell to edit.
        const bool current = caret >= cell && caret <= cell + syncroWord.size();
        SendScintilla(SCI_SETINDICATORCURRENT, current ? IndicatorSyncroCurrent : IndicatorSyncroCell);
        SendScintilla(SCI_INDICATORFILLRANGE, cell, syncroWord.size());
    }
}

void TCodeEdit::keyPressEvent(QKeyEvent* event) {
    // The owner sees a key before anything else here; when it returns true the key goes no
    // further.
    if (KeyDownHandler && KeyDownHandler(this, event)) return;
    // Other flags, such as the one for the numeric keypad, are dropped so that the exact
    // comparisons below still match.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Insert && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        AddExtraCaret();
        return;
    }
    if (syncroActive) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        // Escape ends the mode and is used up by that. A caret outside the area also ends it, but
        // the key then goes on as ordinary input.
        if (event->key() == Qt::Key_Escape || caret < syncroAreaStart || caret > syncroAreaEnd) {
            EndSyncroEdit();
            if (event->key() == Qt::Key_Escape) return;
        } else {
            auto cell = std::find_if(syncroCells.begin(), syncroCells.end(),
                                     [&](long c) { return caret >= c && caret <= c + syncroWord.size(); });
            const QByteArray typed = event->text().toUtf8();
            const bool backspace = event->key() == Qt::Key_Backspace;
            if (cell != syncroCells.end() && (backspace || (!typed.isEmpty() && std::uint8_t(typed[0]) >= 32 &&
                                                            (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0))) {
                const long offset = caret - *cell;
                // At the start of a cell a backspace would remove the byte in front of every cell,
                // so it is swallowed.
                if (backspace && offset == 0) return;
                const long delta = backspace ? -1 : typed.size();
                // The edits to all cells form one undo step.
                SendScintilla(SCI_BEGINUNDOACTION);
                // From the last cell back, so the earlier cells keep their places.
                for (auto it = syncroCells.rbegin(); it != syncroCells.rend(); ++it) {
                    if (backspace) SendScintilla(SCI_DELETERANGE, *it + offset - 1, 1);
                    else SendScintilla(SCI_INSERTTEXT, *it + offset, typed.constData());
                }
                SendScintilla(SCI_ENDUNDOACTION);
                const long index = cell - syncroCells.begin();
                // Cell i has i edits in front of it and moves by i times delta. With cells at 10,
                // 30 and 50, one typed byte gives 10, 31 and 52, and the area ends 3 bytes later.
                for (std::size_t i = 0; i < syncroCells.size(); ++i) syncroCells[i] += long(i) * delta;
                syncroAreaEnd += long(syncroCells.size()) * delta;
                // The first cell doesn't move, so the edited word is read from there with its new
                // length.
                syncroWord = QByteArray(
                    reinterpret_cast<const char*>(
                        SendScintilla(SCI_GETRANGEPOINTER, syncroCells.front(), syncroWord.size() + delta)),
                    qsizetype(syncroWord.size() + delta));
                // The deletions and insertions were made by position, so the caret is placed
                // explicitly. Typing one byte at offset 2 of the cell at 30 puts it at 31 + 2 + 1
                // = 34.
                SendScintilla(SCI_SETEMPTYSELECTION, syncroCells[std::size_t(index)] + offset + delta);
                syncroEdited(0, 0, false, nullptr);
                return;
            }
        }
    }
    // Both helpers return false when their special case doesn't apply, and the key then takes the
    // normal way below.
    if (event->key() == Qt::Key_Tab && mods == Qt::NoModifier && smartTab()) return;
    if (moveMainCaretOnly(event)) return;
    const bool lineBreak = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                           (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    const QByteArray typed = event->text().toUtf8();
    // One byte of UTF-8 means an ASCII character; "é" arrives as two bytes and goes straight to
    // QScintilla without calling AfterTypedChar.
    const bool typedChar = !lineBreak && typed.size() == 1 && std::uint8_t(typed[0]) >= 32 &&
                           (mods & (Qt::ControlModifier | Qt::AltModifier)) == 0;
    if (!lineBreak && !typedChar) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    // The key and the indentation that follows it are one undo step.
    SendScintilla(SCI_BEGINUNDOACTION);
    QsciScintilla::keyPressEvent(event);
    if (AfterLineBreak || AfterTypedChar)   // the indenter reads the fold levels up to here
        SendScintilla(SCI_COLOURISE, SendScintilla(SCI_GETENDSTYLED), SendScintilla(SCI_GETLINEENDPOSITION, CaretLine() - 1));
    if (lineBreak && AfterLineBreak) AfterLineBreak(this);
    if (typedChar && AfterTypedChar) AfterTypedChar(this, typed[0]);
    SendScintilla(SCI_ENDUNDOACTION);
}

// With extra carets left behind, the caret keys move the main caret alone;
// the others stay where they were left, and typing goes to all.
bool TCodeEdit::moveMainCaretOnly(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Up: case Qt::Key_Down:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown: break;
    default: return false;
    }
    // With Shift the key extends selections, which is left to Scintilla for all carets.
    if (event->modifiers() & Qt::ShiftModifier) return false;
    const long count = SendScintilla(SCI_GETSELECTIONS);
    if (count < 2) return false;
    const long main = SendScintilla(SCI_GETMAINSELECTION);
    std::vector<long> extras;
    for (long i = 0; i < count; ++i) {
        // One real selection, with its anchor away from its caret, is enough to leave the key to
        // Scintilla. Collapsing to a single caret would lose it.
        if (SendScintilla(SCI_GETSELECTIONNCARET, i) != SendScintilla(SCI_GETSELECTIONNANCHOR, i)) return false;
        if (i != main) extras.push_back(SendScintilla(SCI_GETSELECTIONNCARET, i));
    }
    // Scintilla would move all carets, so the selections are reduced to the main one while it
    // handles the key.
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETSELECTIONNCARET, main));
    SendScintilla(SCI_CHOOSECARETX);
    QsciScintilla::keyPressEvent(event);
    const long moved = SendScintilla(SCI_GETCURRENTPOS);
    // SETSELECTION drops everything and starts again with the first extra caret, which exists
    // because there were at least two. The moved caret is added last, since the newest selection
    // becomes the main one.
    SendScintilla(SCI_SETSELECTION, extras.front(), extras.front());
    for (std::size_t i = 1; i < extras.size(); ++i) SendScintilla(SCI_ADDSELECTION, extras[i], extras[i]);
    SendScintilla(SCI_ADDSELECTION, moved, moved);
    return true;
}

// Tab goes to the next word start of the line above, when there is one.
bool TCodeEdit::smartTab() {
    // With a selection or several carets, Tab keeps its ordinary meaning.
    if (SendScintilla(SCI_GETSELECTIONS) != 1 || SendScintilla(SCI_GETSELECTIONEMPTY) == 0) return false;
    const int line = CaretLine(), column = CaretColumn();
    if (line <= 1) return false;
    const QByteArray above = LineBytes(line - 1);
    int target = -1;
    // Looks for a non-blank that follows a blank, to the right of the caret's column. Below the
    // line "  foo bar", a caret at column 1 goes to column 3 with two spaces, and one at column 3
    // goes to column 7 with four.
    for (int i = column; i < above.size(); ++i) {   // i is the 0-based byte after column-1
        const bool blankBefore = above[i - 1] == ' ' || above[i - 1] == '\t';
        if (i >= 1 && blankBefore && above[i] != ' ' && above[i] != '\t') {
            target = i + 1;
            break;
        }
    }
    // With no such word the target is still -1, and the key falls back to a normal Tab.
    if (target <= column) return false;
    const QByteArray spaces(target - column, ' ');
    // The selection is known to be empty, so replacing it inserts the spaces at the caret.
    SendScintilla(SCI_REPLACESEL, spaces.constData());
    return true;
}

void TCodeEdit::keyReleaseEvent(QKeyEvent* event) {
    QsciScintilla::keyReleaseEvent(event);
    if (KeyUpHandler) KeyUpHandler(this, event);
}

void TCodeEdit::wheelEvent(QWheelEvent* event) {
    // The event's own modifiers: a Ctrl released while the focus was elsewhere
    // never reaches a flag of ours.
    if (event->modifiers() & Qt::ControlModifier) {
        // The direction alone counts: one step up or down per event, or 0 for a purely sideways
        // movement.
        const int step = event->angleDelta().y() > 0 ? 1 : event->angleDelta().y() < 0 ? -1 : 0;
        if (step && ZoomHandler) ZoomHandler(this, step);
        // Accepted even without a step or a handler, so a Ctrl+wheel doesn't scroll and doesn't
        // reach Scintilla's own zoom.
        event->accept();
        return;
    }
    QsciScintilla::wheelEvent(event);
}

void TCodeEdit::onModified(int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
    if (loading) return;
    // The moves for a deletion have to be worked out while the old lines still exist. They wait in
    // pendingMoves for the notification that follows the deletion.
    if (type & SC_MOD_BEFOREDELETE) {
        pendingMoves = movedByDelete(position, length);
        return;
    }
    // Styling and marker changes are reported here too, among them those made further down by this
    // method; they stop at this test.
    if (!(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    std::vector<std::pair<int, int>> moves;
    // An insertion can be judged afterwards. For a deletion the stored moves are swapped out,
    // which also leaves pendingMoves empty for the next one.
    if (type & SC_MOD_INSERTTEXT) moves = movedByInsert(position, linesAdded);
    else moves.swap(pendingMoves);
    if (!moves.empty()) {
        // Scintilla's own marker moves differ (a deleted line's mark lands on
        // its neighbour), so the marks are set again from the moves.
        std::vector<int> lines = breakpoints;
        for (int& line : lines)
            for (auto [from, to] : moves)
                if (line == from) {
                    line = to;
                    break;
                }
        // A move to 0 stands for a line that was deleted.
        lines.erase(std::remove(lines.begin(), lines.end(), 0), lines.end());
        SetBreakpointLines(lines);
        // The owner gets the pairs of old and new line numbers, with 0 for a deleted line, after
        // the marks are already in place.
        if (BreakpointsMoved) BreakpointsMoved(this, moves);
    }
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, position));
    // Inserted text can span several lines and all of them are marked; after a deletion only the
    // line where the ends met is left to mark.
    const int last = (type & SC_MOD_INSERTTEXT) ? int(SendScintilla(SCI_LINEFROMPOSITION, position + length)) : first;
    (void)linesAdded;
    for (int l = first; l <= last; ++l) {
        SendScintilla(SCI_MARKERDELETE, l, MarkerSaved);
        // Adding a marker twice stacks two copies and a delete removes one of them, so it is added
        // only when absent. Otherwise MarkLinesSaved would leave a copy behind.
        if (!(SendScintilla(SCI_MARKERGET, l) & (1 << MarkerModified))) SendScintilla(SCI_MARKERADD, l, MarkerModified);
    }
    // Counted from 0, with -1 for none. The deletion made by trimLeftLine is left out, or it would
    // record the line the caret has just arrived on as typed on.
    if (!trimming) editedLine = int(SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS)));
    if (ChangeHandler) ChangeHandler(this);
}

std::vector<std::pair<int, int>> TCodeEdit::movedByInsert(long position, int linesAdded) const {
    std::vector<std::pair<int, int>> moves;
    if (linesAdded <= 0) return moves;
    const int line = int(SendScintilla(SCI_LINEFROMPOSITION, position)) + 1;
    const bool atStart = SendScintilla(SCI_POSITIONFROMLINE, line - 1) == position;
    for (int b : breakpoints)
        if (b > line || (b == line && atStart)) moves.emplace_back(b, b + linesAdded);
    return moves;
}

// A line is gone when none of its text is left; a line only cut into keeps
// its mark, on the line it joins.
std::vector<std::pair<int, int>> TCodeEdit::movedByDelete(long position, long length) const {
    std::vector<std::pair<int, int>> moves;
    const long end = position + length;
    // Runs before the deletion, so these are still the old line numbers.
    const int first = int(SendScintilla(SCI_LINEFROMPOSITION, position)) + 1;
    const int last = int(SendScintilla(SCI_LINEFROMPOSITION, end)) + 1;
    if (last == first) return moves;
    const bool firstGone = SendScintilla(SCI_POSITIONFROMLINE, first - 1) == position;
    // The last line survives if the deletion stops at its start or before its end. Its mark then
    // goes to the first line, which the rest of it joins.
    const bool lastKept = SendScintilla(SCI_POSITIONFROMLINE, last - 1) == end ||
                          SendScintilla(SCI_GETLINEENDPOSITION, last - 1) > end;
    for (int b : breakpoints) {
        if (b > last) moves.emplace_back(b, b - (last - first));
        else if (b == last) moves.emplace_back(b, lastKept ? first : 0);
        else if (b > first || (b == first && firstGone)) moves.emplace_back(b, 0);
    }
    return moves;
}

std::vector<int> TCodeEdit::BreakpointLines() const { return breakpoints; }

// Replaces all breakpoints. Lines outside the text and repeated lines are dropped, so the vector
// holds unique, sorted and existing lines that match the markers.
void TCodeEdit::SetBreakpointLines(const std::vector<int>& lines) {
    SendScintilla(SCI_MARKERDELETEALL, MarkerBreakpoint);
    // The member is emptied before the argument is read, so a caller must not pass breakpoints
    // itself but a copy, as LoadBytes does.
    breakpoints.clear();
    for (int line : lines) {
        if (line < 1 || line > LineCount()) continue;
        if (std::find(breakpoints.begin(), breakpoints.end(), line) != breakpoints.end()) continue;
        SendScintilla(SCI_MARKERADD, line - 1, MarkerBreakpoint);
        breakpoints.push_back(line);
    }
    std::sort(breakpoints.begin(), breakpoints.end());
}

// Moves the stop mark to a line; 0 or a line outside the text just removes it. The old marker and
// frame go first, so one line at most carries them.
void TCodeEdit::SetDebugLine(int line) {
    SendScintilla(SCI_MARKERDELETEALL, MarkerDebugLine);
    SendScintilla(SCI_SETINDICATORCURRENT, IndicatorDebugLine);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, SendScintilla(SCI_GETLENGTH));
    debugLine = 0;
    if (line < 1 || line > LineCount()) {
        showCaretLineUnlessStopped();
        return;
    }
    // From here on the number mostly says that there is a stop at all; DebugLine asks the marker
    // for the current line.
    debugLine = line;
    SendScintilla(SCI_MARKERADD, line - 1, MarkerDebugLine);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line - 1);
    SendScintilla(SCI_INDICATORFILLRANGE, start, SendScintilla(SCI_GETLINEENDPOSITION, line - 1) - start);
    showCaretLineUnlessStopped();
}

// The caret line's colour would hide the stop line's when the caret is on it.
void TCodeEdit::showCaretLineUnlessStopped() {
    const bool onStop = debugLine > 0 && DebugLine() == CaretLine();
    // This runs on every caret or content update, so Scintilla is told only when the state really
    // changes.
    if (onStop == caretLineHidden) return;
    caretLineHidden = onStop;
    SendScintilla(SCI_SETCARETLINEVISIBLE, !onStop);
}

int TCodeEdit::DebugLine() const {
    // The mark moves with edits; the line is where it is now.
    if (debugLine <= 0) return 0;
    // If the marker has vanished from the text the search returns -1, and the answer is 0 for no
    // stop line.
    const long line = SendScintilla(SCI_MARKERNEXT, 0, 1 << MarkerDebugLine);
    return line < 0 ? 0 : int(line) + 1;
}

// Trailing blanks go from a line the user typed on once the caret leaves it.
void TCodeEdit::trimLeftLine() {
    if (editedLine < 0 || editedLine >= LineCount()) return;
    const int line = editedLine;
    // Forgotten before the deletion, so the updates that the deletion causes don't start a second
    // trim.
    editedLine = -1;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    long cut = end;
    // Steps back over blanks from the line's end: "foo" followed by two spaces loses two bytes,
    // and a line of blanks alone becomes empty.
    while (cut > start) {
        const char c = char(SendScintilla(SCI_GETCHARAT, cut - 1));
        if (c != ' ' && c != '\t') break;
        --cut;
    }
    if (cut == end) return;
    // onModified still marks the line and calls ChangeHandler for this deletion; the flag only
    // keeps it from setting editedLine again.
    trimming = true;
    SendScintilla(SCI_DELETERANGE, cut, end - cut);
    trimming = false;
}

void TCodeEdit::onUpdateUi(int updated) {
    if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT)) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const int line = int(SendScintilla(SCI_LINEFROMPOSITION, caret));
        // Scintilla doesn't allow text changes from within SCN_MODIFIED, so onModified merely
        // notes the line and the trimming happens here. It waits until the caret is on another
        // line, so blanks being typed aren't taken away.
        if (line != lastCaretLine && editedLine >= 0 && editedLine != line) trimLeftLine();
        showCaretLineUnlessStopped();
        if (caret != lastCaretPos) {
            lastCaretPos = caret;
            lastCaretLine = line;
            // Starting a running timer begins its second anew.
            wordTimer.start();
            if (StatusHandler) StatusHandler(this);
        }
    }
    if ((updated & SC_UPDATE_V_SCROLL) && StatusHandler) StatusHandler(this);
}

bool TCodeEdit::eventFilter(QObject* watched, QEvent* event) {
    // The filter only listens: the event still goes on to QScintilla.
    if (watched == viewport() && event->type() == QEvent::Leave && MouseLeaveHandler) MouseLeaveHandler(this);
    return QsciScintilla::eventFilter(watched, event);
}

// After QScintilla's own handling, so that the cursor set here stays.
void TCodeEdit::mouseMoveEvent(QMouseEvent* event) {
    QsciScintilla::mouseMoveEvent(event);
    if (MouseMoveHandler) MouseMoveHandler(this, event->position().toPoint(), event->modifiers());
}

void TCodeEdit::mousePressEvent(QMouseEvent* event) {
    // A true result means the owner has used the click, and QScintilla doesn't move the caret or
    // start a selection.
    if (MouseDownHandler && MouseDownHandler(this, event->position().toPoint(), event->button(), event->modifiers()))
        return;
    QsciScintilla::mousePressEvent(event);
}

namespace {
const char* const kExplorerRow = "application/x-kivo-explorer-row";
// Reads the node id as decimal text from the drag data. Data that isn't a number gives -1, and the
// handler receives that value like any other id.
std::int32_t draggedNodeId(const QDropEvent* event) {
    bool ok = false;
    const std::int32_t id = event->mimeData()->data(kExplorerRow).toInt(&ok);
    return ok ? id : -1;
}
}  // namespace

void TCodeEdit::dragEnterEvent(QDragEnterEvent* event) {
    // Drags of other kinds, such as plain text, keep QScintilla's own behaviour.
    if (!event->mimeData()->hasFormat(kExplorerRow)) return QsciScintilla::dragEnterEvent(event);
    if (NodeDragHandler && NodeDragHandler(this, draggedNodeId(event))) event->acceptProposedAction();
    else event->ignore();
}

void TCodeEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasFormat(kExplorerRow)) return QsciScintilla::dragMoveEvent(event);
    // The owner is asked again while the drag moves, so its answer may change on the way and the
    // drop cursor follows it.
    if (NodeDragHandler && NodeDragHandler(this, draggedNodeId(event))) event->acceptProposedAction();
    else event->ignore();
}

void TCodeEdit::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasFormat(kExplorerRow)) return QsciScintilla::dropEvent(event);
    const std::int32_t id = draggedNodeId(event);
    // Asked once more at the drop itself, so NodeDropHandler runs only for a node accepted at that
    // moment.
    if (!NodeDragHandler || !NodeDragHandler(this, id)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The scroll area hands on its viewport's events in the viewport's coordinates.
    if (NodeDropHandler) NodeDropHandler(this, event->position().toPoint(), id);
}

void TCodeEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (!ContextMenuHandler) {
        QsciScintilla::contextMenuEvent(event);
        return;
    }
    const bool inClient = event->reason() == QContextMenuEvent::Mouse && viewport()->geometry().contains(event->pos());
    // For a menu opened from the keyboard, or outside the viewport, the handler gets an empty
    // point and false, so it has to test the flag before it uses the point.
    ContextMenuHandler(this, inClient ? viewport()->mapFrom(this, event->pos()) : QPoint(), inClient);
    event->accept();
}

void TCodeEdit::ShowGitView(bool on) {
    if (on == gitView) return;
    gitView = on;
    applyGutterView();
}

void TCodeEdit::applyGutterView() {
    // The two views share the space: one margin gets 4 pixels and the other none, so the text
    // doesn't shift on switching.
    setMarginWidth(MarginGit, gitView ? 4 : 0);
    setMarginWidth(MarginChanges, gitView ? 0 : 4);
    // Scintilla paints a marker that no visible margin shows as the background
    // of its line: the hidden margin's markers are made invisible instead.
    for (int m : {MarkerModified, MarkerSaved}) markerDefine(gitView ? Invisible : FullRectangle, m);
    for (int m : {MarkerGitAdded, MarkerGitModified}) markerDefine(gitView ? FullRectangle : Invisible, m);
    // In the other view the triangle markers are invisible. Forgetting the height makes
    // defineGitTriangles build them again, which it would skip for an unchanged line height.
    gitTriangleHeight = 0;
    if (gitView) defineGitTriangles();
    else
        for (int m : {MarkerGitDeletedAbove, MarkerGitDeletedBelow}) markerDefine(Invisible, m);
}

namespace {
// The red triangle of deleted lines, for a line of height h: at the top
// (above) or at the bottom of the line.
QImage deletedTriangle(int h, bool above) {
    QImage image(4, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Half the triangle's height, a third of the line but at least 3. For a line of 18 pixels it
    // is 6: the upper triangle covers 0 to 12 with its tip at 6, the lower one 6 to 18 with its
    // tip at 12.
    const int t = std::max(h / 3, 3);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xE0, 0x7A, 0x72));
    const QPointF top[3] = {{0, 0}, {4, qreal(t)}, {0, qreal(2 * t)}};
    const QPointF bottom[3] = {{0, qreal(h - 2 * t)}, {4, qreal(h - t)}, {0, qreal(h)}};
    painter.drawPolygon(above ? top : bottom, 3);
    return image;
}
}  // namespace

void TCodeEdit::defineGitTriangles() {
    // The images are as tall as a line, which changes with the font size. At least 1 is used
    // because an image without height would be null and couldn't be painted on.
    const int h = std::max(1, textHeight(0));
    if (h == gitTriangleHeight) return;
    gitTriangleHeight = h;
    markerDefine(deletedTriangle(h, true), MarkerGitDeletedAbove);
    markerDefine(deletedTriangle(h, false), MarkerGitDeletedBelow);
}

// Entry i describes line i + 1; entries beyond the text and lines without an entry get no mark.
// The marks are also set while the git view is hidden, so switching to it shows them at once.
void TCodeEdit::SetGitMarks(const std::vector<TLineChangeMark>& marks) {
    // The font size may have changed since the last call, so the triangles are checked against the
    // line height here.
    if (gitView) defineGitTriangles();
    for (int m = MarkerGitAdded; m <= MarkerGitDeletedBelow; ++m) SendScintilla(SCI_MARKERDELETEALL, m);
    const int count = std::min(int(marks.size()), LineCount());
    for (int line = 0; line < count; ++line) {
        const TLineChangeMark& mark = marks[size_t(line)];
        if (mark.Kind == 1) SendScintilla(SCI_MARKERADD, line, MarkerGitAdded);
        else if (mark.Kind == 2) SendScintilla(SCI_MARKERADD, line, MarkerGitModified);
        // Deletions are independent of the kind: a modified line can carry a triangle above, below
        // or both.
        if (mark.DeletedAbove) SendScintilla(SCI_MARKERADD, line, MarkerGitDeletedAbove);
        if (mark.DeletedBelow) SendScintilla(SCI_MARKERADD, line, MarkerGitDeletedBelow);
    }
    // A nonzero count tells ClearGitMarks that there may be something to remove, even if no entry
    // led to a marker.
    gitMarkCount = int(marks.size());
}

void TCodeEdit::ClearGitMarks() {
    if (gitMarkCount == 0) return;
    for (int m = MarkerGitAdded; m <= MarkerGitDeletedBelow; ++m) SendScintilla(SCI_MARKERDELETEALL, m);
    gitMarkCount = 0;
}

// Gives one group of signs per line, separated by spaces. An added line, an untouched one and a
// modified one with a deletion above it read "+ . ~^".
QString TCodeEdit::GitMarksText() const {
    QString out;
    for (int line = 0; line < LineCount(); ++line) {
        const long mask = SendScintilla(SCI_MARKERGET, line);
        QString c = mask & (1L << MarkerGitAdded) ? "+" : mask & (1L << MarkerGitModified) ? "~" : "";
        if (mask & (1L << MarkerGitDeletedAbove)) c += "^";
        if (mask & (1L << MarkerGitDeletedBelow)) c += "_";
        out += (c.isEmpty() ? QString(".") : c) + " ";
    }
    return out.trimmed();
}

long TCodeEdit::BytePosition(int line, int column) const {
    // Bytes, not characters: QScintilla's (line, index) would count "é" once.
    const long length = SendScintilla(SCI_GETLENGTH);
    if (line < 1) return 0;
    if (line > LineCount()) return length;
    // Limited by the document and not by the line, unlike PositionOf. If a line starts at 40 with
    // 10 bytes and an LF, column 12 gives 51, the start of the next line.
    return std::clamp(SendScintilla(SCI_POSITIONFROMLINE, line - 1) + std::max(column, 1) - 1, 0L, length);
}

// Replaces all ranges of this one indicator and leaves the others alone, so errors and warnings
// can be updated separately. End columns are exclusive.
void TCodeEdit::SetIndicatorRanges(int indicator, const std::vector<TByteRange>& ranges) {
    const long length = SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETINDICATORCURRENT, indicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    for (const TByteRange& r : ranges) {
        const long from = BytePosition(r.Line, r.Column);
        long to = BytePosition(r.EndLine, r.EndColumn);
        // An empty range still shows: one character under the place.
        if (to <= from) to = SendScintilla(SCI_POSITIONAFTER, from);
        // At the end of the document there is no character to widen an empty range to, and nothing
        // is drawn.
        if (to > from) SendScintilla(SCI_INDICATORFILLRANGE, from, to - from);
    }
}

int TCodeEdit::ConflictKindOf(int line) const {
    const long mask = SendScintilla(SCI_MARKERGET, line - 1);
    // If a line holds several conflict marks, the lowest kind is returned; 0 means none.
    for (int k = 0; k < 7; ++k)
        if (mask & (1L << (MarkerConflict + k))) return k + 1;
    return 0;
}

void TCodeEdit::SetConflictKinds(const std::vector<std::int32_t>& kinds) {
    const int count = LineCount();
    for (int line = 1; line <= count; ++line) {
        // Lines beyond the list count as kind 0, and a kind outside 1 to 7 also means no mark.
        const int want = line - 1 < int(kinds.size()) ? kinds[size_t(line - 1)] : 0;
        const long wantMask = want >= 1 && want <= 7 ? 1L << (MarkerConflict + want - 1) : 0;
        // Deleted lines leave their marks merged on a neighbour: a line may hold several.
        const long haveMask = SendScintilla(SCI_MARKERGET, line - 1) & kConflictMask;
        // Lines that are already right are left alone, so repeating a call with the same kinds
        // changes no marker.
        if (haveMask == wantMask) continue;
        for (int k = 0; k < 7; ++k)
            if (haveMask & (1L << (MarkerConflict + k))) SendScintilla(SCI_MARKERDELETE, line - 1, MarkerConflict + k);
        if (wantMask) SendScintilla(SCI_MARKERADD, line - 1, MarkerConflict + want - 1);
    }
}

QStringList TCodeEdit::Lines() const {
    QStringList lines;
    const int count = LineCount();
    lines.reserve(count);
    for (int line = 1; line <= count; ++line) lines << QString::fromUtf8(LineBytes(line));
    return lines;
}

bool TCodeEdit::TextPositionAt(QPoint point, int& line, int& column) const {
    // The "close" variant returns -1 when the point isn't near any text, for example to the right
    // of a short line. In that case line and column keep their values.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINTCLOSE, static_cast<unsigned long>(point.x()), long(point.y()));
    if (pos < 0) return false;
    line = LineOfPosition(pos);
    column = ColumnOfPosition(pos);
    return true;
}

int TCodeEdit::LineAtPoint(QPoint point) const {
    // This variant returns the nearest position even for a point in empty space, so the height
    // test below has to decide whether the line was really hit.
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(point.x(), 0)),
                                   long(point.y()));
    if (pos < 0) return 0;
    const int line = LineOfPosition(pos);
    const long top = SendScintilla(SCI_POINTYFROMPOSITION, 0UL, pos);
    const long height = SendScintilla(SCI_TEXTHEIGHT, static_cast<unsigned long>(line - 1));
    // Below the last line the nearest position is still on that line. If its top is at 180 and it
    // is 18 high, a point at 250 lies outside and gives 0.
    return point.y() >= top && point.y() < top + height ? line : 0;
}

bool TCodeEdit::WordAt(int line, int column, int& start, int& end) const {
    const QByteArray bytes = LineBytes(line);
    // Both ends start at the column and spread over identifier bytes. In "x = foo1;" column 6
    // gives start 5 and an exclusive end 9; column 9, directly behind the word, gives the same.
    // With no identifier on either side the result is false.
    int a = column - 1, b = column - 1;
    while (a > 0 && IsKivoIdentifierByte(std::uint8_t(bytes[a - 1]))) --a;
    while (b < bytes.size() && IsKivoIdentifierByte(std::uint8_t(bytes[b]))) ++b;
    if (b <= a) return false;
    start = a + 1;
    end = b + 1;
    return true;
}
