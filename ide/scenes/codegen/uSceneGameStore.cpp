// The one game-settings object of the IDE: reloaded when the project or
// Scenes/Game.json changes (never over unsaved edits), migrated once per
// load, saved on request. A file that cannot be read is remembered with its
// error: the object is then read-only and is never written over the file.
#include "scenes/codegen/uSceneCodeGen.h"

#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <mutex>

namespace {
std::recursive_mutex storeLock;
TSceneGame* game = nullptr;
QString rememberedPath, rememberedStamp, loadError;

TSceneGame& refreshLocked() {
    if (!game) game = new TSceneGame();  // lives until the IDE ends; references stay valid
    const QString path = uSceneCodeGen::GameSettingsPath();
    if (path.isEmpty()) {
        if (!rememberedPath.isEmpty()) game->Reset();
        rememberedPath.clear();
        rememberedStamp.clear();
        loadError.clear();
        return *game;
    }
    const QString stamp = uSceneCodeGen::FileStamp(path);
    if (SceneSameText(path, rememberedPath) && (stamp == rememberedStamp || game->Modified)) return *game;
    rememberedPath = path;
    rememberedStamp = stamp;
    loadError.clear();
    try {
        game->LoadFromFile(path);
    } catch (const EIdeError& e) {
        game->Reset();
        game->ReadOnly = true;
        loadError = e.Message;
        return *game;
    }
    if (!game->ReadOnly && !game->ControlsInFile) {
        QStringList messages;
        if (!uSceneCodeGen::MigrateSceneControls(*game, messages)) {
            game->ResetControls();
        } else {
            game->Modified = !uSceneTypes::ControlsAreDefault(game->controls);
        }
        game->ControlsInFile = true;
        for (const QString& line : messages) uOutputWin::Log("Scene editor: " + line, 0x30B0F0, true);
    }
    return *game;
}
}  // namespace

namespace uSceneCodeGen {

QString GameSettingsPath() {
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty()) return {};
    return ProjectManager->ProjectFolder + "/Scenes/Game.json";
}

QString FileStamp(const QString& path) { return uProjectManager::GetFileStamp(path); }

TSceneGame& GameSettings() {
    std::lock_guard guard(storeLock);
    return refreshLocked();
}

QString GameSettingsError() {
    std::lock_guard guard(storeLock);
    refreshLocked();
    return loadError;
}

void CopyGameSettings(TSceneGame& into, QString& error) {
    std::lock_guard guard(storeLock);
    into.AssignFrom(refreshLocked());
    error = loadError;
}

void SaveGameSettings() {
    std::lock_guard guard(storeLock);
    const QString path = GameSettingsPath();
    if (path.isEmpty()) throw EIdeError("There is no project open.");
    TSceneGame& g = refreshLocked();
    if (!loadError.isEmpty())
        throw EIdeError("Scenes/Game.json could not be read (" + loadError + "); it is not overwritten.");
    g.SaveToFile(path);
    rememberedPath = path;
    rememberedStamp = FileStamp(path);
}

void DiscardGameSettings() {
    std::lock_guard guard(storeLock);
    // Without unsaved edits the object is what the file holds (its stamp is
    // checked on every use): reading it again, and migrating every room's
    // controls again, would change nothing.
    if (!game || (!game->Modified && !rememberedPath.isEmpty())) return;
    // Reloaded on the next use; without a project that is the defaults, not
    // the settings of the project that was open before.
    game->Reset();
    rememberedPath.clear();
    loadError.clear();
}

TSceneVariable* FindVariableRef(const TSceneDocument* scene, const QString& reference, bool& isGame) {
    QString name;
    isGame = uSceneTypes::SplitGamePrefix(SceneTrim(reference), name);
    if (isGame) return GameSettings().FindVariable(name);
    return scene ? scene->FindVariable(name) : nullptr;
}

}  // namespace uSceneCodeGen
