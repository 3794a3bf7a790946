/*
 * Keeps source files open in tabs and carries them through loading, editing, saving and
 * reconciling with the disk. A tab's record is found in tabTable by its sheet, and the star in the
 * caption is the unsaved state that closing and reloading go by. Callbacks set in SetUpTabEditor
 * bring keys, mouse, edits and caret moves here, while timers put off analysis, git comparison and
 * hints. A tab lent by another window becomes the active one but has no sheet, so it is neither
 * marked nor written here. Breakpoints live in the debug service, and the gutter is redrawn from
 * it.
 */
#include "editor/widgets/uCodeEditor.h"

#include "editor/uCodeCompletionManager.h"
#include "editor/uGitBaseLoader.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditorColours.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "editor/widgets/uMinimap.h"
#include "editor/widgets/uSynKIVOColor.h"
#include "language/widgets/uScintillaIndentTarget.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"
#include "shell/uDebugSessionService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uShrinkingToolButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Turns null by itself once the window is destroyed. closeEvent clears it earlier, because with
// WA_DeleteOnClose the deletion comes after the close.
QPointer<TFormSourceCode> FormSourceCode;

namespace {
// Added to the caption of a tab with unsaved edits. TabIsMarked looks for the '*' and clearMark
// removes this exact text, so the two must stay in step with it.
const QString kMark = " *";

// Equal when only ASCII letters differ in case; every other character exact.
bool sameTextAscii(const QString& a, const QString& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Adding 32 takes 'K' (75) to 'k' (107). An accented capital is outside A to Z and stays
        // as it is, so it differs from its small letter.
        if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

QString baseName(const QString& path) { return QFileInfo(path).fileName(); }

void message(const QString& text, TMsgDlgType type = TMsgDlgType::mtInformation) {
    uDialogs::ShowMessage("Code Editor", text, type);
}

// Up to this size a file is analysed before its tab shows (a few
// milliseconds); a larger one paints first.
constexpr std::int64_t kAnalysisAtOpenBytes = 128 * 1024;
// Long enough for the first paint to come first.
constexpr int kAnalysisAfterOpenMs = 20;

QToolButton* toolButton(QWidget* parent, const char* name, const QString& text, const QString& tip) {
    auto* b = new TShrinkingToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}
}  // namespace

TFormSourceCode::TFormSourceCode(QWidget* parent) : QWidget(parent), intelligence(CreateCodeIntelligence()) {
    setObjectName("FormSourceCode");
    setWindowTitle("Code Editor");
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet("TFormSourceCode { background: #262931; } QLabel { color: #9AA0AE; font-weight: bold; }"
                  "QToolButton { color: #D6DAE2; } QToolButton:hover { background: #454C5C; color: white; }"
                  "QToolButton:pressed { background: #1A63A6; color: white; }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* tools = new QWidget(this);
    tools->setObjectName("BCPanel1");
    tools->setFixedHeight(50);
    auto* row = new QHBoxLayout(tools);
    BCBNew = toolButton(tools, "BCBNew", "New", "New File");
    BCBOpen = toolButton(tools, "BCBOpen", "Open", "Open File");
    BCBSave = toolButton(tools, "BCBSave", "Save", "Save File");
    BCBClose = toolButton(tools, "BCBClose", "Close", "Close Tab");
    btPrev = toolButton(tools, "btPrev", "<", "Back");
    btNext = toolButton(tools, "btNext", ">", "Forward");
    BCBFind = toolButton(tools, "BCBFind", "Find", "Find");
    BCBBeautifier = toolButton(tools, "BCBBeautifier", "Beautifier", "Beautifier");
    const QVector<QPixmap> icons = TDataModule1::LoadList(
        QCoreApplication::applicationDirPath(),
        {"Code File_48px.png", "Open_48px.png", "Save_48px.png", "Close Window_48px.png", "Search_48px.png",
         "Gears_48px.png"},
        24);
    // Each number is a position in the icon file list above: BCBFind takes 4, the fifth name.
    // Reordering that list means changing these numbers too.
    const std::pair<QToolButton*, int> withIcons[] = {{BCBNew, 0}, {BCBOpen, 1}, {BCBSave, 2},
                                                      {BCBClose, 3}, {BCBFind, 4}, {BCBBeautifier, 5}};
    for (auto [button, index] : withIcons) {
        button->setIcon(QIcon(icons[index]));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    for (QToolButton* b : {BCBNew, BCBOpen, BCBSave, BCBClose, btPrev, btNext, BCBFind, BCBBeautifier}) row->addWidget(b);
    row->addStretch();
    edtSymbolFilter = new QLineEdit(tools);
    edtSymbolFilter->setObjectName("edtSymbolFilter");
    // Grows to its full width before the gap does, and gives way on a narrow screen.
    edtSymbolFilter->setMinimumWidth(140);
    edtSymbolFilter->setMaximumWidth(383);
    edtSymbolFilter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(edtSymbolFilter, 100);
    column->addWidget(tools);
    connect(BCBNew, &QToolButton::clicked, this, &TFormSourceCode::BCBNewClick);
    connect(BCBOpen, &QToolButton::clicked, this, &TFormSourceCode::BCBOpenClick);
    connect(BCBSave, &QToolButton::clicked, this, &TFormSourceCode::BCBSaveClick);
    connect(BCBClose, &QToolButton::clicked, this, &TFormSourceCode::BCBCloseClick);
    connect(btPrev, &QToolButton::clicked, this, &TFormSourceCode::btPrevClick);
    connect(btNext, &QToolButton::clicked, this, &TFormSourceCode::btNextClick);
    connect(BCBFind, &QToolButton::clicked, this, &TFormSourceCode::BCBFindClick);
    connect(BCBBeautifier, &QToolButton::clicked, this, &TFormSourceCode::BCBBeautifierClick);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setMovable(true);
    PageControl1->tabBar()->setFont(QFont("DejaVu Sans Mono", 9));
    PageControl1->setStyleSheet("QTabWidget::pane { border: 0; background: #1E2027; }");
    pnBackgroundTab = new QWidget(this);
    pnBackgroundTab->setObjectName("pnBackgroundTab");
    pnBackgroundTab->setAutoFillBackground(true);
    pnBackgroundTab->setStyleSheet("background: #1E2027;");
    // The page control and the background panel share this place with equal stretch. One is shown
    // while the other is hidden: openSheet brings up the pages, showEmpty the panel.
    column->addWidget(PageControl1, 1);
    column->addWidget(pnBackgroundTab, 1);
    PageControl1->hide();
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) { PageControl1Change(); });
    // Before the user's click changes the page: the place being left goes into the history.
    connect(PageControl1, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index != PageControl1->currentIndex()) PushNavigation();
    });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setFixedHeight(29);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        if (i == 0) StatusPanels[i]->setFixedWidth(20);
        if (i == 1) {
            StatusPanels[i]->setFixedWidth(150);
            StatusPanels[i]->setAlignment(Qt::AlignCenter);
        }
        StatusBar1->addWidget(StatusPanels[i], i == 2 ? 1 : 0);
    }
    column->addWidget(StatusBar1);
    setStatus(1, "  1 : 1");

    // Once a second the open files are compared with the disk and the git head is checked. This
    // timer repeats; the others set up here are single-shot.
    DiskTimer.setInterval(1000);
    connect(&DiskTimer, &QTimer::timeout, this, [this] {
        CheckFilesChangedOnDisk();
        CheckGitHead();
    });
    ASTUpdateTimer.setSingleShot(true);
    connect(&ASTUpdateTimer, &QTimer::timeout, this, &TFormSourceCode::ASTUpdateTimerTimer);
    // Single-shot with a 300 ms interval: starting it again restarts the wait, so a burst of edits
    // can end in one comparison. It serves the page shown, not a lent tab.
    GitDiffTimer.setInterval(300);
    GitDiffTimer.setSingleShot(true);
    connect(&GitDiffTimer, &QTimer::timeout, this, [this] {
        GitDiffTimer.stop();
        UpdateGitBaseline(GetActivePageTab());
    });
    DiskTimer.start();
    // CaretMoved restarts this timer, so the signature hint is updated once the caret has rested
    // for 200 ms.
    HintTimer.setInterval(200);
    HintTimer.setSingleShot(true);
    connect(&HintTimer, &QTimer::timeout, this, [this] {
        // Without a tab or its editor a hint left on screen would no longer apply.
        if (auto* tab = GetActiveTab(); tab && tab->Editor) intelligence->UpdateSignatureHint(tab->Editor);
        else intelligence->HideHints();
    });
    // Started when the mouse reaches another text position. The position itself waits in
    // lastHoverLine and lastHoverColumn until the timer fires.
    HoverTimer.setInterval(400);
    HoverTimer.setSingleShot(true);
    connect(&HoverTimer, &QTimer::timeout, this, &TFormSourceCode::HoverTimerTimer);

    createSearchPanel();
    createPopupMenu();
    createSymbolList();
    createDropMenus();
    createButtonMenus();
    // The hook goes through the global pointer rather than this, so it answers false once
    // FormSourceCode has been cleared.
    NodeEditedHook = [](TProjectNode* node) { return FormSourceCode && FormSourceCode->NodeHasUnsavedChanges(node); };
    updateHistoryButtons();
}

