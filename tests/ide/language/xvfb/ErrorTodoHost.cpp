// The language model's two windows on a project, for the Xvfb walk through
// the Error List and the Tasks Manager: the language subsystem alone is
// registered, so a double-click reaches the editor hub's stand-ins, whose
// lines go to standard error. A status file tells the script what the windows
// show and where their rows lie on the screen; a file STATUS_FILE.reopen
// makes it close the project and open it again.
// Usage: language_xvfb_host PROJECT_FILE STATUS_FILE
#include "../../xvfb/StatusFile.h"
#include "language/LanguageSubsystem.h"
#include "language/widgets/uErrorWindow.h"
#include "language/widgets/uFormTodoWindow.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uDataModule.h"
#include "shell/widgets/uIDEThemeWidgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

namespace {
QString centreOf(QTreeView* view, const QModelIndex& index) {
    const QPoint p = view->viewport()->mapToGlobal(view->visualRect(index).center());
    return QString("%1 %2").arg(p.x()).arg(p.y());
}

QWidget* createDock(const TIdeSubsystem& s, const QString& name, QWidget* parent) {
    for (const TDockEntry& d : s.Docks)
        if (d.Name == name) return d.Create(parent);
    return nullptr;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    uIDETheme::ApplySlateStyle(app);
    DataModule1 = new TDataModule1(&app, KIVO_IDE_FOLDER);
    const QFileInfo project(QString::fromLocal8Bit(argv[1]));
    const QString statusPath = QString::fromLocal8Bit(argv[2]);
    RegisterLanguageSubsystem();
    const TIdeSubsystem& language = IdeSubsystems().front();
    language.Start();
    auto manager = std::make_unique<TProjectManager>();
    ProjectManager = manager.get();
    manager->UseLanguageModel();
    auto open = [&] {
        manager->ClearProject();
        manager->ProjectFolder = project.absolutePath();
        manager->LoadProjectFile(project.fileName());
        language.Listener->ProjectOpened(*manager);
    };
    open();

    QWidget window;
    window.setWindowTitle("Error List and Tasks Manager");
    auto* layout = new QHBoxLayout(&window);
    auto* errors = static_cast<TFormErrorWindow*>(createDock(language, "FormErrorWindow", &window));
    auto* todos = static_cast<TFormTodoWindow*>(createDock(language, "FormTodoWindow", &window));
    if (!errors || !todos) return 1;
    layout->addWidget(errors, 3);
    layout->addWidget(todos, 2);
    window.setGeometry(40, 40, 1180, 420);
    window.show();

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        // The script asks for the project to be closed and opened again.
        if (QFile::remove(statusPath + ".reopen")) {
            language.Listener->ProjectClosed();
            open();
        }
        QStringList lines;
        lines << "errors " + errors->ErrorsButton()->text();
        QTreeView* list = errors->List();
        const int rows = list->model()->rowCount();
        lines << QString("error_rows %1").arg(rows);
        for (int r = 0; r < rows; ++r) {
            const TErrorRecord& rec = errors->Rows()[std::size_t(r)];
            lines << QString("error_row%1 %2 %3:%4:%5")
                         .arg(r)
                         .arg(centreOf(list, list->model()->index(r, 0)))
                         .arg(QFileInfo(QString::fromStdString(rec.FileName)).fileName())
                         .arg(rec.Line)
                         .arg(rec.Column);
            lines << QString("error_message%1 %2").arg(r).arg(QString::fromStdString(rec.Message));
        }
        lines << "todo_status " + todos->Status()->text();
        QStandardItemModel* model = todos->Model();
        if (model->rowCount() > 0 && model->item(0)->rowCount() > 0) {
            QStandardItem* marker = model->item(0)->child(0);
            lines << "todo_text " + marker->text();
            if (TodoManager().Total() == 1) {
                const TTodoRecord& r = TodoManager().Records().front();
                lines << QString("todo_row %1 %2:%3:%4")
                             .arg(centreOf(todos->Tree(), marker->index()))
                             .arg(QFileInfo(QString::fromStdString(r.FileName)).fileName())
                             .arg(r.Line)
                             .arg(r.Column);
            }
        }
        WriteStatusFile(statusPath, lines);
    });
    status.start(100);
    const int code = app.exec();
    language.Listener->ProjectClosed();
    language.Stop();
    ProjectManager = nullptr;
    manager.reset();
    return code;
}
