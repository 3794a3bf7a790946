/*
 * Turns the project's parsed nodes into source records, hands them with the project-wide facts to
 * a tracker, and lets it report to the shared error manager. The records borrow trees and tokens
 * from the project nodes, so nothing may parse the project again while a pass runs. The check
 * cache outlives the single pass and is shared by all of them.
 */
#include "language/uProjectSemantics.h"

#include "language/uSemanticCheckCache.h"
#include "language/uSemanticChecker.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

std::unique_ptr<TSourceFile> ProjectSourceOf(TProjectNode* node, bool external) {
    auto* tree = dynamic_cast<TSymbolNode*>(node->AST.get());
    // A node whose AST is absent or of another type gives null, and the pass then skips it without
    // touching its diagnostics.
    if (!tree) return nullptr;
    auto f = std::make_unique<TSourceFile>();
    f->Id = node->ID;
    f->FileName = node->FullPath.toStdString();
    f->Path = CanonicalSourcePath(f->FileName);
    f->Tree = tree;
    f->External = external;
    for (const auto& t : node->Tokens) {
        auto* token = dynamic_cast<const TToken*>(t.get());
        if (!token) continue;
        // Both lists grow together, so the same index gives an import's text and its token.
        f->Imports.push_back(token->Text);
        f->ImportTokens.push_back(token);
    }
    return f;
}

// Kept from pass to pass: a file whose tree, imports' trees and looked-up
// type facts did not change since the last pass is not checked again.
TSemanticCheckCache& ProjectCheckCache() {
    static TSemanticCheckCache cache;
    return cache;
}

void RunProjectSemanticPass(TProjectManager& project, std::int32_t activeId) {
    project.RefreshParsedNodes(-1);
    // Owns the records, while files holds plain pointers to them. Moving a unique_ptr leaves its
    // object in place, so those pointers stay good when the vector grows during the check.
    std::vector<std::unique_ptr<TSourceFile>> owned;
    std::vector<TSourceFile*> files;
    const TSourceFile* main = nullptr;
    for (TProjectNode* node : project.ParsedNodes) {
        auto f = ProjectSourceOf(node, false);
        if (!f) continue;
        ErrorManager().RemoveErrors(f->Id, f->FileName, StageBit(dsSemantic));
        ErrorManager().RemoveWarnings(f->FileName, StageBit(dsSemantic));
        if (node->ID == project.MainFileID) main = f.get();
        if (node->ID == activeId)
            files.insert(files.begin(), f.get());
        else
            files.push_back(f.get());
        owned.push_back(std::move(f));
    }
    TErrorTracker tracker(ErrorManager());
    tracker.MainFile = main;
    tracker.TypeTable = dynamic_cast<const TTypeInferenceTable*>(project.TypeTable.get());
    tracker.BuildTarget = project.TargetID.toStdString();
    tracker.Cache = &ProjectCheckCache();
    tracker.ExternalFile = [&project, &owned](const std::string& path) -> TSourceFile* {
        TProjectNode* node = project.GetExternalCodeNode(QString::fromStdString(path));
        if (!node) return nullptr;
        // A file already taken in this pass is returned as it is, so one node never gets two
        // records.
        for (const auto& f : owned)
            if (f->Id == node->ID) return f.get();
        auto f = ProjectSourceOf(node, true);
        if (!f) return nullptr;
        owned.push_back(std::move(f));
        return owned.back().get();
    };
    tracker.CheckFiles(files);
}

void ParseAndCheckProject(TProjectManager& project) {
    project.ParseAllCodeNodes();
    RunProjectSemanticPass(project);
}
