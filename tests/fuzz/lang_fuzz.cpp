// Arbitrary bytes as the one file of a project, through the IDE's language
// model as kivo-lint runs it: lexer, parser, doc comments, type inference
// and the semantic check. Every file the user opens and every keystroke
// goes through them, so nothing may crash or hang, and every diagnostic must
// name the file and a place inside it.
#include "language/uLintPass.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const TLintFiles memory{[&text](const std::string& path, std::string& out) {
                                if (path != "main.kvo") return false;
                                out = text;
                                return true;
                            },
                            [](const std::string& path) { return path == "main.kvo"; },
                            [](const std::string& path) { return path; }};
    std::vector<TErrorRecord> diagnostics;
    std::string unreadable;
    if (!LintFiles({"main.kvo"}, false, memory, diagnostics, unreadable)) std::abort();
    // Lines as the lexer counts them: a lone CR ends one too.
    long lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n'));
    for (const TErrorRecord& r : diagnostics)
        if (r.FileName != "main.kvo" || r.Line < 0 || r.Line > lines + 1) std::abort();
    return 0;
}
