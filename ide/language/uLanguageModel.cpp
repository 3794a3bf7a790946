/*
 * Joins the project manager's language interface to the parser, the error manager, the type
 * inference and the runtime's name lists, turning QString into std::string and back. It keeps no
 * state of its own: diagnostics and the check cache are reached through ErrorManager() and
 * ProjectCheckCache().
 */
#include "language/uLanguageModel.h"

#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/uDocComments.h"
#include "language/uProjectSemantics.h"
#include "language/uSemanticCheckCache.h"
#include "language/uRuntimeNames.h"
#include "language/uTypeInferenceAnalyzer.h"

std::unique_ptr<ITypeInferenceTable> TKivoLanguageModel::CreateTypeTable() {
    return std::make_unique<TTypeInferenceTable>();
}

std::unique_ptr<ITypeInferenceAnalyzer> TKivoLanguageModel::CreateTypeAnalyzer(ITypeInferenceTable& table) {
    auto* typed = dynamic_cast<TTypeInferenceTable*>(&table);
    if (!typed) return LanguageModelStandIn().CreateTypeAnalyzer(table);
    return std::make_unique<TTypeInferenceAnalyzer>(*typed);
}

bool TKivoLanguageModel::ParseSource(std::int32_t fileId, const QString& text, const QString& fileName,
                                     TParsedSource& out) {
    const std::string source = text.toStdString();
    TLexedExtras lexed;
    TParser parser(fileId, source, fileName.toStdString(), &lexed);
    std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
    // Without a root, out keeps what it held.
    if (!root) return false;
    AttachDocComments(source, root.get(), fileId, fileName.toStdString(), &lexed);
    // The project's next check sorts every node of the tree by kind: done now,
    // while the tree is still in the processor's cache, it costs a fraction.
    ProjectCheckCache().NodesOf(root.get());
    out.Imports.clear();
    for (const std::string& name : parser.Imports) out.Imports.append(QString::fromStdString(name));
    out.Tokens.clear();
    // The tokens belong to the parser, which ends with this call, so out gets copies.
    for (const auto& token : parser.ImportTokens) out.Tokens.push_back(token->CloneToken());
    // Moved last, because the steps above still reach the tree through root.
    out.Root = std::move(root);
    return true;
}

bool TKivoLanguageModel::HasSyntaxErrors(std::int32_t fileId) { return ErrorManager().HasSyntaxErrors(fileId); }

void TKivoLanguageModel::RemoveDiagnostics(std::int32_t fileId, const QString& fileName) {
    ErrorManager().RemoveErrors(fileId, fileName.toStdString(), kAllStages);
    ErrorManager().RemoveWarnings(fileName.toStdString(), kAllStages);
}

void TKivoLanguageModel::CollectTypeNames(ISyntaxRoot* root, QStringList& classes, QStringList& structs,
                                          QStringList& enums) {
    const auto* tree = dynamic_cast<const TSymbolNode*>(root);
    if (!tree) return;
    // Only top-level declarations are looked at, and names are added to what the lists already
    // hold.
    for (const TSymbolNode* c : tree->Children) {
        if (c->Kind == ntClass) classes.append(QString::fromStdString(c->Name));
        if (c->Kind == ntStruct) structs.append(QString::fromStdString(c->Name));
        if (c->Kind == ntEnum) enums.append(QString::fromStdString(c->Name));
    }
}

QStringList TKivoLanguageModel::ModuleNames() {
    QStringList names;
    for (const std::string& n : RuntimeModuleNames()) names.append(QString::fromStdString(n));
    return names;
}
