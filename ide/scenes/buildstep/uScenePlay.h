// Play: one room run on its own in a throw-away harness program, and the
// clean-up of what earlier previews left behind.
#pragma once

#include "scenes/buildstep/uSceneBuild.h"
#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>

namespace uSceneCodeGen {
QString PlayFileName(const TSceneDocument& scene);
QString PlayFilePath(const TSceneDocument& scene);
QString PlayDisplayPath();
QString BuildPlayDisplayText(const TSceneDocument& scene);
QString BuildPlayHarnessText(const TSceneDocument& scene);
// A room of the preview by name: its name, its generated file's text and
// its background; false in data mode or when it has no generated file.
bool FindPlayRoom(const QString& name, QString& roomName, QString& text, QString& background);
void CollectRoomCalls(const QString& name, QStringList& called, QStringList& codeCalls);
// The string literals a room text assigns to room.nextScene, once each.
void CollectNextSceneNames(const QString& text, QStringList& list);
// Deletes the files (never folders or what links point at) matching the
// mask, letter case ignored.
void DeleteFilesMatching(const QString& folder, const QString& mask);
}  // namespace uSceneCodeGen