TFormSourceCode::~TFormSourceCode() {
    // Set first: CloseAllTabs, the save functions and the disk check test it and return at once if
    // something calls them during the teardown.
    destroying = true;
    // A load still running delivers nowhere; nothing here waits for git.
    if (gitReceiver) gitReceiver->Release();
    NodeEditedHook = nullptr;
    DiskTimer.stop();
    // keys() returns a copy of the keys, so taking entries out of the table inside the loop does
    // not disturb the iteration.
    for (QWidget* sheet : tabTable.keys()) {
        TCodeEditorTabData* tab = tabTable.take(sheet);
        // The minimap is a child of the sheet and outlives the record, so it lets go of the editor
        // before the record is deleted.
        if (tab->Minimap) tab->Minimap->Detach();
        delete tab;
    }
}

void TFormSourceCode::SetCodeIntelligence(std::unique_ptr<ICodeIntelligence> i) {
    // A null argument installs a plain ICodeIntelligence, which lets the rest of the class call
    // through the pointer without testing it.
    intelligence = i ? std::move(i) : std::make_unique<ICodeIntelligence>();
}

// ---------------------------------------------------------------------------
// Lookups

TCodeEditorTabData* TFormSourceCode::GetActiveTab() const { return externalTab ? externalTab : GetActivePageTab(); }

TCodeEditorTabData* TFormSourceCode::GetActivePageTab() const {
    QWidget* sheet = PageControl1 ? PageControl1->currentWidget() : nullptr;
    return sheet ? tabTable.value(sheet) : nullptr;
}

TCodeEditorTabData* TFormSourceCode::FindTabByFileName(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    TCodeEditorTabData* folded = nullptr;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TCodeEditorTabData* tab = tabTable.value(PageControl1->widget(i));
        if (!tab) continue;
        // An exact path wins at once, wherever its tab stands. A path differing in ASCII case is
        // only remembered: with tabs "a.kvo" and "A.kvo", asking for "A.kvo" gives the second, and
        // asking for "A.KVO" gives the first.
        if (tab->FileName == path) return tab;
        if (!folded && sameTextAscii(tab->FileName, path)) folded = tab;
    }
    return folded;
}

bool TFormSourceCode::IsFileOpenInTab(TProjectNode* node) const {
    if (!node) return false;
    for (const TCodeEditorTabData* tab : tabTable)
        if (tab->ProjectNode == node) return true;
    return false;
}

bool TFormSourceCode::NodeHasUnsavedChanges(TProjectNode* node) const {
    if (!node) return false;
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it)
        if (it.value()->ProjectNode == node && TabIsMarked(it.value())) return true;
    return false;
}

TCodeEditorTabData* TFormSourceCode::TabOfEditor(const QWidget* editor) const {
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it)
        if (it.value()->Editor == editor) return it.value();
    return nullptr;
}

void TFormSourceCode::SetExternalTab(TCodeEditorTabData* tab) {
    if (tab == externalTab) return;
    // Hints and pending timers belong to the tab that was active, so they are stopped before
    // another one takes over. A pending analysis is dropped too; the tab's ASTDirty flag still
    // says that it is due.
    HintTimer.stop();
    HoverTimer.stop();
    intelligence->HideHints();
    externalTab = tab;
    ASTUpdateTimer.stop();
}

QWidget* TFormSourceCode::SheetOfTab(const TCodeEditorTabData* tab) const {
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it)
        if (it.value() == tab) return it.key();
    return nullptr;
}

QString TFormSourceCode::CaptionOf(const TCodeEditorTabData* tab) const {
    QWidget* sheet = SheetOfTab(tab);
    // A tab without a sheet, such as a lent one, has an empty caption, so TabIsMarked answers
    // false for it.
    return sheet ? PageControl1->tabText(PageControl1->indexOf(sheet)) : QString();
}

bool TFormSourceCode::TabIsMarked(const TCodeEditorTabData* tab) const { return CaptionOf(tab).contains('*'); }

int TFormSourceCode::TabCount() const { return PageControl1->count(); }

void TFormSourceCode::setStatus(int panel, const QString& text) { StatusPanels[panel]->setText(text); }

void TFormSourceCode::setCaption(QWidget* sheet, const QString& caption) {
    PageControl1->setTabText(PageControl1->indexOf(sheet), caption);
}

void TFormSourceCode::clearMark(QWidget* sheet) {
    if (!sheet) return;
    QString caption = PageControl1->tabText(PageControl1->indexOf(sheet));
    // Setting the text only when there is a star avoids a needless change of the tab bar.
    if (caption.contains('*')) setCaption(sheet, caption.remove(kMark));
}

// ---------------------------------------------------------------------------
// Opening and closing

void TFormSourceCode::StoreTabState(TCodeEditorTabData* tab) {
    if (!tab || !ProjectManager) return;
    // The node is looked up by its id instead of through the tab's pointer, so a node that has
    // left the project is simply not found.
    if (TProjectNode* node = ProjectManager->FindNodeById(tab->NodeId)) {
        node->FileSize = tab->FileSize;
        if (tab->IsCode) node->IsASTDirty = false;
    }
}

void TFormSourceCode::RestoreTabState(TCodeEditorTabData* tab) {
    if (!tab) return;
    if (TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(tab->NodeId) : nullptr) {
        // The size stored with the node replaces the tab's own, so StoreTabState must have run
        // after the last change of FileSize. Without a node the tab keeps what it has.
        tab->FileSize = node->FileSize;
    }
    setStatus(2, "  " + tab->FileName);
}

void TFormSourceCode::OpenNode(TProjectNode* node) {
    const bool hadTabs = PageControl1->count() > 0;
    // The place being left is recorded before anything changes the active tab. With no tab open
    // there is none, so the first file's place is pushed after it has opened, at the end of this
    // method.
    if (hadTabs) PushNavigation();
    StoreTabState(GetActivePageTab());
    if (!node) {
        message("Node not found.");
        return;
    }
    // One buffer per file: a second tab would let one save overwrite the other's edits.
    if (IsFileOpenInTab(node)) {
        ShowTab(node);
        // An already open tab may hold completion data attached earlier, so it is attached again
        // to the node and the current project.
        if (TCodeEditorTabData* tab = GetActivePageTab(); tab && tab->Completion && tab->ProjectNode == node)
            tab->Completion->AttachProject(node, ProjectManager);
        return;
    }
    const QString path = node->FullPath;
    if (const QString problem = EditorFileProblem(path); !problem.isEmpty()) {
        message(problem);
        return;
    }
    // On failure SetUpTabEditor has told the user already, and the history gets no entry for a
    // file that did not open.
    if (!openSheet(node, path, true)) return;
    if (!hadTabs) PushNavigation();
}

TCodeEditorTabData* TFormSourceCode::openSheet(TProjectNode* node, const QString& path, bool load) {
    auto* sheet = new QWidget;
    auto tab = std::make_unique<TCodeEditorTabData>();
    tab->ProjectNode = node;
    tab->NodeId = node->ID;
    tab->FileName = path;
    tab->IsCode = TProjectNode::IsCodeFile(node);
    // Analysis is due when the node has no syntax tree yet or its tree is marked as out of date.
    // Files that are not code are never due.
    tab->ASTDirty = tab->IsCode && (!node->AST || node->IsASTDirty);
    // Until this succeeds the record belongs to the unique_ptr and the sheet has no parent, so a
    // failed read leaves nothing behind once the sheet is deleted.
    if (!SetUpTabEditor(sheet, load, path, *tab)) {
        delete sheet;
        return nullptr;
    }
    pnBackgroundTab->hide();
    PageControl1->show();
    TCodeEditorTabData* record = tab.release();
    // The record must be in the table before addTab. The first page added becomes current at once,
    // and PageControl1Change then looks its record up by the sheet.
    tabTable.insert(sheet, record);
    record->DiskStamp = ReadFileStamp(path);
    PageControl1->addTab(sheet, baseName(path));
    // This also gives the editor the focus and shows the path in the status bar. A page that was
    // not current yet runs PageControl1Change on the way.
    ActivateSheet(sheet);
    edtSymbolFilter->clear();
    // With a lent tab in force the new page is not the active tab, so it is not analysed from
    // here.
    if (record->IsCode && record == GetActiveTab()) RefreshShownCodeAnalysis(record);
    return record;
}

