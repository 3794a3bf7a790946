/*
 * Composes the IDE in one straight run: each linked library's registration function is called
 * once, in an order that callers cannot change. Two steps install hooks instead of registering
 * something. One gives uGitBaseLoader a runner that forwards to uGitManager::RunGit, and the
 * other, SetUpSceneGeneration, gives the scene code generator its I2C bus lookup. Nothing here
 * returns a result or stops early, so a new library needs only its own line, placed after those it
 * depends on.
 */
#include "subsystems.h"
#include "uSceneGenerationSetup.h"

#include "ai/widgets/AiSubsystem.h"
#include "assets/uAssetsSubsystem.h"
#include "assets/widgets/uAssetEditorsWidgets.h"
#include "assets/widgets/uSpriteEditor.h"
#include "boards/widgets/BoardsSubsystem.h"
#include "debugger/DebuggerSubsystem.h"
#include "debugger/widgets/GpioSimSubsystem.h"
#include "editor/EditorSubsystem.h"
#include "editor/uGitBaseLoader.h"
#include "git/GitSubsystem.h"
#include "git/uGitManager.h"
#include "language/LanguageSubsystem.h"
#include "music/uMusicSubsystem.h"
#include "music/widgets/MusicEditorSubsystem.h"
#include "scenes/uScenesSubsystem.h"
#include "scenes/widgets/uSceneEditorSubsystem.h"

// One line per library KivoIDE links, a library after the ones it stands on.
void RegisterIdeSubsystems() {
    RegisterAssetsSubsystem();
    RegisterAssetEditorWindows();
    RegisterSpriteEditorWindow();
    RegisterScenesSubsystem();
    RegisterSceneEditorSubsystem();
    RegisterMusicSubsystem();
    RegisterMusicEditorSubsystem();
    RegisterLanguageSubsystem();
    RegisterEditorSubsystem();
    RegisterDebuggerSubsystem();
    RegisterGpioSimSubsystem();
    RegisterGitSubsystem();
    // The editor reads the committed text of a file through source control's runner.
    uGitBaseLoader::SetGitRunner([](const QString& folder, const QStringList& arguments, QByteArray& output,
                                    QByteArray& errors) { return uGitManager::RunGit(folder, arguments, output, errors); });
    RegisterBoardsSubsystem();
    SetUpSceneGeneration();
    RegisterAiSubsystem();
}
