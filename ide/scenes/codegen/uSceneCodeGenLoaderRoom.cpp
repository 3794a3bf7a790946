// SceneLoad of the data-mode loader: one room rebuilt from its record, read
// in exactly the order the room encoder writes it. Its fixed text is
// templates/loader_room.kvo; here are the lists it is filled with.
#include "scenes/codegen/uSceneCodeGenLoader.h"

namespace uSceneCodeGen {
QString SceneLoadPiece(const TLoaderSwitches& s) {
    TLoaderText lists;
    for (const auto& def : s.Behaviours)
        if (!def.ListName.isEmpty()) lists.Add(QString("room.%1 = []").arg(def.ListName));
    return LoaderPiece("loader_room.kvo", "SceneLoad", s,
                       {{"behaviourLists", lists.Lines},
                        {"props", PropertyLines(s)},
                        {"bodyFields", BodyFieldLines(s)},
                        {"value", ValueLines(s, "vv = ", "r")}});
}
}  // namespace uSceneCodeGen
