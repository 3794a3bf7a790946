/*
 * Gives the asset editor and board services their default behaviour, which a subsystem replaces by
 * overriding. Image and tile map commands only write to the log, a new sprite goes to the editor
 * hub, and board operations fail with a reason. SceneIdent is the exception, a full conversion
 * from scene name to identifier.
 */
#include "shell/uAssetEditorServices.h"

#include "shell/IdeServices.h"
#include "shell/uEditorHub.h"

namespace {
void notBuiltYet(const QString& what) {
    uOutputWin::Log("\"" + what + "\": the image editor is not built yet.", 0x808080);
}
}  // namespace

void IImageEditorService::ImportImage(TProjectNode* folder) {
    (void)folder;
    notBuiltYet("Import Image");
}

void IImageEditorService::NewImage() { notBuiltYet("New Image"); }

void ISpriteEditorService::OpenNewSprite(TProjectNode* node) { EditorHub().OpenNode(node); }

// "2nd Boss-Room!" becomes "S2nd_Boss_Room": separators turn into "_", the "!" is dropped, and the
// leading digit gets an "S".
QString ISceneEditorService::SceneIdent(const QString& name) {
    QString ident;
    for (QChar c : name) {
        // isLetterOrNumber() also accepts letters such as "ä", so the ASCII test is what keeps
        // them out.
        if ((c.unicode() < 128 && c.isLetterOrNumber())) {
            ident += c;
        } else if ((c == ' ' || c == '-' || c == '_') && !ident.isEmpty()) {
            ident += '_';
        }
    }
    while (ident.endsWith('_')) ident.chop(1);  // every trailing "_", as the scene generator does
    // Reached by an empty name or one such as "---"; it must come before ident[0] is read.
    if (ident.isEmpty()) return "Scene";
    if (ident[0].isDigit()) ident.prepend('S');
    return ident;
}

bool IBoardToolsService::SendProgramToBoard(QString& error) {
    error = "The board tools are not available.";
    return false;
}

bool IBoardToolsService::FlashVmFirmware(QString& error) {
    error = "The board tools are not available.";
    return false;
}

bool IBoardToolsService::GenerateBootConfig(QString& error) {
    error = "The board tools are not available.";
    return false;
}

// done runs before this returns, so the caller's state must be ready beforehand, and an empty
// function would throw.
void IBoardToolsService::StartSendProgram(TBoardDone done) { done(false, "The board tools are not available."); }
void IBoardToolsService::StartFlashFirmware(TBoardDone done) { done(false, "The board tools are not available."); }
bool IBoardToolsService::AddBoardFromHardwareProfile(const QString&, const QString&, const QString&, bool,
                                                     QString& profileId, QString& error) {
    // Cleared so that a caller reusing the variable does not keep an earlier id after the failure.
    profileId.clear();
    error = "The board tools are not available.";
    return false;
}

void ITilemapEditorService::OpenMap(TProjectNode* node) {
    (void)node;
    uOutputWin::Log("\"Edit Map\": the tile map editor is not built yet.", 0x808080);
}
