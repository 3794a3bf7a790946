// KivoIDE. An optional argument is a project file (or folder) to open at once.
#include "shell/widgets/uMainIDEForm.h"

int main(int argc, char** argv) { return RunKivoIDE(argc, argv); }
