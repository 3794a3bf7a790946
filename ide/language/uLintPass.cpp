/*
 * Reads the root files and, through a growing list, the files they import, then returns their
 * diagnostics sorted. Each file is parsed once; with syntaxOnly the run ends there, apart from a
 * check that imported files exist. Otherwise type inference runs over the whole set before the
 * checker does. Errors collect in the global ErrorManager, which is emptied first, and the trees
 * and import tokens stay alive to the end because the passes hold plain pointers to them.
 */
#include "language/uLintPass.h"

#include "language/KIVOParser.h"
#include "language/uDocComments.h"
#include "language/uImportCache.h"
#include "language/uSemanticChecker.h"
#include "language/uTypeInferenceAnalyzer.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {
struct SourceFile {
    std::string Path;  // as it is printed
    std::string Key;   // the file's one name, to read each file once
    std::int32_t Id;
};

// As KivoCompiler resolves an import: from the importing file's folder,
// ".kvo" appended unless the name ends in it, an absolute name kept.
std::string ResolveImport(const std::string& importer, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".kvo") != 0) name += ".kvo";
    if (!name.empty() && name[0] == '/') return name;
    const fs::path folder = fs::path(importer).parent_path();
    return (folder.empty() ? fs::path(name) : folder / name).lexically_normal().string();
}
}  // namespace

bool LintFiles(const std::vector<std::string>& roots, bool syntaxOnly, const TLintFiles& io,
               std::vector<TErrorRecord>& diagnostics, std::string& unreadable) {
    TErrorManager& errors = ErrorManager();
    errors.ClearErrors();
    errors.ClearWarnings();
    std::vector<SourceFile> files;
    // Compares keys, not paths, so a file reached under two spellings counts as one when io.Key
    // gives both the same key.
    auto known = [&files](const std::string& key) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.Key == key; });
    };
    auto keyOf = [&io](const std::string& path) { return io.Key(path); };
    for (const std::string& r : roots) {
        const std::string key = keyOf(r);
        // The id is the file's index, so ids run 0, 1, 2 without gaps; a root named twice is added
        // once.
        if (!known(key)) files.push_back({r, key, static_cast<std::int32_t>(files.size())});
    }

    std::vector<std::unique_ptr<TSymbolNode>> trees;
    std::vector<std::vector<std::unique_ptr<TToken>>> importTokens;
    std::vector<std::unique_ptr<TSourceFile>> sources;
    // Files reached through imports join the list as they are found.
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A copy, not a reference: push_back below may move the list's elements.
        const SourceFile file = files[i];
        std::string text;
        if (!io.Read(file.Path, text)) {
            // One unreadable file ends the run; diagnostics is left as the caller passed it.
            unreadable = file.Path;
            return false;
        }
        TLexedExtras lexed;
        // The text is moved only with syntaxOnly; otherwise the doc comments below still need it.
        TParser parser(file.Id, syntaxOnly ? std::move(text) : text, file.Path, syntaxOnly ? nullptr : &lexed);
        std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
        if (!syntaxOnly) {
            AttachDocComments(text, root.get(), file.Id, file.Path, &lexed);
            auto source = std::make_unique<TSourceFile>();
            source->Id = file.Id;
            source->FileName = file.Path;
            source->Path = CanonicalSourcePath(file.Path);
            // The tree's address stays the same when root moves into trees, so this pointer holds.
            source->Tree = root.get();
            for (const auto& token : parser.ImportTokens) {
                source->Imports.push_back(token->Text);
                source->ImportTokens.push_back(token.get());
            }
            sources.push_back(std::move(source));
        }
        for (const auto& token : parser.ImportTokens) {
            const std::string path = ResolveImport(file.Path, token->Text);
            if (!io.Exists(path)) {
                // The checker reports a missing import in the full pass.
                if (!syntaxOnly) continue;
                errors.AddError(file.Id, file.Path, etSyntaxError, token->Line, token->Column, token->Line,
                                token->EndColumn, "Imported file not found: " + path, dsParser);
                continue;
            }
            const std::string key = keyOf(path);
            if (!known(key)) files.push_back({path, key, static_cast<std::int32_t>(files.size())});
        }
        trees.push_back(std::move(root));
        // Moving the vector leaves the tokens where they are, so the pointers in sources stay
        // valid.
        importTokens.push_back(std::move(parser.ImportTokens));
    }
    if (!syntaxOnly) {
        std::vector<TSourceFile*> pass;
        for (auto& s : sources) pass.push_back(s.get());
        // Type inference first, as the IDE runs it after each parse; a file
        // with syntax errors keeps no facts it did not have.
        TTypeInferenceTable table;
        TTypeInferenceAnalyzer analyzer(table);
        std::vector<std::string> classes, structs, enums;
        for (const TSourceFile* f : pass)
            for (const TSymbolNode* c : f->Tree->Children) {
                if (c->Kind == ntClass) classes.push_back(c->Name);
                if (c->Kind == ntStruct) structs.push_back(c->Name);
                if (c->Kind == ntEnum) enums.push_back(c->Name);
            }
        // Names from all files are set before the first analysis, so a file can use a class that a
        // later file declares.
        analyzer.SetProjectTypeNames(classes, structs, enums);
        for (TSourceFile* f : pass) {
            const bool broken = errors.HasSyntaxErrors(f->Id);
            table.SetFileLocked(f->Id, broken);
            analyzer.AnalyzeFile(f->Tree, f->FileName, f->Id);
            if (!broken) table.PurgeUntouchedEntries(f->Id);
            table.SetFileLocked(f->Id, false);
        }
        TErrorTracker tracker(errors);
        tracker.TypeTable = &table;
        // Roots come before imports in the list, so front() is the first root.
        tracker.MainFile = pass.empty() ? nullptr : pass.front();
        tracker.CheckFiles(pass);
    }

    diagnostics = errors.GetAllDiagnostics();
    // Stable, so diagnostics at one place keep the order the manager gave them.
    std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const TErrorRecord& a, const TErrorRecord& b) {
        if (a.FileName != b.FileName) return a.FileName < b.FileName;
        if (a.Line != b.Line) return a.Line < b.Line;
        return a.Column < b.Column;
    });
    return true;
}