bool TFormSourceCode::SetUpTabEditor(QWidget* sheet, bool load, const QString& path, TCodeEditorTabData& tab) {
    // A file that does not exist, or one that is not to be loaded, starts as empty text with "\n"
    // as the break for typed lines.
    TEditorFileText text;
    text.LineBreak = "\n";
    tab.FileSize = 0;
    if (load && QFileInfo::exists(path)) {
        QString error;
        // The file is read before any widget is made, so after an error the caller has just a bare
        // sheet to delete.
        if (!ReadEditorFile(path, text, error)) {
            message("Could not open \"" + baseName(path) + "\": " + error, TMsgDlgType::mtError);
            return false;
        }
        // The size counts the byte-order mark as well: a 3-byte mark and 100 bytes of text make
        // 103, the same total that a save writes.
        tab.FileSize = text.Bom.size() + text.Bytes.size();
    }
    auto* row = new QHBoxLayout(sheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sheet->setStyleSheet("background: #1A1C22;");
    auto* editor = new TCodeEdit(sheet);
    editor->setObjectName("Editor");
    row->addWidget(editor, 1);
    tab.Editor = editor;
    if (tab.IsCode) {
        tab.Highlighter = new TSynKIVOColor(editor);
        editor->SetHighlighter(tab.Highlighter);
        // The indenter reads the fold levels the highlighter leaves in the document.
        editor->AfterLineBreak = [this](TCodeEdit* e) {
            // The widths are copied from the beautifier at each line break, so a changed setting
            // applies from the next Enter without setting the editor up again.
            beautifier.LexicalIndenter.IndentWidth = beautifier.IndentWidth;
            beautifier.LexicalIndenter.UseSpaces = beautifier.UseSpaces;
            TScintillaIndentTarget target(*e);
            beautifier.LexicalIndenter.IndentNewLine(target);
        };
        editor->AfterTypedChar = [this](TCodeEdit* e, char) {
            TScintillaIndentTarget target(*e);
            beautifier.LexicalIndenter.UnindentLine(target);
        };
        SetUpCompletion(tab);
    }
    editor->KeyDownHandler = [this](TCodeEdit* e, QKeyEvent* k) { return EditorKeyDown(e, k); };
    editor->KeyUpHandler = [this](TCodeEdit* e, QKeyEvent* k) { EditorKeyUp(e, k); };
    editor->ZoomHandler = [this](TCodeEdit* e, int step) { EditorMouseWheel(e, step); };
    editor->StatusHandler = [this](TCodeEdit* e) { EditorStatusChange(e); };
    editor->MouseMoveHandler = [this](TCodeEdit* e, QPoint p, Qt::KeyboardModifiers m) { EditorMouseMove(e, p, m); };
    editor->MouseDownHandler = [this](TCodeEdit* e, QPoint p, Qt::MouseButton b, Qt::KeyboardModifiers m) {
        return EditorMouseDown(e, p, b, m);
    };
    editor->MouseLeaveHandler = [this](TCodeEdit* e) { EditorMouseLeave(e); };
    editor->BreakpointsMoved = [this](TCodeEdit* e, const std::vector<std::pair<int, int>>& moves) {
        breakpointsMoved(e, moves);
    };
    // QScintilla counts margin lines from 0, while the rest of this class counts from 1; the + 1
    // is the only place where a click is converted.
    connect(editor, &QsciScintilla::marginClicked, this,
            [this, editor](int margin, int line, Qt::KeyboardModifiers) { EditorGutterClick(editor, margin, line + 1); });
    // Runs after a user edit and does the cheap work at once: the star, the flags and the conflict
    // marks. Analysis and the git comparison are left to timers.
    editor->ChangeHandler = [this](TCodeEdit* e) {
        // The reload's own replacement of the text is no edit.
        if (reloading) return;
        MarkTabModified(e);
        if (TCodeEditorTabData* t = TabOfEditor(e)) {
            t->Saved = false;
            t->ASTDirty = t->IsCode;
            RefreshConflictMarks(t);
            if (t->IsCode) {
                // Lines as the file has them: not the empty one after a final break.
                const int lines = e->LineCount() - (e->LineCount() > 1 && e->LineBytes(e->LineCount()).isEmpty());
                ASTUpdateTimer.setInterval(AnalysisInterval(lines));
                // Starting a running timer restarts it, so the analysis waits for a pause in
                // typing. The wait depends on the number of lines.
                ASTUpdateTimer.start();
            }
        }
        ScheduleGitDiff(e);
    };
    editor->NodeDragHandler = [this](TCodeEdit*, std::int32_t id) { return EditorDragOver(id); };
    editor->NodeDropHandler = [this](TCodeEdit* e, QPoint point, std::int32_t id) { EditorDragDrop(e, point, id); };
    editor->ContextMenuHandler = [this](TCodeEdit* e, QPoint point, bool inClient) {
        PopupMenu1Popup(e, point, inClient);
        // A menu opened away from the text, for instance with the keyboard, has no useful point
        // and appears at the centre of the editor.
        PopupMenu1->popup(inClient ? e->viewport()->mapToGlobal(point) : e->mapToGlobal(e->rect().center()));
    };
    tab.Bom = text.Bom;
    // The tab is not in tabTable yet, so a handler that fires during this first load finds no
    // record through TabOfEditor and marks nothing as modified.
    editor->LoadBytes(text.Bytes, text.LineBreak);
    auto* minimap = new TCodeMinimap(sheet);
    minimap->BackgroundColor = 0x1A1C22;
    minimap->ViewportFrameColor = 0x3C4250;
    row->addWidget(minimap);
    tab.Minimap = minimap;
    // The minimap is built after the text is loaded, so its first picture already shows the file.
    minimap->SetEditor(editor);
    minimap->RebuildNow();
    RefreshConflictMarks(&tab);
    return true;
}

void TFormSourceCode::RefreshShownCodeAnalysis(TCodeEditorTabData* tab) {
    if (!tab || tab == externalTab) return;
    // A tab that is not dirty goes ahead at once whatever its size, and so does a dirty one up to
    // the limit: 131072 bytes is still small, 131073 is put off.
    if (!tab->ASTDirty || tab->FileSize <= kAnalysisAtOpenBytes) {
        RefreshCodeAnalysis(tab);
        return;
    }
    // A large file shows its first screen before its analysis runs; the
    // marks follow when it is done.
    QTimer::singleShot(kAnalysisAfterOpenMs, this, [this, editor = QPointer<TCodeEdit>(tab->Editor)] {
        if (TCodeEditorTabData* shown = editor ? TabOfEditor(editor) : nullptr) RefreshCodeAnalysis(shown);
    });
}

void TFormSourceCode::ActivateSheet(QWidget* sheet) {
    PageControl1->setCurrentWidget(sheet);
    TCodeEditorTabData* tab = tabTable.value(sheet);
    // The focus is set here as well, because a sheet that is current already sends no change
    // signal and PageControl1Change does not run.
    if (tab && tab->Editor) tab->Editor->setFocus();
    RestoreTabState(tab);
}

void TFormSourceCode::PageControl1Change() {
    // A hint of the page left no longer applies.
    HintTimer.stop();
    intelligence->HideHints();
    // The tab left is analysed with its last edits, so its marks and the
    // error list are current when the user comes back.
    QWidget* current = PageControl1->currentWidget();
    // Sheets are compared so that the page shown is not treated as the one just left. A sheet
    // closed meanwhile has no record any more and is passed over.
    if (lastPageSheet && lastPageSheet != current) {
        TCodeEditorTabData* left = tabTable.value(lastPageSheet.data());
        if (left && left->IsCode && left->ASTDirty && left != externalTab) RefreshCodeAnalysis(left);
    }
    lastPageSheet = current;
    TCodeEditorTabData* tab = GetActivePageTab();
    if (!tab || !tab->Editor) return;
    lastCaretLine = tab->Editor->CaretLine();
    lastCaretColumn = tab->Editor->CaretColumn();
    setStatus(1, QString("  %1 : %2").arg(lastCaretLine).arg(lastCaretColumn));
    setStatus(2, "  " + tab->FileName);
    if (tab->IsCode) {
        RefreshShownCodeAnalysis(tab);
        RefreshBreakpointMarks();
        BuildSymbolList();
    }
    tab->Editor->setFocus();
    // The panel is placed again because it lies over a page and the page has changed.
    if (pnSearchPanel->isVisible()) PlaceSearchPanel();
    // The git baseline and the conflict marks are refreshed for files of every kind, code or not.
    UpdateGitBaseline(tab);
    RefreshConflictMarks(tab);
}

void TFormSourceCode::OpenNodeById(std::int32_t id) {
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(id) : nullptr;
    if (!node) {
        message("Resource not found.");
        return;
    }
    // ShowTab records the place being left by itself; when a new tab is opened, recording it is up
    // to the caller, as BCBOpenClick does.
    if (IsFileOpenInTab(node)) {
        ShowTab(node);
        return;
    }
    if (const QString problem = EditorFileProblem(node->FullPath); !problem.isEmpty()) {
        message(problem);
        return;
    }
    openSheet(node, node->FullPath, true);
}

void TFormSourceCode::ShowTab(TProjectNode* node) {
    // Must come before the page changes, since it reads the caret of the tab that is still active.
    PushNavigation();
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it) {
        if (it.value()->ProjectNode != node) continue;
        StoreTabState(GetActivePageTab());
        PageControl1->setCurrentWidget(it.key());
        RestoreTabState(it.value());
        return;
    }
}

