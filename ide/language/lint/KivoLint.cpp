// kivo-lint: the IDE's language model over a set of files, from the command
// line. The files and those they import are read as one project; every
// diagnostic is printed as FILE:LINE:COL: error|warning|info: MESSAGE.
// Exit status: 0 without errors, 1 with errors, 2 for a usage or read failure.
#include "language/uLintPass.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool ReadFile(const std::string& path, std::string& text) {
    std::error_code ec;
    // Passing ec makes a failed status query return false instead of throwing, and directories are
    // turned away before any stream is opened on them.
    if (!fs::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // An empty file sets the fail bit on s, not the bad bit on in, so it counts as read, with
    // empty text.
    return !in.bad();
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
            // The main file goes to the front of the list; with a repeated option the last one
            // leads: "a --main b --main c" gives c, b, a.
            roots.insert(roots.begin(), argv[++i]);
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            std::fprintf(stderr, "kivo-lint: unknown option %s\n", arg.c_str());
            return Usage();
        } else {
            // A lone "-" also ends up here and is taken as a file name.
            roots.push_back(arg);
        }
    }
    if (roots.empty()) return Usage();

    // Disk access for the lint pass, in the order read, existence test, path normalising.
    const TLintFiles disk{ReadFile,
                          [](const std::string& path) {
                              std::error_code ec;
                              return fs::is_regular_file(path, ec);
                          },
                          [](const std::string& path) {
                              std::error_code ec;
                              // Unlike canonical, this accepts a path whose last parts do not
                              // exist; if it still fails, the path is kept as given.
                              fs::path p = fs::weakly_canonical(path, ec);
                              return (ec ? fs::path(path) : p).string();
                          }};
    std::vector<TErrorRecord> all;
    std::string unreadable;
    if (!LintFiles(roots, syntaxOnly, disk, all, unreadable)) {
        std::fprintf(stderr, "kivo-lint: cannot read %s\n", unreadable.c_str());
        return 2;
    }
    bool failed = false;
    std::string out;
    for (const TErrorRecord& r : all) {
        // Only a syntax error makes the run fail; warnings and infos are printed and leave the
        // status at 0.
        failed = failed || r.ErrorType == etSyntaxError;
        out += r.FileName + ":" + std::to_string(r.Line) + ":" + std::to_string(r.Column) + ": " +
               SeverityWord(r.ErrorType) + ": " + r.Message + "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return failed ? 1 : 0;
}
