// The code editor window alone on a project, for the Xvfb test: registers the
// editor as the IDE would, opens the project's main.kvo through the code
// document kind, and keeps a status file the script reads (the tabs and their
// captions, and where the Close Tab and Open File buttons, a keyword and the
// minimap lie on the screen).
// Usage: editor_xvfb_host PROJECT_FILE STATUS_FILE
#include "StatusFile.h"
#include "editor/EditorSubsystem.h"
#include "editor/widgets/KIVOCompletionUI.h"
#include "language/LanguageSubsystem.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uMinimap.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uPromptsWidgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const QFileInfo project(QString::fromLocal8Bit(argv[1]));
    const QString statusPath = QString::fromLocal8Bit(argv[2]);
    InstallPromptHandlers();
    // The node icons the completion popup draws.
    DataModule1 = new TDataModule1(&app, QCoreApplication::applicationDirPath());
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ProjectFolder = project.absolutePath();
    manager.LoadProjectFile(project.fileName());
    RegisterLanguageSubsystem();
    RegisterEditorSubsystem();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Start) s.Start();
    manager.ParseAllCodeNodes();

    auto* window = new TFormSourceCode;
    FormSourceCode = window;
    window->setGeometry(40, 40, 1100, 700);
    window->show();
    FindDocumentKind(pntCode)->Editor->Open(manager.FindNodeByFileName("main.kvo"));

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        if (!FormSourceCode) return;
        QStringList lines;
        QStringList captions;
        for (int i = 0; i < window->PageControl1->count(); ++i) captions << window->PageControl1->tabText(i);
        lines << "tabs " + QString::number(captions.size()) + " " + captions.join("|");
        lines << "close " + ScreenCentre(window->BCBClose);
        lines << "open " + ScreenCentre(window->BCBOpen);
        if (TCodeEditorTabData* tab = window->GetActiveTab()) {
            TCodeEdit* e = tab->Editor;
            const long pos = e->PositionOf(2, 1);   // "func" on the second line
            const QPoint at = e->viewport()->mapToGlobal(
                QPoint(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)),
                       int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))));
            const int height = int(e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
            lines << QString("keyword %1 %2 %3").arg(at.x()).arg(at.y()).arg(height);
            const QPoint map = tab->Minimap->mapToGlobal(QPoint(0, 0));
            lines << QString("minimap %1 %2 %3 %4").arg(map.x()).arg(map.y()).arg(tab->Minimap->width()).arg(20);
            lines << "editor " + ScreenCentre(e);
            lines << "caretline " + QString::fromUtf8(e->LineBytes(e->CaretLine()));
            if (TKIVOCompletionView* popup = tab->CompletionView) {
                QStringList rows;
                for (const TCompletionRow& r : popup->List().Rows()) rows << QString::fromStdString(r.Label);
                lines << QString("completion %1 %2").arg(popup->IsOpen() ? 1 : 0).arg(rows.join("|"));
                const QRect g = popup->frameGeometry();
                lines << QString("popup %1 %2 %3 %4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
            }
        }
        WriteStatusFile(statusPath, lines);
    });
    status.start(100);
    const int code = app.exec();
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Stop) s.Stop();
    ProjectManager = nullptr;
    return code;
}