void TFormSourceCode::removeSheet(QWidget* sheet) {
    TCodeEditorTabData* tab = tabTable.take(sheet);
    // A closed tab must not remain the lent one: GetActiveTab would go on returning the deleted
    // record.
    if (tab == externalTab) externalTab = nullptr;
    if (tab && tab->Minimap) tab->Minimap->Detach();
    delete tab;
    // Removing the current page would send currentChanged while the record is gone and the sheet
    // still exists. With the signals blocked, the change is handled once, after everything has
    // been removed.
    PageControl1->blockSignals(true);
    PageControl1->removeTab(PageControl1->indexOf(sheet));
    PageControl1->blockSignals(false);
    delete sheet;
    if (PageControl1->count() == 0) showEmpty();
    else PageControl1Change();
}

void TFormSourceCode::showEmpty() {
    // No tab: no hint applies any more.
    HintTimer.stop();
    HoverTimer.stop();
    intelligence->HideHints();
    PageControl1->hide();
    pnBackgroundTab->show();
    pnSearchPanel->hide();
    setStatus(1, "  1 : 1");
    setStatus(2, "");
}

void TFormSourceCode::CloseTabOfNode(std::int32_t id) {
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it) {
        // This asks nothing about unsaved edits. The return right after removeSheet is needed,
        // because the entry has left the table and the iterator no longer holds.
        if (it.value()->NodeId == id) {
            removeSheet(it.key());
            return;
        }
    }
}

void TFormSourceCode::CloseAllTabs() {
    if (destroying) return;
    while (PageControl1->count() > 0) removeSheet(PageControl1->widget(0));
    showEmpty();
}

void TFormSourceCode::UpdateRenamedNode(TProjectNode* node) {
    for (auto it = tabTable.begin(); it != tabTable.end(); ++it) {
        if (it.value()->ProjectNode != node) continue;
        // The unsaved mark stays: the caption decides the questions on closing.
        const bool marked = TabIsMarked(it.value());
        // From here on saves and disk checks use the new path. The breakpoint marks are also
        // matched by this name.
        it.value()->FileName = node->FullPath;
        setCaption(it.key(), node->Name + (marked ? kMark : QString()));
        if (PageControl1->currentWidget() == it.key()) setStatus(2, "  " + node->FullPath);
        return;
    }
}

TProjectNode* TFormSourceCode::FindCodeFolder() const {
    if (!ProjectManager) return nullptr;
    for (const auto& root : ProjectManager->RootNodes)
        if (root->NodeType == pntFolder && root->Name == "Code") return root.get();
    return nullptr;
}

void TFormSourceCode::NewCodeFile(const QString& fileName) {
    // Finding the folder also proves that ProjectManager is set, so the line building the path may
    // use it without a test.
    if (!FindCodeFolder()) {
        message("The \"Code\" node was not found.");
        return;
    }
    const QString path = QDir(ProjectManager->ProjectFolder).filePath("Code/" + fileName);
    if (QFileInfo::exists(path)) {
        message("The file \"" + fileName + "\" already exists.");
        return;
    }
    QFile file(path);
    // NewOnly makes the open fail if the file has appeared since the check above, so an existing
    // file is not truncated.
    if (!file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) {
        message("Error creating the file \"" + fileName + "\".");
        return;
    }
    file.close();
    // The file was just made empty, so its tab starts without reading it.
    AddFileTab(path, false);
}

void TFormSourceCode::AddFileTab(const QString& path, bool load) {
    if (!ProjectManager) return;
    StoreTabState(GetActivePageTab());
    TProjectNode* folder = FindCodeFolder();
    TProjectNode* node = nullptr;
    try {
        // Without a Code folder the parent id is -1. A refusal arrives as an exception, whose
        // message is shown, and no tab opens.
        node = ProjectManager->AddCodeFile(path, folder ? folder->ID : -1);
    } catch (const EIdeError& e) {
        message(e.Message, TMsgDlgType::mtError);
        return;
    }
    if (!node) return;
    openSheet(node, path, load);
}

void TFormSourceCode::BCBNewClick() {
    QString name;
    if (!uPrompts::InputQuery("New File", "Enter the name of the new file:", name)) return;
    if (!IsValidFileName(name)) {
        message("Invalid file name.");
        return;
    }
    // The extension comes before the search for duplicates, so the folder is asked about the name
    // the file will really have.
    EnsureExtension(name, ".kvo");
    TProjectNode* code = ProjectManager ? ProjectManager->FindFolderByName("Code") : nullptr;
    if (code && TProjectManager::FolderHasFile(name, code)) {
        message("The file already exists at the selected project level.");
        return;
    }
    NewCodeFile(name);
}

void TFormSourceCode::BCBOpenClick() {
    const QString projectFolder = ProjectManager ? ProjectManager->ProjectFolder : QString();
    // The dialog starts in the project folder if that still exists, otherwise in the current
    // directory.
    const QString start = !projectFolder.isEmpty() && QDir(projectFolder).exists() ? projectFolder : QDir::currentPath();
    QString path;
    if (!uPrompts::GetOpenFileName("Open File", start, "KVO Files (*.kvo)", path)) return;
    const QFileInfo info(path);
    if (const QString problem = EditorFileProblem(path); !problem.isEmpty()) {
        message(problem);
        return;
    }
    const QString name = info.fileName();
    // The project is searched by file name alone. If it knows a file of that name, the project's
    // file is opened, even when the one picked lies in another folder.
    if (TProjectNode* node = ProjectManager ? ProjectManager->FindNodeByFileName(name) : nullptr) {
        if (IsFileOpenInTab(node)) {
            ShowTab(node);
        } else {
            PushNavigation();
            OpenNodeById(node->ID);
        }
        return;
    }
    if (!ProjectManager) return;
    const QString codeFolder = QDir(projectFolder).filePath("Code");
    // A file already in the Code folder joins the project where it is. The comparison ignores
    // ASCII case, and cleanPath removes redundant separators and ".." parts first.
    if (sameTextAscii(QDir::cleanPath(info.absolutePath()) + "/", QDir::cleanPath(codeFolder) + "/")) {
        PushNavigation();
        AddFileTab(path, true);
        return;
    }
    const QString copy = QDir(codeFolder).filePath(name);
    // A file from elsewhere is worked on as a copy inside the project, and an existing file there
    // is not overwritten. QFile::copy would refuse as well, but with a less precise message.
    if (QFileInfo::exists(copy)) {
        message("A file named \"" + name + "\" already exists in the project's Code folder.");
        return;
    }
    if (!QDir().mkpath(codeFolder) || !QFile::copy(path, copy)) {
        message("Failed to copy the file to the project.");
        return;
    }
    PushNavigation();
    AddFileTab(copy, true);
}

