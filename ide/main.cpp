// KivoIDE. An optional argument is a project file (or folder) to open at once.
#include "shell/widgets/uMainIDEForm.h"
#include "subsystems.h"

int main(int argc, char** argv) {
    RegisterIdeSubsystems();
    return RunKivoIDE(argc, argv);
}
