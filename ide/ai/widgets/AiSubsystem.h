// The AI link's registration: KivoIDE calls it once at start-up, before the
// main window exists.
#pragma once

void RegisterAiSubsystem();

#include <string>

class QWidget;

// Whether a modal window keeps a tool from running: every tool waits behind
// a dialog, except that the project wizard lets the project tools fill it.
bool McpModalBlocks(QWidget* modal, const std::string& tool);