void TFormSourceCode::BCBCloseClick() {
    // Closing works on the visible page even while a lent tab is the active one.
    QWidget* sheet = PageControl1->currentWidget();
    if (!sheet) return;
    TCodeEditorTabData* tab = tabTable.value(sheet);
    if (tab && TabIsMarked(tab)) {
        const QString name = baseName(tab->FileName);
        const uPrompts::TAnswer answer = uPrompts::AskYesNoCancel(
            "Unsaved changes",
            "There are unsaved changes in \"" + name + "\". Do you want to save before closing?");
        // Cancel leaves everything as it was. No falls through to the removal and drops the edits.
        if (answer == uPrompts::TAnswer::Cancel) return;
        if (answer == uPrompts::TAnswer::Yes) {
            // The tab being closed, whatever tab is lent; a failed save keeps it.
            if (!saveShowingFailure(*tab)) return;
        }
    }
    StoreTabState(tab);
    removeSheet(sheet);
}

void TFormSourceCode::MoveTab(int from, int target, bool rightHalf) {
    if (from < 0 || from >= PageControl1->count() || target < 0 || target >= PageControl1->count()) return;
    // The drop lies before or after the target, depending on the half. Taking the tab out shifts
    // those behind it left by one: from 0 onto the right half of 2 gives 3, then 2; onto the left
    // half it gives 2, then 1. From 1 onto the right half of 0 gives 1, so nothing moves.
    int to = target + (rightHalf ? 1 : 0);
    if (from < to) --to;
    if (to == from) return;
    PageControl1->tabBar()->moveTab(from, to);
}

// ---------------------------------------------------------------------------
// Saving and the disk

void TFormSourceCode::MarkTabModified(TCodeEdit* editor) {
    // Any edit withdraws an earlier answer to the question about unsaved files, so the window asks
    // again when it closes.
    closeConfirmed = false;
    TCodeEditorTabData* tab = TabOfEditor(editor);
    QWidget* sheet = SheetOfTab(tab);
    // A lent tab has no sheet and gets no star here.
    if (!sheet) return;
    const QString caption = PageControl1->tabText(PageControl1->indexOf(sheet));
    if (!caption.contains('*')) setCaption(sheet, caption + kMark);
}

void TFormSourceCode::logConflict(const TCodeEditorTabData& tab) {
    uOutputWin::Log("[IDE] \"" + baseName(tab.FileName) +
                        "\" has changed on disk, and it also has unsaved changes here: it has not been reloaded. "
                        "Saving it will overwrite what is on disk.",
                    kYellow);
}

// All saving of tabs goes through here. With overwriteChanged false, a marked tab whose file
// changed on disk is refused once, and diskChanged tells the caller that the log has already
// explained it. With true, the change is logged and overwritten. An unknown stamp on either side
// skips the comparison.
bool TFormSourceCode::writeTab(TCodeEditorTabData& tab, bool overwriteChanged, QString& error, bool& diskChanged) {
    diskChanged = false;
    // A tab lent by another window has no sheet and no file of its own.
    if (!tab.Editor || !SheetOfTab(&tab)) return true;
    const TFileStamp now = ReadFileStamp(tab.FileName);
    if (tab.DiskStamp.Known() && now.Known() && now != tab.DiskStamp) {
        // Changed by another program since it was read.
        if (!TabIsMarked(&tab) && !overwriteChanged) return true;   // the disk check reloads it
        if (!overwriteChanged) {
            // Taking over the new stamp makes the refusal a warning: the first save finds stamp A
            // against B on disk and fails, while the next finds B on both sides and writes, unless
            // the file has changed again.
            tab.DiskStamp = now;
            tab.DiskConflict = true;
            logConflict(tab);
            diskChanged = true;
            error = "the file has changed on disk";
            return false;
        }
        logConflict(tab);
    }
    // The byte-order mark kept apart from the text is put back in front, so the file starts with
    // the same bytes as when it was read.
    if (!WriteEditorFile(tab.FileName, tab.Bom + tab.Editor->Bytes(), error)) return false;
    // The stamp is read again after the write; with the old one the next disk check would see our
    // own save as a change from outside.
    const TFileStamp written = ReadFileStamp(tab.FileName);
    tab.DiskStamp = written;
    tab.FileSize = written.Size;
    tab.Saved = true;
    // The file now holds the text: nothing left to reconcile.
    tab.DiskConflict = false;
    tab.Editor->MarkLinesSaved();
    // Has to run before the test below, because for a code file it clears the node's IsASTDirty,
    // which that test reads.
    StoreTabState(&tab);
    // The project's scan of changed files must not take this save for an outside change.
    if (tab.IsCode && tab.ProjectNode && !tab.ProjectNode->IsASTDirty && ProjectManager)
        ProjectManager->StoreFileStamp(tab.ProjectNode);
    clearMark(SheetOfTab(&tab));
    return true;
}

void TFormSourceCode::BCBSaveClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (tab && PageControl1->currentWidget()) saveShowingFailure(*tab);
}

bool TFormSourceCode::saveShowingFailure(TCodeEditorTabData& tab) {
    QString error;
    bool diskChanged = false;
    if (writeTab(tab, false, error, diskChanged)) return true;
    // A file changed on disk has said so in the log.
    if (!diskChanged) message("Could not save \"" + baseName(tab.FileName) + "\": " + error, TMsgDlgType::mtError);
    return false;
}

bool TFormSourceCode::SaveEditorTab(TCodeEdit* editor) {
    TCodeEditorTabData* tab = TabOfEditor(editor);
    return tab && saveShowingFailure(*tab);
}

bool TFormSourceCode::SaveTab(TCodeEditorTabData* tab) {
    // A tab with nothing to save counts as a success, so SaveAllTabs can combine the results.
    if (!tab || !tab->Editor || tab->Saved) return true;
    return saveShowingFailure(*tab);
}

bool TFormSourceCode::SaveAllTabs() {
    bool ok = true;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TCodeEditorTabData* tab = tabTable.value(PageControl1->widget(i));
        // SaveTab stands on the left of &&, so the remaining tabs are still saved after one has
        // failed.
        if (tab && !tab->Saved) ok = SaveTab(tab) && ok;
    }
    return ok;
}

void TFormSourceCode::SaveModifiedTabs(QString& names) {
    names.clear();
    if (destroying) return;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TCodeEditorTabData* tab = tabTable.value(PageControl1->widget(i));
        if (!tab || !TabIsMarked(tab)) continue;
        // The star decides which tabs are written; the flag is set to agree with it until writeTab
        // has succeeded.
        tab->Saved = false;
        QString error;
        bool diskChanged = false;
        // The AI tools' save overwrites what changed on disk, and says so in the log.
        if (!writeTab(*tab, true, error, diskChanged)) {
            uOutputWin::Log("Could not save \"" + baseName(tab->FileName) + "\": " + error, clLogError);
            // A tab that could not be saved is left out of names, and the others are still
            // written.
            continue;
        }
        if (!names.isEmpty()) names += ", ";
        names += baseName(tab->FileName);
    }
}

bool TFormSourceCode::ConfirmSaveModified() {
    // Returns true when closing may go ahead: nothing is unsaved, the user gave the edits up, or
    // all of them were written. Each of these also sets closeConfirmed, so closeEvent does not ask
    // a second time.
    if (destroying) return true;
    std::vector<TCodeEditorTabData*> modified;
    QStringList names;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TCodeEditorTabData* tab = tabTable.value(PageControl1->widget(i));
        if (tab && TabIsMarked(tab)) {
            modified.push_back(tab);
            names << baseName(tab->FileName);
        }
    }
    if (modified.empty()) return closeConfirmed = true;
    const uPrompts::TAnswer answer =
        uPrompts::AskYesNoCancel("Unsaved changes", AskSaveChangesText("files", names));
    if (answer == uPrompts::TAnswer::No) return closeConfirmed = true;
    if (answer != uPrompts::TAnswer::Yes) return false;
    for (TCodeEditorTabData* tab : modified) {
        tab->Saved = false;
        QString error;
        bool diskChanged = false;
        // The first failure ends the saving. Tabs written before it stay saved, and the false
        // result keeps the window open with all its tabs.
        if (!writeTab(*tab, false, error, diskChanged)) {
            uDialogs::ShowMessage("Unsaved changes",
                                  "Could not save \"" + baseName(tab->FileName) + "\": " + error +
                                      "\r\n\r\nNothing has been closed.",
                                  TMsgDlgType::mtError);
            return false;
        }
    }
    return closeConfirmed = true;
}

