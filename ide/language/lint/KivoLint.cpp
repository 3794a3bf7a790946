// kivo-lint: the IDE's language model over a set of files, from the command
// line. The files and those they import are read as one project; every
// diagnostic is printed as FILE:LINE:COL: error|warning|info: MESSAGE.
// Exit status: 0 without errors, 1 with errors, 2 for a usage or read failure.
#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/uDocComments.h"
#include "language/uSemanticChecker.h"
#include "language/uTypeInferenceAnalyzer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct SourceFile {
    std::string Path;  // as it is printed
    fs::path Key;      // the canonical path, to read each file once
    std::int32_t Id;
};

bool ReadFile(const std::string& path, std::string& text) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

// As KivoCompiler resolves an import: from the importing file's folder,
// ".kvo" appended unless the name ends in it, an absolute name kept.
std::string ResolveImport(const std::string& importer, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".kvo") != 0) name += ".kvo";
    if (!name.empty() && name[0] == '/') return name;
    const fs::path folder = fs::path(importer).parent_path();
    return (folder.empty() ? fs::path(name) : folder / name).lexically_normal().string();
}

const char* SeverityWord(TErrorType t) {
    switch (t) {
    case etSyntaxError: return "error";
    case etWarning: return "warning";
    default: return "info";
    }
}

int Usage() {
    std::fprintf(stderr, "usage: kivo-lint [--syntax-only] [--main FILE] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> roots;
    bool syntaxOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--syntax-only") {
            syntaxOnly = true;
        } else if (arg == "--main") {
            if (i + 1 >= argc) return Usage();
            roots.insert(roots.begin(), argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            std::fprintf(stderr, "kivo-lint: unknown option %s\n", arg.c_str());
            return Usage();
        } else {
            roots.push_back(arg);
        }
    }
    if (roots.empty()) return Usage();

    std::vector<SourceFile> files;
    auto known = [&files](const fs::path& key) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.Key == key; });
    };
    auto keyOf = [](const std::string& path) {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(path, ec);
        return ec ? fs::path(path) : p;
    };
    for (const std::string& r : roots) {
        const fs::path key = keyOf(r);
        if (!known(key)) files.push_back({r, key, static_cast<std::int32_t>(files.size())});
    }

    TErrorManager& errors = ErrorManager();
    std::vector<std::unique_ptr<TSymbolNode>> trees;
    std::vector<std::vector<std::unique_ptr<TToken>>> importTokens;
    std::vector<std::unique_ptr<TSourceFile>> sources;
    // Files reached through imports join the list as they are found.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SourceFile file = files[i];
        std::string text;
        if (!ReadFile(file.Path, text)) {
            std::fprintf(stderr, "kivo-lint: cannot read %s\n", file.Path.c_str());
            return 2;
        }
        TLexedExtras lexed;
        TParser parser(file.Id, syntaxOnly ? std::move(text) : text, file.Path, syntaxOnly ? nullptr : &lexed);
        std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
        if (!syntaxOnly) {
            AttachDocComments(text, root.get(), file.Id, file.Path, &lexed);
            auto source = std::make_unique<TSourceFile>();
            source->Id = file.Id;
            source->FileName = file.Path;
            source->Path = CanonicalSourcePath(file.Path);
            source->Tree = root.get();
            for (const auto& token : parser.ImportTokens) {
                source->Imports.push_back(token->Text);
                source->ImportTokens.push_back(token.get());
            }
            sources.push_back(std::move(source));
        }
        for (const auto& token : parser.ImportTokens) {
            const std::string path = ResolveImport(file.Path, token->Text);
            std::error_code ec;
            if (!fs::is_regular_file(path, ec)) {
                // The checker reports a missing import in the full pass.
                if (!syntaxOnly) continue;
                errors.AddError(file.Id, file.Path, etSyntaxError, token->Line, token->Column, token->Line,
                                token->EndColumn, "Imported file not found: " + path, dsParser);
                continue;
            }
            const fs::path key = keyOf(path);
            if (!known(key)) files.push_back({path, key, static_cast<std::int32_t>(files.size())});
        }
        trees.push_back(std::move(root));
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
        tracker.MainFile = pass.empty() ? nullptr : pass.front();
        tracker.CheckFiles(pass);
    }

    std::vector<TErrorRecord> all = errors.GetAllDiagnostics();
    std::stable_sort(all.begin(), all.end(), [](const TErrorRecord& a, const TErrorRecord& b) {
        if (a.FileName != b.FileName) return a.FileName < b.FileName;
        if (a.Line != b.Line) return a.Line < b.Line;
        return a.Column < b.Column;
    });
    bool failed = false;
    std::string out;
    for (const TErrorRecord& r : all) {
        failed = failed || r.ErrorType == etSyntaxError;
        out += r.FileName + ":" + std::to_string(r.Line) + ":" + std::to_string(r.Column) + ": " +
               SeverityWord(r.ErrorType) + ": " + r.Message + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return failed ? 1 : 0;
}
