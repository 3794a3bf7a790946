// The language model's registration with the IDE shell: the Error List and
// Task List commands and docks, the project listener that empties the error manager, and
// the start hook that installs the model and the one error manager.
#pragma once

void RegisterLanguageSubsystem();
