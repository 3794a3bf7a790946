// What the project's own code says to the scene build: which code files are
// the user's, whether the game loads its rooms as data (it calls SceneLoad),
// and which runtime pieces that code names.
#pragma once

#include <QString>
#include <QStringList>

namespace uSceneCodeGen {
// The text every room file the scene build writes carries near its top.
QString GeneratedFileMarker();
// The file's bytes as text; empty when it cannot be read.
QString ReadFileText(const QString& path);

// The user's code files (not generated, not the shared runtime, not a Play
// file), those texts in lower case, and the generated room files they import.
void ClassifyCodeFiles(QStringList& userTexts, QStringList& lowerUserTexts, QStringList& importedRoomTexts);
bool ImportsFileName(const QString& text, const QString& name);
bool TextsMentionWord(const QStringList& texts, const QString& word);
bool TextsMentionMember(const QStringList& texts, const QString& name);
bool TextsImportFile(const QStringList& lowerTexts, const QString& fileName);
bool IsDataMode(const QStringList& userTexts, const QStringList& lowerUserTexts);

// Data mode: the user's code names SceneLoad and imports no Scene.gen.kvo.
bool ProjectUsesSceneLoad();
// Adds the runtime pieces, loader and game names, room fields and the grid
// collision marker that the user's code (and the rooms it imports) names.
void CollectDataCodeNames(QStringList& needed);
}  // namespace uSceneCodeGen
