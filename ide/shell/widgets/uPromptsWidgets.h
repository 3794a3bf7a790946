// The IDE's questions and message boxes as Qt dialogs, for the program
// (tests install answers of their own).
#pragma once

void InstallPromptHandlers();
// From here on every question is cancelled and no message box opens (the
// IDE is ending on a signal: nobody is there to answer).
void RemovePromptHandlers();
