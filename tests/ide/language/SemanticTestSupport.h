// A project of source files in a temporary folder, parsed as the IDE parses
// them, for the import cache, the checker and the type inference.
#pragma once

#include "LanguageTestSupport.h"
#include "language/uImportCache.h"
#include "language/uSemanticChecker.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace langtest {

class SourceProject {
public:
    SourceProject() {
        char pattern[] = "/tmp/kivo-sem-XXXXXX";
        Root = mkdtemp(pattern);
        Root = CanonicalSourcePath(Root);
    }
    ~SourceProject() {
        std::error_code ec;
        std::filesystem::remove_all(Root, ec);
    }
    SourceProject(const SourceProject&) = delete;
    SourceProject& operator=(const SourceProject&) = delete;

    // Writes a file under the project folder.
    std::string Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path p = std::filesystem::path(Root) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p.generic_string();
    }

    // Parses the file and adds it to the pass (ids in the order added).
    TSourceFile* Add(const std::string& relative, bool external = false) {
        const std::string path = (std::filesystem::path(Root) / relative).generic_string();
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto f = std::make_unique<TSourceFile>();
        f->Id = static_cast<std::int32_t>(Sources.size()) + 1;
        f->FileName = path;
        f->Path = CanonicalSourcePath(path);
        f->External = external;
        TParser parser(f->Id, text, path);
        Trees.push_back(parser.ParseProgram());
        f->Tree = Trees.back().get();
        for (auto& t : parser.ImportTokens) {
            f->Imports.push_back(t->Text);
            f->ImportTokens.push_back(t.get());
            Tokens.push_back(std::move(t));
        }
        Sources.push_back(std::move(f));
        return Sources.back().get();
    }

    std::vector<TSourceFile*> Files() const {
        std::vector<TSourceFile*> out;
        for (const auto& s : Sources)
            if (!s->External) out.push_back(s.get());
        return out;
    }

    // One semantic pass over the files, the first one as the main file.
    void Check(const TTypeInferenceTable* table = nullptr) {
        std::vector<TSourceFile*> files = Files();
        TErrorTracker tracker(ErrorManager());
        tracker.MainFile = files.empty() ? nullptr : files.front();
        tracker.TypeTable = table;
        tracker.ExternalFile = [this](const std::string& path) -> TSourceFile* {
            for (const auto& s : Sources)
                if (s->External && s->Path == path) return s.get();
            return nullptr;
        };
        tracker.CheckFiles(files);
    }

    std::string Root;
    std::vector<std::unique_ptr<TSourceFile>> Sources;
    std::vector<std::unique_ptr<TSymbolNode>> Trees;
    std::vector<std::unique_ptr<TToken>> Tokens;
};

// "NAME:LINE:COL message" of every record of a stage, errors first, then warnings.
inline std::vector<std::string> StageDiagnostics(TDiagnosticStage stage) {
    std::vector<std::string> out;
    for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics()) {
        if (r.Stage != stage) continue;
        out.push_back(BareFileName(r.FileName) + ":" + std::to_string(r.Line) + ":" + std::to_string(r.Column) + " " +
                      (r.ErrorType == etWarning ? "W " : "") + r.Message);
    }
    return out;
}

}  // namespace langtest
