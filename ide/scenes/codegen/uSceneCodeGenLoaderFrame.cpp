// The frame functions of the data-mode loader: collision with the room's
// map, the paint of its whole layer stack, and one frame of its rules,
// machines and behaviours. Their fixed text is templates/loader_frame.kvo;
// here are the lists of the behaviours in use it is filled with.
#include "scenes/codegen/uSceneCodeGenLoader.h"

namespace uSceneCodeGen {
namespace {
QString FramePiece(const QString& piece, const TLoaderSwitches& s, const TKvoTemplate::TValues& values = {}) {
    return LoaderPiece("loader_frame.kvo", piece, s, values);
}
}  // namespace

QString SceneResolvePiece(const TLoaderSwitches& s) { return FramePiece("SceneResolve", s); }

QString SceneDrawPiece(const TLoaderSwitches& s) { return FramePiece("SceneDraw", s); }

QString SceneUpdatePiece(const TLoaderSwitches& s) {
    TLoaderText steps, compacts;
    for (const auto& def : s.Behaviours) {
        if (def.ListName.isEmpty()) continue;
        bool hasEnabled = false;
        for (const auto& f : def.Fields) hasEnabled = hasEnabled || f.Key == "enabled";
        if (hasEnabled && !def.StepsWhenOff)
            steps.Add(QString("foreach (var b in room.%1) if (b.enabled) then %2_Step(b, room) end end")
                          .arg(def.ListName, def.StructName));
        else
            steps.Add(QString("foreach (var b in room.%1) %2_Step(b, room) end").arg(def.ListName, def.StructName));
        compacts.Add(QString("SceneCompactList(room.%1)").arg(def.ListName));
    }
    return FramePiece("SceneUpdate", s, {{"steps", steps.Lines}, {"compacts", compacts.Lines}});
}
}  // namespace uSceneCodeGen
