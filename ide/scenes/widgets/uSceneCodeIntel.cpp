/*
 * Parses a room's code piece under a hidden node for completion, hover, signature hints and jumps
 * to definitions, and checks it separately inside a generated program under a second node. The
 * queries first run Refresh, which rebuilds the first node's tree, imports and types from the
 * editor's current bytes, so answers match what is typed. The code editor's tab, the error manager
 * and the type table are shared with the rest of the IDE. That is why one piece at a time is
 * active, and why Deactivate and the destructor take its entries out again.
 */
#include "scenes/widgets/uSceneCodeIntel.h"

#include "editor/uCodeCompletionManager.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/SymbolTree.h"
#include "language/uImportCache.h"
#include "language/uProjectSemantics.h"
#include "language/uSemanticChecker.h"
#include "language/uTypeInferenceTable.h"
#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/LanguageServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Only ever goes up, so a new piece does not reuse the node and file names of one already gone.
int instances = 0;
// One piece at a time lends its variables to the project's facts.
TSceneCodeIntel* activeIntel = nullptr;

// A folder of no project: the piece's nodes carry paths there, never written.
QString pieceFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("kivo-scene-code");
}

// The caller owns the node. Its ID is not set here, yet errors and type entries are later filed
// under it.
std::unique_ptr<TProjectNode> pieceNode(const QString& name, const QString& file) {
    auto node = std::make_unique<TProjectNode>();
    node->NodeType = pntCode;
    node->Name = name;
    node->FileName = file;
    node->FullPath = QDir(pieceFolder()).filePath(file);
    return node;
}

}  // namespace

// The first piece gets __scene_code_1.kvo and __scene_check_1.kvo, the second the same names with
// 2. Two nodes keep the findings of the check apart from those of the completion parse.
TSceneCodeIntel::TSceneCodeIntel(QWidget* owner, TCodeEdit* edit) : dialog(owner), editor(edit) {
    const int n = ++instances;
    CodeNode = pieceNode(QString("<scene code %1>").arg(n), QString("__scene_code_%1.kvo").arg(n));
    CheckNode = pieceNode(QString("<scene check %1>").arg(n), QString("__scene_check_%1.kvo").arg(n));
    // Without an editor the queries return early, but Check still works because its text comes as
    // an argument.
    if (editor) {
        completion = std::make_unique<TCodeCompletionManager>(CodeNode->ID, CodeNode->FullPath);
        view = new TKIVOCompletionView(*completion, editor);
        view->AttachEditor(editor);
        view->BeforeShow = [this] { prepareCompletion(); };
    }
    // The lent tab points to the node and the editor without owning them, so it has to be taken
    // back before the node is destroyed.
    lent.ProjectNode = CodeNode.get();
    lent.NodeId = CodeNode->ID;
    lent.FileName = CodeNode->FullPath;
    lent.Editor = editor;
    lent.IsCode = true;
    lent.Saved = true;
    hints = std::make_unique<TCodeIntelligence>();
}

void TSceneCodeIntel::UpdateSignatureHint() {
    if (!editor || !active) return;
    Refresh(QString::fromUtf8(editor->Bytes()));
    hints->UpdateSignatureHint(editor);
}

void TSceneCodeIntel::ShowHover(int line, int column) {
    if (!editor || !active || !ProjectManager) return;
    Refresh(QString::fromUtf8(editor->Bytes()));
    // The text did not parse. A hint left standing would describe code that is no longer there.
    if (!CodeNode->AST) {
        hints->HideHints();
        return;
    }
    hints->ShowHover(editor, line, column, CodeNode.get());
}

void TSceneCodeIntel::HideHints() {
    if (hints) hints->HideHints();
}

// On success defNode tells where the definition is: CodeNode's own ID for the piece itself,
// another ID for a file of the project.
bool TSceneCodeIntel::findDefinition(int line, int column, int& defLine, int& defColumn, std::int32_t& defNode) {
    if (!editor || !ProjectManager) return false;
    Refresh(QString::fromUtf8(editor->Bytes()));
    return CodeNode->AST && hints->FindDefinition(editor, line, column, CodeNode.get(), defLine, defColumn, defNode);
}

