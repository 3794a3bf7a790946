// ide_git_window PROJECT_FOLDER GEOMETRY_FILE: the "Version Control" window on
// a project, as the ribbon's "Git" opens it, for the X server test. The
// centres of its controls (screen coordinates) are written to GEOMETRY_FILE
// as "name x y" lines, again every 200 ms, so that the test can click them,
// with the line "idle 0 0" while no git work waits or runs.
#include "git/GitSubsystem.h"
#include "git/widgets/uSourceControlForm.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QTreeView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KivoIDE");
    uIDETheme::ApplySlateStyle(app);
    if (argc != 3) return 2;
    TProjectManager manager;
    manager.ProjectFolder = QString::fromLocal8Bit(argv[1]);
    manager.ProjectName = "Demo";
    ProjectManager = &manager;
    RegisterGitSubsystem();
    FindCommand(uCommandIds::Git)->Run();
    TSourceControlForm* form = uGitSubsystem::SourceControlForm();
    form->move(0, 0);
    form->resize(420, 820);
    const QString geometryFile = QString::fromLocal8Bit(argv[2]);
    QTimer geometry;
    QObject::connect(&geometry, &QTimer::timeout, [&] {
        if (!uGitSubsystem::SourceControlForm()) return;
        QByteArray text;
        auto put = [&](const QString& name, QWidget* w, QPoint local) {
            if (!w || !w->isVisible()) return;
            const QPoint p = w->mapToGlobal(local);
            text += name.toUtf8() + " " + QByteArray::number(p.x()) + " " + QByteArray::number(p.y()) + "\n";
        };
        for (const char* name : {"btnRefresh", "btnStageAll1", "btnCommit", "btnGoHistory"})
            if (QPushButton* b = form->Button(name)) put(name, b, b->rect().center());
        put("memo", form->CommitMemo(), form->CommitMemo()->rect().center());
        QTreeView* unstaged = form->UnstagedList();
        if (unstaged->model()->rowCount() > 0)
            put("unstaged0", unstaged->viewport(), unstaged->visualRect(unstaged->model()->index(0, 0)).center());
        if (!form->Control().Busy()) text += "idle 0 0\n";
        QSaveFile f(geometryFile);
        if (f.open(QIODevice::WriteOnly)) {
            f.write(text);
            f.commit();
        }
    });
    geometry.start(200);
    const int code = app.exec();
    ProjectManager = nullptr;
    return code;
}
