// What the explorer, the project's life and a build or a run ask of the asset
// editors and the board tools, each the service of the one subsystem that
// brings it (Service<T>() in shell/uIdeSubsystem.h): a subsystem provides
// only its own. The stand-ins are an IDE without that editor: the music
// template dialog picks the empty song, the image commands say in the log
// that the image editor is not built yet, the board tools answer that they
// are not available, there are no scenes, and the rest does nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class TProjectNode;

class IMusicEditorService {
public:
    virtual ~IMusicEditorService() = default;
    // The template dialog (false: cancelled) and the text of a template.
    virtual bool PickMusicTemplate(int& choice) { choice = 0; return true; }
    virtual QString MusicTemplateText(int choice) { (void)choice; return {}; }
};

class IImageEditorService {
public:
    virtual ~IImageEditorService() = default;
    // Import asks for a picture and adds it to the folder; New starts an empty one.
    virtual void ImportImage(TProjectNode* folder);
    virtual void NewImage();
};

class ITilemapEditorService {
public:
    virtual ~ITilemapEditorService() = default;
    // The tile-map editor opens the map's node (made and docked when needed);
    // the stand-in says in the log that the editor is not built yet.
    virtual void OpenMap(TProjectNode* node);
};

class ISpriteEditorService {
public:
    virtual ~ISpriteEditorService() = default;
    // The sprite catalogue's actor label of a sprite node, for the explorer's filter.
    virtual QString SpriteActorLabel(std::int32_t id) { (void)id; return {}; }
    // Opens a sprite the explorer has just made; the stand-in opens it as any node.
    virtual void OpenNewSprite(TProjectNode* node);
};

class ISceneEditorService {
public:
    virtual ~ISceneEditorService() = default;
    // The scene editor drops its cached picture of an asset changed on disk.
    virtual void ForgetAsset(TProjectNode* node) { (void)node; }
    // The project's scenes (rooms), and the identifier a scene's generated
    // source is named after.
    virtual QStringList ListSceneNames() { return {}; }
    virtual QString SceneIdent(const QString& sceneName);
    // The build target changed: the editor checks the room again.
    virtual void RefreshProblems() {}
};

class IBoardToolsService {
public:
    virtual ~IBoardToolsService() = default;
    // The board tools window's application box follows the main file.
    virtual void SelectProjectApplication() {}
    // The compiled program sent to the active board, and the VM's firmware
    // written to it; false with the reason.
    virtual bool SendProgramToBoard(QString& error);
    virtual bool FlashVmFirmware(QString& error);
    // True once the board tools are installed.
    virtual bool Available() { return false; }
    // boot.cfg and app.cfg of the active board (a native build); false with the reason.
    virtual bool GenerateBootConfig(QString& error);
    // A board operation is running (the AI tools refuse theirs meanwhile).
    virtual bool IsBusy() { return false; }
    // The send and the firmware write without questions; done gets the
    // reason when it failed. Answers at once when they cannot start.
    using TBoardDone = std::function<void(bool ok, QString reason)>;
    virtual void StartSendProgram(TBoardDone done);
    virtual void StartFlashFirmware(TBoardDone done);
};
