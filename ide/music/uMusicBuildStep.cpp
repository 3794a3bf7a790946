/*
 * Walks the project tree depth first and compiles the music nodes it finds to .kmu files.
 * BuildMusicStep starts the step on the builder, exportTree recurses through folders, and
 * exportMusic checks the source, gets the output path from the builder and runs the compiler. The
 * first failure returns false all the way up, so the nodes after it are not compiled.
 */
#include "music/uMusicBuildStep.h"

#include "assets/uResourceBuilder.h"
#include "music/uMusicResourceCompiler.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>

using uOutputWin::Log;
using namespace uResourceBuilder;

namespace uMusicBuildStep {
namespace {
bool exportMusic(TResourceBuilder& builder, TProjectNode* node) {
    Log("    - Processing music: " + node->FileName, clItem);
    builder.CheckCancel();
    if (node->FullPath.isEmpty() || !QFileInfo(node->FullPath).isFile()) {
        Log("      ERROR: Music file not found: " + (node->FullPath.isEmpty() ? node->FilePathRelative : node->FullPath),
            clError);
        return false;
    }
    const QString output = builder.ExportFile(ReplaceExtension(node->FilePathRelative, ".kmu"));
    QString error;
    if (!uMusicResourceCompiler::CompileMusicFile(node->FullPath, output, error)) {
        Log("      ERROR: " + error, clError);
        return false;
    }
    Log(QString("      + Exported: %1 (%2 bytes)").arg(QFileInfo(output).fileName()).arg(QFileInfo(output).size()),
        clResult);
    return true;
}

bool exportTree(TResourceBuilder& builder, TProjectNode* node) {
    if (node->NodeType == pntMusic) return exportMusic(builder, node);
    // Counts as success, so that other node types do not end the walk.
    if (node->NodeType != pntFolder) return true;
    for (const auto& child : node->Children)
        if (!exportTree(builder, child.get())) return false;
    return true;
}
}  // namespace

bool BuildMusicStep(TResourceBuilder& builder) {
    builder.StartStep("[BUILDING MUSIC]", {"Music"}, "music", false);
    // No project means nothing to export, which is a success too.
    if (!ProjectManager) return true;
    for (const auto& root : ProjectManager->RootNodes)
        if (!exportTree(builder, root.get())) return false;
    return true;
}
}  // namespace uMusicBuildStep
