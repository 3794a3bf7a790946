// The language model's registration with the IDE shell: the Error List and
// Task List commands and docks, the project listener that parses the code
// files of an opened project and empties the error manager at its close, and
// the start hook that installs the model and the one error manager.
#pragma once

void RegisterLanguageSubsystem();
