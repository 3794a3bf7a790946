#include "shell/uAssetEditorServices.h"

#include "shell/IdeServices.h"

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
