// The tile-map and image editor windows on a project, for the Xvfb test:
// registers the assets subsystem as the IDE does, and writes a status file the
// script reads (where map cells, palette tiles, canvas pixels and buttons lie
// on the screen, and the windows' state).
// Usage: map_image_xvfb_host PROJECT_FILE STATUS_FILE
#include "StatusFile.h"
#include "assets/uAssetsSubsystem.h"
#include "assets/widgets/uImageEditorFinal.h"
#include "assets/widgets/uImageEditorFinalCanvas.h"
#include "assets/widgets/uTilemapEditor.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uPromptsWidgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {
// The point is in the widget's own coordinates and is converted on each call, so the answer
// follows a window that has moved.
QString global(QWidget* w, QPoint local) {
    const QPoint p = w->mapToGlobal(local);
    return QString("%1 %2").arg(p.x()).arg(p.y());
}
QString centre(QWidget* w) { return global(w, w->rect().center()); }
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // QApplication takes argc by reference and removes the options it knows, such as -platform, so
    // the count is checked only after it.
    if (argc != 3) return 2;
    const QFileInfo project(QString::fromLocal8Bit(argv[1]));
    const QString statusPath = QString::fromLocal8Bit(argv[2]);
    InstallPromptHandlers();
    TProjectManager manager;
    // The global points at a local of main, so it is cleared again before main returns.
    ProjectManager = &manager;
    manager.ProjectFolder = project.absolutePath();
    manager.LoadProjectFile(project.fileName());
    RegisterAssetsSubsystem();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();

    auto* map = new TFormTilemapEditor;
    map->setAttribute(Qt::WA_DeleteOnClose);
    map->setGeometry(20, 20, 1000, 600);
    map->show();
    auto* images = new TFormImageEditorFinal;
    images->setAttribute(Qt::WA_DeleteOnClose);
    // The map window is asked to span x 20 to 1019, so a start at 1060 keeps the two apart and a
    // click meant for one does not land on the other.
    images->setGeometry(1060, 20, 1000, 1000);
    images->show();
    // Opened as the explorer's double-click does, through the document kinds.
    FindDocumentKind(pntTilemap)->Editor->Open(manager.FindNodeByFileName("level.map"));
    FindDocumentKind(pntImage)->Editor->Open(manager.FindNodeByFileName("tiles.png"));

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        QStringList lines;
        const int cw = map->CellWidth(), ch = map->CellHeight();
        lines << "map " + map->windowTitle() + (map->IsModified() ? " *" : "");
        lines << QString("tiles %1").arg(map->GetMapInfo().TileCount);
        // Half a cell in from the corner: a cell of 32 by 32 gives the point 16,16.
        lines << "cell00 " + global(map->pbMap, QPoint(cw / 2, ch / 2));
        lines << QString("cell %1 %2").arg(cw).arg(ch);
        // One and a half tiles across and half a tile down is the middle of the second tile in the
        // first row: 16-pixel tiles at zoom 2 give 48,16.
        lines << "palette1 " + global(map->pbPalette, QPoint(int(map->Doc().tileWidth * map->PaletteZoom() * 1.5),
                                                             int(map->Doc().tileHeight * map->PaletteZoom() / 2)));
        lines << "selected " + QString::number(map->Doc().selectedTile);
        lines << "brush " + centre(map->btToolBrush);
        lines << "bucket " + centre(map->btToolBucket);
        lines << "mapsave " + centre(map->btSave);
        lines << "undos " + QString::number(map->Doc().UndoCount());
        // With no image open these lines are left out, so a reader has to find lines by their
        // first word and not by position.
        if (TImageEditorTabData* tab = images->CurrentTab()) {
            const double z = tab->Document->Zoom();
            lines << "image " + images->TabDisplayName(tab) + (tab->Document->Modified() ? " *" : "");
            lines << QString("zoom %1").arg(z);
            // The middle of the top left image pixel: zoom 8 gives 4,4, and zoom 1 is cut down to
            // 0,0.
            lines << "pixel00 " + global(tab->Canvas, QPoint(int(z / 2), int(z / 2)));
            lines << "pencil " + centre(images->toolButtons[iftPencil]);
            lines << "fill " + centre(images->toolButtons[iftFill]);
            lines << "select " + centre(images->toolButtons[iftSelect]);
            lines << "imagesave " + centre(images->btnSave);
            lines << QString("floating %1").arg(tab->Canvas->HasFloating() ? 1 : 0);
        }
        WriteStatusFile(statusPath, lines);
    });
    // The timer fires only while exec runs the event loop, so the first status is written about
    // 100 ms after that starts.
    status.start(100);
    const int code = app.exec();
    // The subsystems stop while the project manager still exists and the global still points at
    // it.
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();
    ProjectManager = nullptr;
    return code;
}
