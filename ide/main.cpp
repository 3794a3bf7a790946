// KivoIDE. The main window comes next; for now the program prepares the
// per-user settings that every later part reads, lists the serial ports and
// ends.
#include "shell/uProjectManager.h"
#include "shell/uSerialPorts.h"
#include "shell/widgets/UtilsIDEWidgets.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KivoIDE");
    try {
        TProjectManager manager;
        std::printf("KivoIDE: settings in %s\n", manager.IdeConfigPath().toUtf8().constData());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "KivoIDE: %s\n", e.what());
        return 1;
    }
    std::printf("Available COM Ports:\n");
    for (const QString& line : uSerialPorts::GetSerialPorts()) std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