void TFormSourceCode::CheckFilesChangedOnDisk() {
    // The flag keeps a second run from starting inside the first, for instance if something called
    // below lets the timer's event through.
    if (checkingDisk || destroying) return;
    checkingDisk = true;
    for (int i = 0; i < PageControl1->count(); ++i) {
        QWidget* sheet = PageControl1->widget(i);
        TCodeEditorTabData* tab = tabTable.value(sheet);
        if (!tab || !tab->Editor || tab->FileName.isEmpty()) continue;
        const TFileStamp now = ReadFileStamp(tab->FileName);
        if (!now.Known()) continue;
        // A file without a known stamp, such as one that could not be examined earlier, gets its
        // first stamp now and counts as unchanged.
        if (!tab->DiskStamp.Known()) {
            tab->DiskStamp = now;
            continue;
        }
        if (now == tab->DiskStamp) continue;
        TEditorFileText text;
        QString error;
        if (!ReadEditorFile(tab->FileName, text, error)) continue;   // a read error never reloads
        // Caught while another program writes it: look again on the next tick.
        if (ReadFileStamp(tab->FileName) != now) continue;
        // Taken over before the three cases are told apart, so a tab with unsaved edits is
        // reported once for each change on disk, not once a second.
        tab->DiskStamp = now;
        // A new stamp with the same bytes, as after a touch or a rewrite of equal text, needs no
        // reload and ends an earlier conflict.
        if (text.Bom + text.Bytes == tab->Bom + tab->Editor->Bytes()) {
            tab->DiskConflict = false;
        } else if (!TabIsMarked(tab)) {
            ReloadTabText(sheet, tab, text);
            uOutputWin::Log("[IDE] \"" + baseName(tab->FileName) + "\" changed on disk: reloaded.", kSilver);
        } else {
            tab->DiskConflict = true;
            logConflict(*tab);
        }
    }
    // The project's other code files changed behind the IDE are parsed again;
    // the active file's analysis then sees what they declare now.
    if (ProjectManager && !destroying) {
        TCodeEditorTabData* active = GetActiveTab();
        // The id is -1 when the active tab is no code file or is lent, and then no analysis
        // follows, whatever the refresh found.
        const std::int32_t activeId =
            active && active->IsCode && active->ProjectNode && active != externalTab ? active->NodeId : -1;
        if (ProjectManager->RefreshChangedFiles(activeId) && activeId != -1) RefreshCodeAnalysis();
    }
    checkingDisk = false;
}

void TFormSourceCode::ReloadTabText(QWidget* sheet, TCodeEditorTabData* tab, const TEditorFileText& text) {
    TCodeEdit* editor = tab->Editor;
    // The caret and the scroll position are read before LoadBytes replaces the text, and restored
    // afterwards.
    const int line = editor->CaretLine(), column = editor->CaretColumn(), top = editor->TopLine();
    // While this is set ChangeHandler returns at once; otherwise the replaced text would count as
    // an edit and put the star back.
    reloading = true;
    editor->setUpdatesEnabled(false);
    tab->Bom = text.Bom;
    editor->LoadBytes(text.Bytes, text.LineBreak);
    editor->setUpdatesEnabled(true);
    editor->SetCaret(std::clamp(line, 1, editor->LineCount()), column);
    editor->SetTopLine(top);
    reloading = false;
    // The text now equals the file, so the star, the Saved flag and the conflict are settled
    // together. The syntax tree belongs to the old text and is due again for code.
    clearMark(sheet);
    tab->Saved = true;
    tab->DiskConflict = false;
    tab->FileSize = text.Bom.size() + text.Bytes.size();
    tab->ASTDirty = tab->IsCode;
    if (tab->Minimap) tab->Minimap->RebuildNow();
    UpdateGitBaseline(tab);
    RefreshConflictMarks(tab);
    if (tab == GetActiveTab()) RefreshCodeAnalysis();
}

bool TFormSourceCode::ReloadFileIfOpen(const QString& path, bool keepUnsaved) {
    TCodeEditorTabData* tab = FindTabByFileName(path);
    // The result says whether a tab has the file open, not whether it was reloaded: kept edits and
    // a failed read also give true.
    if (!tab || !tab->Editor) return false;
    if (keepUnsaved && TabIsMarked(tab)) {
        // With the new stamp taken over, the disk check does not report the same change again, and
        // the user's next save may overwrite it.
        tab->DiskStamp = ReadFileStamp(tab->FileName);
        tab->DiskConflict = true;
        logConflict(*tab);
        return true;
    }
    TEditorFileText text;
    QString error;
    if (!ReadEditorFile(tab->FileName, text, error)) return true;   // the tab keeps its text
    ReloadTabText(SheetOfTab(tab), tab, text);
    tab->DiskStamp = ReadFileStamp(tab->FileName);
    return true;
}

QString TFormSourceCode::GetDiskConflictFileNames() const {
    QStringList names;
    for (int i = 0; i < PageControl1->count(); ++i) {
        TCodeEditorTabData* tab = tabTable.value(PageControl1->widget(i));
        // A conflict counts only while the tab still has unsaved edits.
        if (tab && tab->DiskConflict && TabIsMarked(tab)) names << baseName(tab->FileName);
    }
    return names.join(", ");
}

void TFormSourceCode::closeEvent(QCloseEvent* event) {
    // The IDE's quit and the project's close asked already.
    if (!closeConfirmed && !ConfirmSaveModified()) {
        event->ignore();
        return;
    }
    event->accept();
    // Cleared at once, so other code does not reach the closed window before Qt deletes it.
    FormSourceCode = nullptr;
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Keys, caret, zoom and navigation

// ---------------------------------------------------------------------------
// Breakpoints, the stop line and watches

void TFormSourceCode::ToggleBreakpoint() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (tab && tab->Editor) ToggleBreakpoint(tab, tab->Editor->CaretLine());
}

void TFormSourceCode::ToggleBreakpoint(TCodeEditorTabData* tab, int line) {
    if (!tab || !tab->Editor || line < 1) return;
    IDebugSessionService& debug = Service<IDebugSessionService>();
    // The debugger's list decides between adding and removing, and the marks are then rebuilt from
    // that list, so the gutter shows what the debugger holds.
    if (debug.HasBreakpoint(tab->FileName, line)) debug.RemoveBreakpoint(tab->FileName, line);
    else debug.AddBreakpoint(tab->FileName, line);
    RefreshBreakpointMarks(tab);
}

void TFormSourceCode::EditorGutterClick(TCodeEdit* editor, int margin, int line) {
    // Margin 0 is the breakpoints'; the others (folding, change bars) keep their clicks.
    if (margin != TCodeEdit::MarginMarks) return;
    TCodeEditorTabData* tab = TabOfEditor(editor);
    if (tab && tab == GetActiveTab()) ToggleBreakpoint(tab, line);
}

void TFormSourceCode::RefreshBreakpointMarks() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (tab && tab->IsCode) RefreshBreakpointMarks(tab);
}

void TFormSourceCode::RefreshBreakpointMarks(TCodeEditorTabData* tab) {
    if (!tab || !tab->Editor) return;
    // One pass over the debugger's list, not a question per line.
    const QString prefix = tab->FileName + '|';
    std::vector<int> lines;
    for (const QString& entry : Service<IDebugSessionService>().GetBreakpoints()) {
        if (!entry.startsWith(prefix)) continue;
        bool ok = false;
        const int line = entry.mid(prefix.size()).toInt(&ok);
        // A breakpoint beyond the end of the text gets no mark, but it is not removed from the
        // debugger.
        if (ok && line >= 1 && line <= tab->Editor->LineCount()) lines.push_back(line);
    }
    tab->Editor->SetBreakpointLines(lines);
    // The minimap takes the lines back from the editor, so both show the same set.
    if (tab->Minimap) tab->Minimap->SetBreakpointLines(tab->Editor->BreakpointLines());
}

// The marks moved with the edit; the debugger's breakpoints follow them so the
// program stops where the gutter says.
void TFormSourceCode::breakpointsMoved(TCodeEdit* editor, const std::vector<std::pair<int, int>>& moves) {
    TCodeEditorTabData* tab = TabOfEditor(editor);
    if (!tab) return;
    IDebugSessionService& debug = Service<IDebugSessionService>();
    // All old lines go before any new one comes. With breakpoints on 5 and 6 and a line inserted
    // above, the moves are 5 to 6 and 6 to 7. Handled one by one, 6 would be found present and
    // then removed by the second move, leaving just 7.
    for (auto [from, to] : moves) debug.RemoveBreakpoint(tab->FileName, from);
    for (auto [from, to] : moves)
        if (to > 0 && !debug.HasBreakpoint(tab->FileName, to)) debug.AddBreakpoint(tab->FileName, to);
    RefreshBreakpointMarks(tab);
}

