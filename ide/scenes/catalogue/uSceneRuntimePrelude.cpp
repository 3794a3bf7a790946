// The runtime library the generated rooms call, in the KIVO language, kept in
// ide/scenes/catalogue/runtime and built into the library: the prelude of small pieces
// (only those a project names are written, because on a board every function
// costs memory), the three texts written whole on demand and the code of the
// behaviours that run every frame.
#include "scenes/catalogue/uSceneComponents.h"

namespace uSceneRuntimeFiles {
const char* Text(const char* name);
}

namespace uSceneComponents {
QString BehaviourCode(const QString& id) {
    if (id.isEmpty()) return {};
    return QString::fromUtf8(uSceneRuntimeFiles::Text(("behaviours/" + id.toLower() + ".kvo").toUtf8().constData()));
}

void BuildRuntimePrelude(TCatalogue& catalogue) {
    catalogue.runtimeSource = QString::fromUtf8(uSceneRuntimeFiles::Text("prelude.kvo"));
    catalogue.stateMachinePiece = QString::fromUtf8(uSceneRuntimeFiles::Text("state_machines.kvo"));
    catalogue.behaviourLookupPiece = QString::fromUtf8(uSceneRuntimeFiles::Text("behaviour_of.kvo"));
    catalogue.animationPiece = QString::fromUtf8(uSceneRuntimeFiles::Text("animations.kvo"));
}
}  // namespace uSceneComponents
