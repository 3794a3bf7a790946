// Arbitrary bytes through the room checks: as a scene to the validator, the
// renamer, the counter and both call collectors; as code lines to the
// definition scans; as a compiler message to the Play error mapping; as
// scene_editor.xml to the settings reader. None may crash or hang, and the
// validator never changes the room.
#include "scenes/check/uSceneCheck.h"
#include "scenes/editor/uSceneEditorSettings.h"
#include "scenes/buildstep/uScenePlayError.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const QStringList lines = text.split('\n');
    QStringList defined;
    uSceneCheck::CollectDefinedFunctions(lines, defined);
    QString parameters;
    for (int i = 0; i < lines.size() && i < 64; ++i)
        uSceneCheck::FindFunctionSignature(lines, i, defined.isEmpty() ? QString("f") : defined.first(), parameters);

    TXmlConfig config;
    config.Parse(bytes);
    TSceneEditorSettings settings("/nonexistent/scene_editor.xml");
    settings.Config = config;
    TSceneDocument viewed;
    settings.ReadViewState("/a.scn", viewed);
    TSceneUISettings ui;
    settings.ReadUI(ui, 30);
    QRect bounds;
    settings.ReadWindowBounds("Code", QRect(0, 0, 1920, 1080), bounds);

    TSceneDocument plain;
    uScenePlayError::MapPlayError(plain, "/nonexistent/Level.gen.kvo", "", 3, text);

    TSceneDocument doc;
    try {
        const TSceneJson root = uSceneTypes::ParseJSON(bytes);
        if (!root.is_object()) return 0;
        doc.ReadJSON(root);
    } catch (const EIdeError&) {
        return 0;
    }
    const QString before = doc.AsText();
    TSceneProblems problems;
    const QStringList others{"Level", "level"};
    uSceneCheck::ValidateScene(&doc, &others, &problems);
    if (doc.AsText() != before) std::abort();
    QStringList names;
    uSceneCheck::CollectCalledFunctions(&doc, &names);
    uSceneCheck::CollectCodeCalls(&doc, &names);
    uSceneCheck::CountReferences(&doc, 0xFFFFFFFFu, "a");
    uSceneCheck::RenameReferences(&doc, SceneRefObjectsAndZones | SceneRefTags | SceneRefTemplates, "a", "b");
    return 0;
}