void TFormSourceCode::ShowDebugLine(TProjectNode* node, std::int32_t line) {
    if (!node) return;
    auto find = [&]() -> TCodeEditorTabData* {
        for (TCodeEditorTabData* t : tabTable)
            if (t->ProjectNode == node) return t;
        return nullptr;
    };
    TCodeEditorTabData* tab = find();
    if (!tab) {
        OpenNode(node);
        // OpenNode may fail, for example on an unreadable file, so the tab is looked up again
        // instead of being assumed.
        tab = find();
    }
    if (!tab || !tab->Editor) return;
    tab->Editor->SetDebugLine(line);
    // The editor is asked whether it really shows a stop line; if not, the tab records -1 for
    // none.
    tab->DebugLine = tab->Editor->DebugLine() > 0 ? line : -1;
}

void TFormSourceCode::ClearDebugLines() {
    for (TCodeEditorTabData* tab : tabTable) {
        // Either the record or the editor may know of a stop line, so both are asked, and editors
        // without one are left alone.
        if (tab->Editor && (tab->DebugLine >= 1 || tab->Editor->DebugLine() > 0)) tab->Editor->SetDebugLine(0);
        tab->DebugLine = -1;
    }
}

QString TFormSourceCode::WatchExpressionAtCaret(TCodeEdit* editor) const {
    if (!editor) return {};
    // A selection is taken as it stands, so a whole expression such as a.b can be watched.
    if (editor->hasSelectedText()) return editor->selectedText();
    // Only the word: inside a.b.c the watch is the member the caret is on.
    int start = 0, end = 0;
    if (!editor->WordAt(editor->CaretLine(), editor->CaretColumn(), start, end)) return {};
    // WordAt gives 1-based byte columns with the end left out: start 5 and end 8 become mid(4, 3).
    // The cut is made in bytes and decoded afterwards, as the columns count bytes.
    return QString::fromUtf8(editor->LineBytes(editor->CaretLine()).mid(start - 1, end - start));
}

void TFormSourceCode::AddWatchClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    runCommand(uCommandIds::Watch);
    const QString expression = WatchExpressionAtCaret(tab->Editor);
    // The text must start with a letter or an underscore: a selection such as "12 + x" adds no
    // watch, though the Watch command has already run.
    if (expression.isEmpty() || !(expression[0].isLetter() || expression[0] == '_')) return;
    IDebugSessionService& debug = Service<IDebugSessionService>();
    debug.AddWatch(expression);
    // Values can be fetched only while a program is being debugged; otherwise the watch is just
    // stored.
    if (debug.DebugActive()) debug.RefreshWatches();
}

void TFormSourceCode::runCommand(const char* id) {
    // An unknown id, or a command without an action, does nothing.
    if (const TCommand* command = FindCommand(id); command && command->Run) command->Run();
}

bool TFormSourceCode::EditorKeyDown(TCodeEdit* editor, QKeyEvent* event) {
    // Other modifier bits, such as the keypad's, are masked out so that the comparisons below see
    // just Shift, Ctrl and Alt.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The function keys work only without modifiers and with no mouse button down, so they do not
    // interrupt a drag.
    const bool plain = mods == Qt::NoModifier && QApplication::mouseButtons() == Qt::NoButton;
    // True consumes the key. Each break ends in false and leaves the key to the editor, so F9 with
    // Shift is passed on.
    switch (event->key()) {
    case Qt::Key_F5:
        if (!plain) break;
        runCommand(Service<IDebugSessionService>().DebugActive() ? uCommandIds::Continue : uCommandIds::Debug);
        return true;
    case Qt::Key_F9:
        if (!plain) break;
        ToggleBreakpoint();
        return true;
    case Qt::Key_F10:
        if (!plain) break;
        runCommand(uCommandIds::StepOver);
        return true;
    case Qt::Key_S:
        if (mods != Qt::ControlModifier) break;
        SaveEditorTab(editor);
        return true;
    case Qt::Key_F:
        if (mods != Qt::ControlModifier) break;
        ctrlHeld = false;
        BCBFindClick();
        return true;
    case Qt::Key_M:
        if (mods != (Qt::ControlModifier | Qt::ShiftModifier)) break;
        ToggleMinimap();
        return true;
    case Qt::Key_Control: ctrlHeld = true; break;
    case Qt::Key_Space: ctrlHeld = false; break;
    default: break;
    }
    return false;
}

void TFormSourceCode::EditorKeyUp(TCodeEdit*, QKeyEvent* event) {
    if (event->key() == Qt::Key_Control) ctrlHeld = false;
    if (event->key() == Qt::Key_Escape) intelligence->HideHints();
}

void TFormSourceCode::EditorMouseWheel(TCodeEdit* editor, int step) {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || tab->Editor != editor) return;
    const int size = editor->FontSize() + (step > 0 ? 1 : -1);
    // At 6 or 72 a further step outwards gives 5 or 73 and is ignored.
    if (size >= 6 && size <= 72) editor->SetFontSize(size);
}

void TFormSourceCode::EditorStatusChange(TCodeEdit* editor) {
    TCodeEditorTabData* tab = GetActiveTab();
    // An editor behind the active tab also reports changes, for instance when its text is
    // reloaded; those must not touch the status bar or the history.
    if (!tab || tab->Editor != editor) return;
    CaretMoved();
}

void TFormSourceCode::EditorMouseMove(TCodeEdit* editor, QPoint point, Qt::KeyboardModifiers modifiers) {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || tab->Editor != editor) return;
    int line = 0, column = 0;
    const bool onText = editor->TextPositionAt(point, line, column);
    // The event's own modifiers: a Ctrl released elsewhere leaves no stale state.
    if (modifiers & Qt::ControlModifier) {
        intelligence->HideHints();
        HoverTimer.stop();
        int defLine = 0, defColumn = 0, start = 0, end = 0;
        std::int32_t defNode = -1;
        // WordAt comes first because it is a plain look at the line, and the definition is
        // searched only for a place that lies on a word.
        if (onText && editor->WordAt(line, column, start, end) &&
            intelligence->FindDefinition(editor, line, column, tab->ProjectNode, defLine, defColumn, defNode)) {
            int l = 0, c = 0, e = 0;
            // Moving within the same word leaves the mark alone, so the indicator is not redrawn
            // for each mouse event.
            if (!editor->LinkRange(l, c, e) || l != line || c != start) editor->SetLinkRange(line, start, end);
            editor->viewport()->setCursor(Qt::PointingHandCursor);
        } else {
            editor->SetLinkRange(0, 0, 0);
            editor->viewport()->setCursor(Qt::IBeamCursor);
        }
        return;
    }
    editor->SetLinkRange(0, 0, 0);
    editor->viewport()->setCursor(Qt::IBeamCursor);
    // Small movements within one character do not restart the wait, so the hover can appear
    // although the hand is not quite still.
    if (onText && (line != lastHoverLine || column != lastHoverColumn)) {
        lastHoverLine = line;
        lastHoverColumn = column;
        intelligence->HideHints();
        HoverTimer.start();
    }
}

bool TFormSourceCode::EditorMouseDown(TCodeEdit* editor, QPoint point, Qt::MouseButton button,
                                      Qt::KeyboardModifiers modifiers) {
    intelligence->HideHints();
    HoverTimer.stop();
    TCodeEditorTabData* tab = GetActiveTab();
    // False lets the editor handle the press as usual. Only a left press with Ctrl that leads to a
    // known definition is taken.
    if (!tab || tab->Editor != editor || button != Qt::LeftButton || !(modifiers & Qt::ControlModifier)) return false;
    int line = 0, column = 0, defLine = 0, defColumn = 0;
    std::int32_t defNode = -1;
    if (!editor->TextPositionAt(point, line, column) ||
        !intelligence->FindDefinition(editor, line, column, tab->ProjectNode, defLine, defColumn, defNode))
        return false;
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(defNode) : nullptr;
    if (!node) return false;
    // Kept before ShowTab or OpenNode changes the active tab, since the line at the end needs to
    // know whether the file changed.
    const bool otherFile = node != tab->ProjectNode;
    if (otherFile) {
        if (IsFileOpenInTab(node)) ShowTab(node);
        else OpenNode(node);
    }
    GoToLineAndColumn(defLine, defColumn);
    if (otherFile)
        if (TCodeEditorTabData* now = GetActiveTab(); now && now->Editor)
            now->Editor->SetTopLine(std::max(1, defLine - now->Editor->VisibleLines() / 2));
    return true;
}

void TFormSourceCode::EditorMouseLeave(TCodeEdit*) {
    HoverTimer.stop();
    intelligence->HideHints();
}

