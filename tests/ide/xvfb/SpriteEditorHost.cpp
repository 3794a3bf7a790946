// The sprite editor window alone on a project, for the Xvfb test: the assets
// subsystem and the window registered as the IDE registers them, the scene
// model's service installed, a sprite opened through the sprite document
// kind, and a status file the script reads (the tabs, the frame count, the
// document's state, and where the controls lie on the screen).
// Usage: sprite_xvfb_host PROJECT_FILE SPRITE STATUS_FILE
#include "StatusFile.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "assets/uAssetsSubsystem.h"
#include "assets/widgets/ImageGridComponent.h"
#include "assets/widgets/uSpriteEditor.h"
#include "assets/widgets/uSpriteStrip.h"
#include "assets/widgets/uSpritePreview.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uPromptsWidgets.h"

#include <QApplication>
#include <QScrollArea>
#include <QFileInfo>
#include <QLineEdit>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4) return 2;
    uIDETheme::ApplySlateStyle(app);  // as KivoIDE shows it
    const QFileInfo project(QString::fromLocal8Bit(argv[1]));
    const QString statusPath = QString::fromLocal8Bit(argv[3]);
    InstallPromptHandlers();
    uOutputWin::SetLogSink([](const QString& text, TColor) { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); });
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ProjectFolder = project.absolutePath();
    manager.LoadProjectFile(project.fileName());
    InstallSceneModelProvider();
    RegisterAssetsSubsystem();
    RegisterSpriteEditorWindow();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();

    auto* window = new TFormSpriteEditor;
    window->setGeometry(10, 10, 1260, 780);
    window->show();
    FindDocumentKind(pntSprite)->Editor->Open(manager.FindNodeByRelativePath(QString::fromLocal8Bit(argv[2])));

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        QStringList lines;
        lines << "tabs " + QString::number(window->TabCount());
        if (TSpriteEditorTabData* tab = window->GetCurrentTabData()) {
            lines << "frames " + QString::number(tab->Doc.RegionCount());
            lines << QString("modified %1").arg(tab->Doc.Modified ? 1 : 0);
            lines << "actor " + tab->Doc.State.Actor;
            lines << "zoom " + QString::number(qRound(tab->View->ZoomFactor * 100));
            QStringList order;
            for (const TSpriteRegionRec& r : tab->Doc.State.Regions) order << QString("%1,%2").arg(r.X).arg(r.Y);
            lines << "order " + order.join(' ');
            lines << "sheet " + ScreenCentre(tab->Scroll->viewport());
            if (tab->View->ImageHeight() > 0) {
                // Where the first horizontal grid line crosses the middle of the sheet.
                const int y = qRound(tab->View->Cutter.GridHeight * double(tab->View->height()) / tab->View->ImageHeight());
                const QPoint g = tab->View->mapToGlobal(QPoint(tab->View->width() / 2, y));
                lines << QString("gridline %1 %2").arg(g.x()).arg(g.y());
            }
            for (int i = 0; i < tab->Doc.RegionCount(); ++i) {
                const QRect thumb = window->Strip->ThumbRect(i);
                if (thumb.isEmpty()) continue;
                const QPoint c = window->Strip->mapToGlobal(thumb.center());
                lines << QString("thumb%1 %2 %3").arg(i).arg(c.x()).arg(c.y());
            }
        }
        lines << "cutall " + ScreenCentre(window->btnCutAll);
        lines << "actorfield " + ScreenCentre(window->edActor);
        lines << "undo " + ScreenCentre(window->btnUndo);
        const QRect frame = window->AnimationPreview->FrameRect();
        const QPoint preview = window->AnimationPreview->mapToGlobal(frame.center());
        lines << QString("preview %1 %2").arg(preview.x()).arg(preview.y());
        WriteStatusFile(statusPath, lines);
    });
    status.start(50);
    return app.exec();
}
