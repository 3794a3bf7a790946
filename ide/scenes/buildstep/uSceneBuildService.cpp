/*
 * Connects the scene build to the resource build: one static adapter forwards the interface's
 * calls to uSceneCodeGen, and the two functions at the end register it and take it out.
 */
#include "scenes/buildstep/uSceneBuildService.h"

#include "assets/uResourceBuilder.h"
#include "scenes/buildstep/uSceneBuildStep.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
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

TSceneCodeGen& codeGen() {
    static TSceneCodeGen instance;
    return instance;
}
}  // namespace

void InstallSceneBuild() {
    uResourceBuilder::SetSceneCodeGen(&codeGen());
}

void RemoveSceneBuild() {
    // Compared first, so that a generator someone else has set in the meantime stays in place.
    if (uResourceBuilder::SceneCodeGen() == &codeGen()) uResourceBuilder::SetSceneCodeGen(nullptr);
}