// Runs the whole search, parse included, and drops the position, so it costs as much as the jump.
bool TSceneCodeIntel::HasDefinition(int line, int column) {
    int defLine = 0, defColumn = 0;
    std::int32_t defNode = -1;
    return findDefinition(line, column, defLine, defColumn, defNode);
}

bool TSceneCodeIntel::GoToDefinition(int line, int column) {
    int defLine = 0, defColumn = 0;
    std::int32_t defNode = -1;
    if (!findDefinition(line, column, defLine, defColumn, defNode)) return false;
    if (defNode == CodeNode->ID) {
        editor->SetCaret(defLine, defColumn);
        editor->ensureLineVisible(defLine - 1);
        return true;
    }
    TProjectNode* node = ProjectManager->FindNodeById(defNode);
    if (!node) return false;
    // The dialog has to be gone before the jump, since the code editor needs its own tab back to
    // show the file.
    HideHints();
    if (dialog) dialog->hide();  // applies the text and gives the tab back
    Service<ICodeEditorService>().GoToLineAndColumn(node, defLine, defColumn);
    return true;
}

// The old tree and tokens go first, so after a failed parse AST is null and IsASTDirty stays true.
// Callers test AST before they use it.
void TSceneCodeIntel::Refresh(const QString& text) {
    CodeNode->AST.reset();
    CodeNode->Tokens.clear();
    CodeNode->IsASTDirty = true;
    if (!ProjectManager) return;
    TParsedSource parsed;
    try {
        // Half-typed code may make the parser return false or throw; both end the refresh quietly.
        if (!LanguageModel().ParseSource(CodeNode->ID, text, CodeNode->FullPath, parsed)) return;
    } catch (const std::exception&) {
        return;
    }
    CodeNode->AST = std::move(parsed.Root);
    CodeNode->Imports = parsed.Imports;
    // The piece runs where the project's code is seen, as its check imports it.
    for (const TProjectNode* node : ProjectManager->ParsedNodes)
        if (node != CodeNode.get() && !node->FileName.startsWith("_Play_") && !CodeNode->Imports.contains(node->FileName))
            CodeNode->Imports << node->FileName;
    CodeNode->Tokens = std::move(parsed.Tokens);
    CodeNode->IsASTDirty = false;
    // The piece's own parse errors come from the check, not from here.
    ErrorManager().RemoveErrors(CodeNode->ID, CodeNode->FullPath.toStdString(), kAllStages);
    auto* table = dynamic_cast<TTypeInferenceTable*>(ProjectManager->TypeTable.get());
    if (!table) return;
    // The entries of the last refresh must go before new ones are made, or repeated refreshes
    // would pile up the same names.
    table->RemoveEntriesOfFile(CodeNode->ID);
    ProjectManager->UpdateTypeInference(CodeNode.get());
    // Enters a variable the piece may use without declaring it, as if it stood at the root of its
    // file.
    auto enter = [&](const char* name, const QString& type, TInferredTypeKind kind) {
        TTypeInferenceEntry e;
        e.Name = name;
        e.TypeName = type.toStdString();
        e.Kind = kind;
        e.ScopePath = "Root";
        e.FileName = CodeNode->FullPath.toStdString();
        e.FileId = CodeNode->ID;
        e.ScopeEndLine = 1 << 20;
        table->AddEntry(e);
    };
    if (IsObjectCode) {
        enter("spr", "Sprite", itkModule);
        enter("props", "Map", itkMap);
    }
    if (!RoomTypeName.isEmpty()) enter("room", RoomTypeName, itkStruct);
}

