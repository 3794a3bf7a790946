// The language model's registration with the IDE shell: the Error List and
// Task List commands and docks, the project listener that parses the code
// files of an opened project and empties the error manager at its close, and
// the start hook that installs the model and the one error manager.
#pragma once

class TProjectNode;

void RegisterLanguageSubsystem();

// Parses a code node's file again: its diagnostics replace the old ones, the
// tree (with doc comments) and the import list go to the node.
void ParseCodeNode(TProjectNode& node);