void TFormSourceCode::HoverTimerTimer() {
    HoverTimer.stop();
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor || !tab->ProjectNode) return;
    if (!tab->IsCode) {
        intelligence->HideHints();
        return;
    }
    // Without a syntax tree there is nothing to look up, so the tab is made due and analysed
    // first, and the hover answers from the current text.
    if (!tab->ProjectNode->AST) tab->ASTDirty = true;
    if (tab->ASTDirty) RefreshCodeAnalysis();
    intelligence->ShowHover(tab->Editor, lastHoverLine, lastHoverColumn, tab->ProjectNode);
}

void TFormSourceCode::CaretMoved() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    const int line = tab->Editor->CaretLine(), column = tab->Editor->CaretColumn();
    if (std::abs(line - lastCaretLine) >= 20) PushNavigation();
    HoverTimer.stop();
    HintTimer.start();
    setStatus(1, QString("  %1 : %2").arg(line).arg(column));
}

void TFormSourceCode::ToggleMinimap() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Minimap) return;
    tab->Minimap->setVisible(!tab->Minimap->isVisible());
    // A minimap that is shown again is rebuilt, so it does not start with an old picture.
    if (tab->Minimap->isVisible()) tab->Minimap->RebuildNow();
}

void TFormSourceCode::GoToLineAndColumn(int line, int column) {
    // Records the place being left, so it has to come before the caret is set. During Back and
    // Forward it does nothing.
    PushNavigation();
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    TCodeEdit* editor = tab->Editor;
    const int visible = editor->VisibleLines();
    editor->SetCaret(line, column);
    if (line < editor->TopLine() || line >= editor->TopLine() + visible) editor->SetTopLine(std::max(1, line - visible / 2));
    if (column > 0) {
        const int charWidth = std::max(1, int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                                     QsciScintillaBase::STYLE_DEFAULT, "x")));
        const int visibleColumns = std::max(1, editor->viewport()->width() / charWidth);
        // Puts the column near the middle, taking each column as wide as an "x". With 100 visible
        // columns of 8 pixels, column 130 gives left 80 and an offset of 632 pixels, while column
        // 40 gives left 1 and offset 0.
        const int left = std::max(1, column - visibleColumns / 2);
        editor->SendScintilla(QsciScintillaBase::SCI_SETXOFFSET, (left - 1) * charWidth);
    }
    editor->setFocus();
    // Called directly, so the status bar and the hint timer are also brought up to date when the
    // caret was already at this place.
    CaretMoved();
}

void TFormSourceCode::GoToLine(int line) {
    PushNavigation();
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor) return;
    TCodeEdit* editor = tab->Editor;
    const int visible = editor->VisibleLines();
    // The caret goes to the first column, and unlike GoToLineAndColumn this sets no horizontal
    // offset of its own.
    editor->SetCaret(line, 1);
    if (line < editor->TopLine() || line >= editor->TopLine() + visible) editor->SetTopLine(std::max(1, line - visible / 2));
    editor->setFocus();
    CaretMoved();
}

void TFormSourceCode::PushNavigation() {
    // Walking through the history must not add to it, or Back would record the places it passes.
    if (history.Navigating) return;
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->IsCode || !tab->ProjectNode || !tab->Editor) return;
    const int line = tab->Editor->CaretLine(), column = tab->Editor->CaretColumn();
    // The reference for long jumps moves only when the history has accepted the entry. An entry
    // holds the node's id, so it can outlive the tab.
    if (history.Push({tab->NodeId, column, line})) {
        lastCaretLine = line;
        lastCaretColumn = column;
    }
    updateHistoryButtons();
}

void TFormSourceCode::updateHistoryButtons() {
    btPrev->setEnabled(history.CanGoBack());
    btNext->setEnabled(history.CanGoForward());
}

void TFormSourceCode::btPrevClick() {
    if (history.CanGoBack()) {
        // The flag covers the whole jump, because opening the tab and setting the caret both call
        // PushNavigation. The entry is copied out of the history before the jump starts.
        history.Navigating = true;
        const TNavEntry entry = *history.Back();
        GoToNavEntry(entry);
        history.Navigating = false;
    }
    updateHistoryButtons();
}

void TFormSourceCode::btNextClick() {
    if (history.CanGoForward()) {
        history.Navigating = true;
        const TNavEntry entry = *history.Forward();
        GoToNavEntry(entry);
        history.Navigating = false;
    }
    updateHistoryButtons();
}

void TFormSourceCode::GoToNavEntry(const TNavEntry& entry) {
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(entry.NodeId) : nullptr;
    if (!node) {
        uOutputWin::Log("File not found", kRed);
        return;
    }
    // Entries are made for code files only, so a node that is no longer one is passed over.
    if (!TProjectNode::IsCodeFile(node)) return;
    if (IsFileOpenInTab(node)) ShowTab(node);
    else OpenNode(node);
    GoToLineAndColumn(entry.Line, entry.Column);
    // Pushing is off during the jump, so the reference is set by hand. Otherwise the next small
    // caret move would be measured from the old place and recorded as a jump.
    lastCaretLine = entry.Line;
    lastCaretColumn = entry.Column;
}

// ---------------------------------------------------------------------------
// The Beautifier

void TFormSourceCode::BCBBeautifierClick() {
    TCodeEditorTabData* tab = GetActiveTab();
    if (!tab || !tab->Editor || !tab->IsCode) return;
    // False stands for text that could not be formatted. Text that was already well formatted
    // counts as a success and brings no message.
    if (!FormatEditor(tab->Editor))
        message("Error applying the beautifier.\r\nThere may be syntax errors in the code.", TMsgDlgType::mtError);
}

bool TFormSourceCode::FormatEditor(TCodeEdit* editor) {
    using S = QsciScintillaBase;
    if (!editor) return false;
    const int caretLine = editor->CaretLine(), caretColumn = editor->CaretColumn(), top = editor->TopLine();
    // The empty line after a final break is no line of the text: the break stays.
    int n = editor->LineCount();
    // "a\nb\n" shows three lines, but only two are handed to the beautifier. An empty document
    // keeps its single line.
    if (n > 1 && editor->LineBytes(n).isEmpty()) --n;
    int first = 1, last = n;
    const long selStart = editor->SendScintilla(S::SCI_GETSELECTIONSTART);
    const long selEnd = editor->SendScintilla(S::SCI_GETSELECTIONEND);
    if (selStart != selEnd) {
        first = editor->LineOfPosition(selStart);
        last = editor->LineOfPosition(selEnd);
        if (editor->ColumnOfPosition(selEnd) == 1 && last > first) --last;
        last = std::min(last, n);
    }
    std::vector<std::string> source, target;
    for (int i = 1; i <= n; ++i) source.push_back(editor->LineBytes(i).toStdString());
    // The whole text is passed along with the range, so the beautifier can see the lines around
    // it. If it fails, the editor has not been touched yet.
    if (!beautifier.FormatLines(source, target, first, last)) return false;
    // Only the formatted range is replaced: the other lines keep their bytes and breaks.
    const std::size_t kept = std::size_t(n - last);
    if (target.size() < std::size_t(first - 1) + kept) return true;
    const std::vector<std::string> middle(target.begin() + (first - 1), target.end() - std::ptrdiff_t(kept));
    const std::vector<std::string> old(source.begin() + (first - 1), source.begin() + last);
    // Equal text is not written back, so formatting tidy code adds no undo step and does not mark
    // the tab as modified.
    if (middle == old) return true;
    const std::string lineBreak = editor->LineBreak().toStdString();
    std::string text;
    // Breaks go between the lines but not after the last one, because the range replaced below
    // ends before that line's own break.
    for (std::size_t i = 0; i < middle.size(); ++i) text += (i ? lineBreak : std::string()) + middle[i];
    const long from = editor->PositionOf(first, 1);
    const long to = editor->SendScintilla(S::SCI_GETLINEENDPOSITION, long(last - 1));
    // The replacement is grouped so that a single undo brings the old lines back.
    editor->SendScintilla(S::SCI_BEGINUNDOACTION);
    editor->SendScintilla(S::SCI_SETTARGETRANGE, from, to);
    editor->SendScintilla(S::SCI_REPLACETARGET, long(text.size()), text.c_str());
    editor->SendScintilla(S::SCI_ENDUNDOACTION);
    // The text may now have fewer lines, or shorter ones, so the caret is held inside it: column
    // 40 on a line of 12 bytes becomes 13, just after its end.
    const int line = std::min(caretLine, editor->LineCount());
    editor->SetCaret(line, std::min(caretColumn, int(editor->LineBytes(line).size()) + 1));
    if (top <= editor->LineCount()) editor->SetTopLine(top);
    return true;
}
