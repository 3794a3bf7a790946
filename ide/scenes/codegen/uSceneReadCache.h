// Rooms read from their files, kept between calls for the readers that only
// look at them (the Play harness, the controls migration, the export scan):
// a later read of a file that is unchanged (same size, modification and
// change times, same file) gets the document already read, shared and never
// changed. A file changed in the last moments is not kept, so a rewrite
// within the file system's clock tick is never mistaken for the old one;
// saves through TSceneDocument forget their file. Bounded by the bytes of
// the files kept; safe from any thread.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <memory>

class TProjectNode;

namespace uSceneCodeGen {
// ReadSceneNode's result (the node's id and shown name set), or null with
// the reason in error.
std::shared_ptr<const TSceneDocument> ReadSceneShared(const TProjectNode* node, QString& error);
void ForgetReadScene(const QString& path);
void ForgetReadScenes();
// What the cache holds, for tests.
int ReadScenesKept();
}  // namespace uSceneCodeGen
