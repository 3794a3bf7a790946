/*
 * Resolves import names to files and works out which files reach which others. Build must run
 * before any query: it maps each import clause to a file index, then walks the graph from every
 * file to fill the reach table and the list of cycles. Queries translate file pointers to those
 * indexes and read the stored tables, so a change to files or imports shows only after another
 * Build.
 */
#include "language/uImportCache.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace fs = std::filesystem;

// Works on the text of the path alone, without touching the disk: "..\lib\text" imported from
// "src/app/main.kvo" gives "src/lib/text.kvo".
std::string ResolveImportPath(const std::string& importer, const std::string& name) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    // Exact case, as the compiler appends it.
    if (!(n.size() > 4 && n.compare(n.size() - 4, 4, ".kvo") == 0)) n += ".kvo";
    fs::path p(n);
    if (!p.is_absolute()) {
        std::string folder = importer;
        std::replace(folder.begin(), folder.end(), '\\', '/');
        p = fs::path(folder).parent_path() / p;
    }
    return p.lexically_normal().generic_string();
}

std::string CanonicalSourcePath(const std::string& path) {
    std::string s = path;
    std::replace(s.begin(), s.end(), '\\', '/');
    std::error_code ec;
    // canonical follows symbolic links but needs an existing file; on failure the absolute path,
    // tidied as text, is used instead. Build compares these strings with each file's Path, so Path
    // has to be in the same form.
    fs::path c = fs::canonical(fs::path(s), ec);
    if (ec) c = fs::absolute(fs::path(s), ec).lexically_normal();
    return c.generic_string();
}

std::string BareFileName(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Compares pointers, not paths; null or a file outside the last Build gives -1.
int TImportCache::IndexOf(const TSourceFile* file) const {
    if (!file) return -1;
    auto it = std::find(Files_.begin(), Files_.end(), file);
    return it == Files_.end() ? -1 : static_cast<int>(it - Files_.begin());
}

void TImportCache::Build(const std::vector<TSourceFile*>& files, const TSourceFile* mainFile) {
    Files_ = files;
    Cycles_.clear();
    const std::size_t n = Files_.size();
    std::unordered_map<std::string, int> byPath;
    for (std::size_t i = 0; i < n; ++i) byPath.emplace(Files_[i]->Path, static_cast<int>(i));
    Targets_.assign(n, {});
    for (std::size_t i = 0; i < n; ++i) {
        const TSourceFile* f = Files_[i];
        for (const std::string& name : f->Imports) {
            const std::string path = CanonicalSourcePath(ResolveImportPath(f->Path, name));
            auto it = byPath.find(path);
            // An import that matches no file is kept as -1, so positions here stay equal to those
            // in Imports.
            Targets_[i].push_back(it == byPath.end() ? -1 : it->second);
        }
    }
    Reach_.assign(n, std::vector<bool>(n, false));
    std::vector<bool> visited(n);
    std::vector<TImportChain> chain;
    for (std::size_t i = 0; i < n; ++i) {
        std::fill(visited.begin(), visited.end(), false);
        chain.clear();
        Visit(static_cast<int>(i), Reach_[i], visited, chain);
    }
    InMain_.assign(n, false);
    // Without a main file this is -1 and InMain_ stays all false.
    const int main = IndexOf(mainFile);
    if (main >= 0) {
        InMain_[main] = true;
        for (std::size_t i = 0; i < n; ++i)
            if (Reach_[main][i]) InMain_[i] = true;
    }
}

// Depth first over the import clauses; visited grows for the whole walk of one
// root, so each file is expanded once per root. The walk keeps its own stack:
// a long chain of imports costs no native stack.
void TImportCache::Visit(int root, std::vector<bool>& reach, std::vector<bool>& visited,
                         std::vector<TImportChain>& chain) {
    struct Frame {
        int Node;
        std::size_t Next;
    };
    // chain holds the clauses from the root to the node being entered. A visited node closes a
    // cycle only if it is on that chain; otherwise it was merely reached by a second route. When a
    // imports b and b imports a, root a records the path a, b, a at b's clause, and root b records
    // b, a, b.
    auto enter = [&](int node, std::vector<Frame>& stack) {
        if (visited[node]) {
            for (std::size_t i = 0; i < chain.size(); ++i) {
                if (chain[i].File != Files_[node]) continue;
                TImportChain cycle = chain.back();
                for (std::size_t j = i; j < chain.size(); ++j) cycle.Path.push_back(chain[j].File);
                cycle.Path.push_back(Files_[node]);
                Cycles_.push_back(std::move(cycle));
                break;
            }
            return false;
        }
        visited[node] = true;
        stack.push_back({node, 0});
        return true;
    };
    std::vector<Frame> stack;
    enter(root, stack);
    while (!stack.empty()) {
        // This reference is not valid after enter, which may grow the stack; it is not used past
        // that call.
        Frame& top = stack.back();
        const TSourceFile* f = Files_[top.Node];
        const std::size_t count = std::min(f->Imports.size(), f->ImportTokens.size());
        if (top.Next >= count) {
            stack.pop_back();
            // Drops the clause that led to the finished file; the root has none.
            if (!chain.empty() && !stack.empty()) chain.pop_back();
            continue;
        }
        const std::size_t k = top.Next++;
        const int target = Targets_[top.Node][k];
        if (target < 0) continue;
        // Marked before entering, so a file already visited still counts, and a root inside a
        // cycle reaches itself.
        reach[target] = true;
        chain.push_back({f, f->ImportTokens[k], {}});
        // No frame was pushed, so nothing would remove this clause later.
        if (!enter(target, stack)) chain.pop_back();
    }
}

const TSourceFile* TImportCache::ImportTarget(const TSourceFile* file, std::size_t importIndex) const {
    const int i = IndexOf(file);
    if (i < 0 || importIndex >= Targets_[i].size() || Targets_[i][importIndex] < 0) return nullptr;
    return Files_[Targets_[i][importIndex]];
}

bool TImportCache::Reaches(const TSourceFile* file, const TSourceFile* target) const {
    const int a = IndexOf(file), b = IndexOf(target);
    return a >= 0 && b >= 0 && Reach_[a][b];
}

// Wider than Reaches within the main file's imports: two files there see each other whichever way
// the imports run. Elsewhere direction counts, and a file is never reachable from itself.
bool TImportCache::IsReachable(const TSourceFile* a, const TSourceFile* b) const {
    const int i = IndexOf(a), j = IndexOf(b);
    if (i < 0 || j < 0 || i == j) return false;
    if (InMain_[i] && InMain_[j]) return true;
    return Reach_[i][j];
}
