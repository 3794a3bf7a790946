// The language model's verdict on a set of files, as kivo-lint gives it: the
// files and those they import are read as one project, parsed, typed and
// checked as the IDE does after each parse.
#pragma once

#include "language/ErrorManagerCode.h"

#include <functional>
#include <string>
#include <vector>

// How the files are reached: from the disk for kivo-lint, from memory for
// the fuzz target.
struct TLintFiles {
    std::function<bool(const std::string& path, std::string& text)> Read;
    // Whether an imported file is there to read.
    std::function<bool(const std::string& path)> Exists;
    // One name for each file however it is named (read once).
    std::function<std::string(const std::string& path)> Key;
};

// The first roots file is the main one. diagnostics: sorted by file, line and
// column. False, with the file in unreadable, when a file cannot be read.
bool LintFiles(const std::vector<std::string>& roots, bool syntaxOnly, const TLintFiles& io,
               std::vector<TErrorRecord>& diagnostics, std::string& unreadable);
