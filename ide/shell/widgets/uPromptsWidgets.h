// The IDE's questions and message boxes as Qt dialogs, for the program
// (tests install answers of their own).
#pragma once

void InstallPromptHandlers();