// Activate comes before Refresh: it pushes out another active piece, and with it that piece's
// variables, before this one's are entered.
void TSceneCodeIntel::prepareCompletion() {
    if (!editor || !ProjectManager) return;
    Activate();
    Refresh(QString::fromUtf8(editor->Bytes()));
    completion->AttachProject(CodeNode.get(), ProjectManager);
    const auto* root = dynamic_cast<const TSymbolNode*>(CodeNode->AST.get());
    const int line = editor->CaretLine();
    completion->BuildList(root, editor->LineBytes(line).toStdString(), line, editor->CaretColumn());
}

// The tab and the traces are removed while the nodes still exist, as both are found through them.
// The view pointer is null if the editor has already destroyed its child, and the delete then does
// nothing.
TSceneCodeIntel::~TSceneCodeIntel() {
    if (activeIntel == this) activeIntel = nullptr;
    returnTab();
    HideHints();
    removeTraces();
    delete view.data();  // it holds the manager
}

// Copies names and paths and keeps no pointer to the document. A scene whose identifier is Cave
// gives CaveRoom and CaveLevel. With a null document they are empty: Refresh then enters no room
// and Check reads no room file.
void TSceneCodeIntel::Bind(const TSceneDocument* document, bool objectCode) {
    IsObjectCode = objectCode;
    RoomTypeName = document ? uSceneCodeGen::SceneIdent(document->name) + "Room" : QString();
    LevelTypeName = document ? uSceneCodeGen::SceneIdent(document->name) + "Level" : QString();
    RoomFile = document ? uSceneCodeGen::RoomFileName(*document) : QString();
    roomFilePath = document ? uSceneCodeGen::RoomFilePath(*document) : QString();
}

void TSceneCodeIntel::Activate() {
    if (activeIntel && activeIntel != this) {
        // Held in a local because Deactivate sets activeIntel to null before the callback is run.
        TSceneCodeIntel* other = activeIntel;
        other->Deactivate();
        if (other->Deactivated) other->Deactivated();
    }
    activeIntel = this;
    active = true;
    if (FormSourceCode && editor) FormSourceCode->SetExternalTab(&lent);
}

// Clears the external tab only if it is this piece's, so a tab lent by another piece stays.
void TSceneCodeIntel::returnTab() {
    if (FormSourceCode && FormSourceCode->GetActiveTab() == &lent) FormSourceCode->SetExternalTab(nullptr);
}

void TSceneCodeIntel::Deactivate() {
    if (activeIntel == this) activeIntel = nullptr;
    active = false;
    returnTab();
    HideHints();
    removeTraces();
}

// Type entries are removed for CodeNode alone: Refresh files them under its ID, and Check only
// reads the table.
void TSceneCodeIntel::removeTraces() {
    for (TProjectNode* node : {CodeNode.get(), CheckNode.get()})
        ErrorManager().RemoveErrors(node->ID, node->FullPath.toStdString(), kAllStages);
    // Without them the project's completion would offer spr, props and room.
    if (ProjectManager)
        if (auto* table = dynamic_cast<TTypeInferenceTable*>(ProjectManager->TypeTable.get()))
            table->RemoveEntriesOfFile(CodeNode->ID);
}

