// The code editor's registration with the IDE: the code and text document
// kinds, the "FormSourceCode" dock, the Code command, the project listener
// and the code editor service.
#pragma once

void RegisterEditorSubsystem();
