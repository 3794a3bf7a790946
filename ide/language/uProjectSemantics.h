// The semantic pass over the project's parsed files, as the code editor runs
// it after a parse: the files' semantic diagnostics go, a tracker checks them
// all (the active file first), with the project's main file, its type facts,
// its build target and the sources it imports from outside its folder.
#pragma once

#include "language/uImportCache.h"

#include <cstdint>
#include <memory>

class TProjectManager;
class TProjectNode;
class TSemanticCheckCache;

// A parsed code node as the semantic tracker reads it (its tree and imports),
// or null when it has no tree.
std::unique_ptr<TSourceFile> ProjectSourceOf(TProjectNode* node, bool external);

// What the project's passes keep from one to the next.
TSemanticCheckCache& ProjectCheckCache();

void RunProjectSemanticPass(TProjectManager& project, std::int32_t activeId = -1);
// Parses every code node and runs the pass once: what opening a project does.
void ParseAndCheckProject(TProjectManager& project);
