// The import graph of one semantic pass: which files each file reaches through
// imports, whether one file's declarations are visible in another, and which
// import chains run in a circle. Imports resolve as KivoCompiler resolves
// them: from the importing file's folder, ".kvo" appended unless the name ends
// in it, an absolute name kept; files are matched by their resolved path, so
// two files of one name in different folders are two entries.
#pragma once

#include "language/KIVOLexer.h"
#include "language/SymbolTree.h"

#include <cstdint>
#include <string>
#include <vector>

// One source file as a semantic pass sees it.
struct TSourceFile {
    std::int32_t Id = -1;
    // The name diagnostics carry (the file's full path).
    std::string FileName;
    // The canonical absolute path, '/' between segments; imports match on it.
    std::string Path;
    TSymbolNode* Tree = nullptr;
    // The import clauses' file names as written, with their tokens.
    std::vector<std::string> Imports;
    std::vector<const TToken*> ImportTokens;
    // A file outside the project, brought in by an import: seen, never checked.
    bool External = false;
};

// The path KivoCompiler opens for `import "name"` written in the file at
// importer (both '/' separated); normalised, not made canonical.
std::string ResolveImportPath(const std::string& importer, const std::string& name);
// The canonical form of an existing path, else its normalised absolute form.
std::string CanonicalSourcePath(const std::string& path);
// The part after the last '/' or '\'.
std::string BareFileName(const std::string& path);

struct TImportChain {
    const TSourceFile* File = nullptr;  // the importing file
    const TToken* Token = nullptr;      // its import clause that closed the circle
    std::vector<const TSourceFile*> Path;
};

class TImportCache {
public:
    // mainFile: the project's main file among files, or none.
    void Build(const std::vector<TSourceFile*>& files, const TSourceFile* mainFile);

    // The file an import clause of file leads to, or none when it is no file of the pass.
    const TSourceFile* ImportTarget(const TSourceFile* file, std::size_t importIndex) const;
    // True when the file was built and reaches target through imports.
    bool Reaches(const TSourceFile* file, const TSourceFile* target) const;
    bool HasImportSet(const TSourceFile* file) const { return IndexOf(file) >= 0; }
    bool IsReachable(const TSourceFile* a, const TSourceFile* b) const;

    const std::vector<TImportChain>& Cycles() const { return Cycles_; }

private:
    int IndexOf(const TSourceFile* file) const;
    void Visit(int node, std::vector<bool>& reach, std::vector<bool>& visited, std::vector<TImportChain>& chain);

    std::vector<TSourceFile*> Files_;
    std::vector<std::vector<int>> Targets_;      // per file, per import: the file index or -1
    std::vector<std::vector<bool>> Reach_;       // per file: which files it reaches
    std::vector<bool> InMain_;
    std::vector<TImportChain> Cycles_;
};
