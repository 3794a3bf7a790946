// kivo-sceneinspect: the row texts of the scene editor's tree and logic
// dialogs for one room, from the command line.
//   kivo-sceneinspect tree [--filter TEXT] [--project FILE.kpr] FILE.scn
//   kivo-sceneinspect rules FILE.scn
//   kivo-sceneinspect states FILE.scn ID
// One row a line, its fields tab-separated and unshortened; a tab or line
// break inside a text is printed as a blank. Exit status 0; 2 for a usage
// error, a file that does not load or an unknown element id.
#include "scenes/editor/uSceneLogicRows.h"
#include "scenes/editor/uSceneTreeRows.h"
#include "SceneToolProject.h"

#include <QCoreApplication>

namespace {
// Takes its text by value, so the caller's string stays as it was. Each character is replaced on
// its own: a CR LF pair becomes two blanks.
QString field(QString text) { return text.replace('\r', ' ').replace('\n', ' ').replace('\t', ' '); }

// The fields are cleaned before they are joined, so the only tabs in a line are the separators.
// Splitting the line on tabs gives back as many fields as were passed, empty ones included.
void row(const QStringList& fields) {
    QStringList clean;
    for (const QString& f : fields) clean << field(f);
    ToolPrint(stdout, clean.join('\t'));
}

int usage() {
    ToolPrint(stderr, "usage: kivo-sceneinspect tree [--filter TEXT] [--project FILE.kpr] FILE.scn\n"
                      "       kivo-sceneinspect rules FILE.scn\n"
                      "       kivo-sceneinspect states FILE.scn ID");
    return 2;
}

// The fold list and the selection passed here are empty, so the rows come from the document and
// the filter alone.
void printTree(const TSceneDocument& doc, const QString& filter) {
    QStringList folded;
    const TSceneTreeRows rows = BuildSceneTreeRows(doc, filter, folded, TSceneSelection());
    for (const TSceneTreeRow& r : rows.Rows) {
        QString first, second;
        // The kind decides which number of the row is a valid subscript: r.index for a template,
        // r.layer for a layer. An object is looked up by ElementOfRow instead.
        switch (r.kind) {
            case strFront: first = "Front"; break;
            case strBack: first = "Back"; break;
            case strTemplatesHead: first = "TEMPLATES"; break;
            case strTemplate: first = doc.prefabs[r.index]->prefabName; break;
            case strLayer:
                first = doc.layers[r.layer]->name;
                second = LayerRowText(*doc.layers[r.layer], ProjectNodeName);
                break;
            case strObject: {
                const TSceneElement* e = ElementOfRow(doc, r);
                first = e->name.isEmpty() ? QString("(unnamed)") : e->name;
                second = BehaviourChipText(*e);
                break;
            }
            // Any other kind still gets its line, with both texts empty.
            default: break;
        }
        // The kind goes out as the enumerator's number, so reordering that enum changes the
        // output.
        row({QString::number(r.kind), QString::number(r.layer), QString::number(r.index), first, second});
    }
}

// An action line carries no number of its rule; it belongs to the last "rule" line above it, so
// the nesting of the loops is part of the format.
void printRules(const TSceneDocument& doc) {
    for (const auto& rule : doc.events) {
        row({"rule", RuleRowText(*rule), RuleRowSecondary(*rule)});
        for (size_t i = 0; i < rule->actions.size(); ++i)
            row({"action", ActionRowText(static_cast<int>(i), *rule->actions[i]), ActionSummary(*rule->actions[i])});
    }
}

void printStates(const TSceneElement& e) {
    for (size_t s = 0; s < e.states.size(); ++s) {
        const TSceneState& state = *e.states[s];
        row({"state", StateRowText(static_cast<int>(s), state), StateRowSecondary(state)});
        // Actions come before transitions within a state. The empty last field keeps all lines of
        // this mode at three columns.
        for (size_t i = 0; i < state.actions.size(); ++i)
            row({"action", StateActionRowText(static_cast<int>(i), *state.actions[i]), ""});
        for (size_t i = 0; i < state.transitions.size(); ++i)
            row({"transition", TransitionRowText(static_cast<int>(i), *state.transitions[i]),
                 TransitionRowSecondary(*state.transitions[i])});
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty()) return usage();
    const QString mode = args.takeFirst();
    QString filter, project, scene, id;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        // An option without a value falls through to the next test: "tree --filter" with nothing
        // after it ends in the usage text. So does either option in another mode.
        if (mode == "tree" && (arg == "--filter" || arg == "--project") && !args.isEmpty())
            (arg == "--filter" ? filter : project) = args.takeFirst();
        else if (arg.startsWith("--")) return usage();
        else if (scene.isEmpty()) scene = arg;
        else if (mode == "states" && id.isEmpty()) id = arg;
        else return usage();
    }
    // The last test compares two truths: "states" needs an id, and the other modes must have none.
    if (scene.isEmpty() || (mode != "tree" && mode != "rules" && mode != "states") || (mode == "states") != !id.isEmpty())
        return usage();
    if (!QFileInfo(scene).isFile()) {
        ToolPrint(stderr, "error: no such file: " + scene);
        return 2;
    }
    // Log lines go to standard error, so they cannot mix with the rows.
    uOutputWin::SetLogSink([](const QString& text, TColor) { ToolPrint(stderr, text); });
    TProjectManager manager;
    if (!project.isEmpty()) {
        const QFileInfo info(project);
        if (!info.exists() || info.isDir()) {
            ToolPrint(stderr, "error: no such project file: " + project);
            return 2;
        }
        if (!OpenToolProject(manager, info)) return 2;
    }
    TSceneDocument doc;
    int status = 0;
    try {
        doc.LoadFromFile(scene);
        if (mode == "tree") printTree(doc, filter);
        else if (mode == "rules") printRules(doc);
        else {
            bool ok = false;
            const int elementId = id.toInt(&ok);
            // An id that is no number, such as "abc", takes the same path as an unknown one.
            const TSceneElement* e = ok ? doc.FindElement(elementId) : nullptr;
            if (e) printStates(*e);
            else {
                ToolPrint(stderr, "error: no element with the id " + id);
                status = 2;
            }
        }
    } catch (const EIdeError& e) {
        ToolPrint(stderr, "error: " + e.Message);
        // Sets the status instead of returning, so that the global is still cleared below.
        status = 2;
    }
    // The global may point at the local manager, so it is cleared before that goes out of scope.
    ProjectManager = nullptr;
    return status;
}
