// The code editor on a project with the real language model, for the Xvfb
// walk through go to definition and the two hints: opens the project's
// main.kvo and keeps a status file the script reads (the active tab and
// caret, where some names of main.kvo lie on the screen, and what each hint
// shows).
// Usage: codeintel_xvfb_host PROJECT_FILE STATUS_FILE
#include "../../xvfb/StatusFile.h"
#include "editor/EditorSubsystem.h"
#include "editor/widgets/uCodeEdit.h"
#include "editor/widgets/uCodeEditor.h"
#include "editor/widgets/uCodeIntelligence.h"
#include "editor/widgets/uFormHint.h"
#include "language/uLanguageModel.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"
#include "shell/widgets/uPromptsWidgets.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>

namespace {
QString centre(QWidget* w) {
    const QPoint p = w->mapToGlobal(w->rect().center());
    return QString("%1 %2").arg(p.x()).arg(p.y());
}
QString hintLine(const char* name, const TFormHint* form, bool visible) {
    return QString(name) + (form && visible ? " shown " + form->Lines().join("|") : " hidden");
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) return 2;
    const QFileInfo project(QString::fromLocal8Bit(argv[1]));
    const QString statusPath = QString::fromLocal8Bit(argv[2]);
    InstallPromptHandlers();
    TKivoLanguageModel model;
    SetLanguageModel(&model);
    auto manager = std::make_unique<TProjectManager>();
    ProjectManager = manager.get();
    manager->ProjectFolder = project.absolutePath();
    manager->LoadProjectFile(project.fileName());
    manager->ParseAllCodeNodes();
    RegisterEditorSubsystem();
    IdeSubsystems().front().Start();

    auto* window = new TFormSourceCode;
    FormSourceCode = window;
    auto owned = std::make_unique<TCodeIntelligence>();
    TCodeIntelligence* intel = owned.get();
    window->SetCodeIntelligence(std::move(owned));
    window->setGeometry(40, 40, 1100, 700);
    window->show();
    FindDocumentKind(pntCode)->Editor->Open(manager->FindNodeByFileName("main.kvo"));
    // Scrolled as the user would, to where the game's hero is made.
    if (TCodeEditorTabData* tab = window->GetActiveTab())
        for (int l = 1; l <= tab->Editor->LineCount(); ++l)
            if (tab->Editor->LineBytes(l).contains("this.hero = Hero(")) tab->Editor->SetTopLine(std::max(1, l - 10));

    QTimer status;
    QObject::connect(&status, &QTimer::timeout, [&] {
        if (!FormSourceCode) return;
        QStringList lines;
        lines << "prev " + centre(window->btPrev);
        if (TCodeEditorTabData* tab = window->GetActiveTab()) {
            TCodeEdit* e = tab->Editor;
            lines << "tab " + QFileInfo(tab->FileName).fileName();
            lines << QString("caret %1 %2").arg(e->CaretLine()).arg(e->CaretColumn());
            lines << "text " + QString::fromUtf8(e->LineBytes(e->CaretLine()));
            lines << "editor " + centre(e);
            lines << QString("focus %1").arg(e->hasFocus() ? "editor" : "elsewhere");
            // The first place of a text on a line that holds another, as the mouse would point at it.
            auto place = [&](const char* name, const QByteArray& line, const QByteArray& at) {
                for (int l = 1; l <= e->LineCount(); ++l) {
                    const QByteArray bytes = e->LineBytes(l);
                    if (!bytes.contains(line)) continue;
                    int height = 0;
                    const QPoint p = ScreenPointOf(e, l, int(bytes.indexOf(at)) + 1, height);
                    lines << QString("%1 %2 %3").arg(name).arg(p.x() + 3).arg(p.y() + height / 2);
                    return;
                }
            };
            place("hero", "this.hero = Hero(", "Hero(");
            place("open", "Display.open(", "open(");
        }
        lines << hintLine("signature", intel->Hint().Form(), intel->Hint().IsVisible());
        lines << hintLine("hover", intel->Hover().Form(), intel->Hover().IsVisible());
        WriteStatusFile(statusPath, lines);
    });
    status.start(100);
    const int code = app.exec();
    IdeSubsystems().front().Stop();
    ProjectManager = nullptr;
    manager.reset();
    SetLanguageModel(nullptr);
    return code;
}
