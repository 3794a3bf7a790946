/*
 * Connects the scene code generator to the rest of the IDE through two interfaces.
 * InstallSceneBuild gives the resource builder a plain pointer to one static generator object and
 * registers a shared provider of scene names; RemoveSceneBuild undoes both.
 */
#include "scenes/uSceneBuildService.h"

#include "assets/uResourceBuilder.h"
#include "scenes/uSceneBuildStep.h"
#include "scenes/uSceneCodeGen.h"
#include "scenes/uSceneCodeScan.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

#include <memory>

namespace {
class TSceneCodeGen : public ISceneCodeGen {
public:
    bool BuildScenes(std::int32_t& sceneCount, QString& error) override {
        return uSceneCodeGen::BuildScenes(sceneCount, error);
    }
    void SceneTilemapExports(QStringList& noTilesTable, QStringList& noCellsTable) override {
        uSceneCodeGen::SceneTilemapExports(noTilesTable, noCellsTable);
    }
};

// Until the scene editor brings its own provider: the names only.
class TSceneNames : public ISceneEditorService {
public:
    QStringList ListSceneNames() override {
        QStringList names;
        uSceneCodeGen::ListSceneNames(names);
        return names;
    }
    QString SceneIdent(const QString& sceneName) override { return uSceneCodeGen::SceneIdent(sceneName); }
};

TSceneCodeGen& codeGen() {
    // One object for the whole run: the builder keeps its bare address, and RemoveSceneBuild
    // recognises it by that address.
    static TSceneCodeGen instance;
    return instance;
}
}  // namespace

void InstallSceneBuild() {
    uResourceBuilder::SetSceneCodeGen(&codeGen());
    ProvideService<ISceneEditorService>(std::make_shared<TSceneNames>());
}

void RemoveSceneBuild() {
    // Cleared only while the builder still points at this generator, so one set later by someone
    // else stays.
    if (uResourceBuilder::SceneCodeGen() == &codeGen()) uResourceBuilder::SetSceneCodeGen(nullptr);
    ProvideService<ISceneEditorService>(nullptr);
}