// Parses the generated program, runs the semantic pass if that went well, and maps the findings to
// the piece's lines. No project folder or blank text gives an empty list.
std::vector<TSceneCodeDiagnostic> TSceneCodeIntel::Check(const QString& text) {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty() || text.trimmed().isEmpty()) return {};
    QString use;
    if (!roomFilePath.isEmpty()) {
        QFile f(roomFilePath);
        if (f.open(QIODevice::ReadOnly)) use = uSceneCodeCheck::FindUseLine(QString::fromUtf8(f.readAll()));
    }
    // The check program sits beside the project's code so that its imports
    // resolve as the compiler's would; it is parsed from memory only.
    const QString codeFolder = QDir(ProjectManager->ProjectFolder).filePath("Code");
    const QString checkPath = QDir(codeFolder).filePath(CheckNode->FileName);
    QStringList imports;
    if (!use.isEmpty()) {
        ProjectManager->RefreshParsedNodes(CheckNode->ID);
        for (TProjectNode* node : ProjectManager->ParsedNodes) {
            if (node->FileName.startsWith("_Play_")) continue;
            // A file Code/Enemies/Bat.kvo is imported as Enemies/Bat.kvo.
            imports << QDir(codeFolder).relativeFilePath(node->FullPath);
        }
    }
    const TSceneCheckProgram program =
        uSceneCodeCheck::BuildCheckProgram(use, imports, CheckNode->ID, IsObjectCode, text);
    const std::string name = checkPath.toStdString();
    ErrorManager().RemoveErrors(CheckNode->ID, name, kAllStages);
    ErrorManager().RemoveWarnings(name, kAllStages);
    std::unique_ptr<TSymbolNode> tree;
    std::vector<std::string> importNames;
    std::vector<std::unique_ptr<TToken>> importTokens;
    try {
        TParser parser(CheckNode->ID, program.Lines.join("\r\n").toStdString() + "\r\n", name);
        tree = parser.ParseProgram();
        // Moved out because the parser dies with the try block while the semantic pass still needs
        // both lists.
        importNames = std::move(parser.Imports);
        importTokens = std::move(parser.ImportTokens);
    } catch (const std::exception&) {
        tree.reset();
    }
    // Without a use line or a tree free of syntax errors only the parser's findings are returned.
    if (!use.isEmpty() && tree && !ErrorManager().HasSyntaxErrors(CheckNode->ID)) {
        // files holds bare pointers to objects that owned keeps alive. Moving a unique_ptr does
        // not move its object, so the pointers stay valid through CheckFiles.
        std::vector<std::unique_ptr<TSourceFile>> owned;
        std::vector<TSourceFile*> files;
        auto check = std::make_unique<TSourceFile>();
        check->Id = CheckNode->ID;
        check->FileName = name;
        check->Path = CanonicalSourcePath(name);
        check->Tree = tree.get();
        check->Imports = importNames;
        for (const auto& t : importTokens) check->ImportTokens.push_back(t.get());
        files.push_back(check.get());
        owned.push_back(std::move(check));
        for (TProjectNode* node : ProjectManager->ParsedNodes)
            if (auto f = ProjectSourceOf(node, false)) {
                files.push_back(f.get());
                owned.push_back(std::move(f));
            }
        // Only the check program's findings are read; the others' stay as the
        // project's own pass leaves them.
        TErrorManager scratch;
        TErrorTracker tracker(scratch);
        tracker.TypeTable = dynamic_cast<const TTypeInferenceTable*>(ProjectManager->TypeTable.get());
        tracker.BuildTarget = ProjectManager->TargetID.toStdString();
        tracker.CheckFiles(files);
        // Copied beside the parser's findings, so that both are read back below as one list.
        for (const TErrorRecord& r : scratch.GetFileDiagnostics(CheckNode->ID, name))
            ErrorManager().AddError(r.FileId, r.FileName, r.ErrorType, r.Line, r.Column, r.EndLine, r.EndColumn,
                                    r.Message, r.Stage);
    }
    std::vector<TSceneCodeDiagnostic> raw;
    for (const TErrorRecord& r : ErrorManager().GetFileDiagnostics(CheckNode->ID, name))
        raw.push_back({static_cast<std::int32_t>(r.ErrorType), r.Line, r.Column, r.EndLine, r.EndColumn,
                       QString::fromStdString(r.Message)});
    // The findings are in raw by now; the hidden program must leave nothing in the shared manager.
    ErrorManager().RemoveErrors(CheckNode->ID, name, kAllStages);
    ErrorManager().RemoveWarnings(name, kAllStages);
    return uSceneCodeCheck::MapDiagnostics(raw, program);
}

// Null without an editor, or once the editor has destroyed the view.
TKIVOCompletionView* TSceneCodeIntel::CompletionView() const { return view.data(); }
