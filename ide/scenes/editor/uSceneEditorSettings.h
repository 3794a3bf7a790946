// scene_editor.xml: how the scene editor was last arranged (view flags,
// panel sizes, dialog places) and how each scene was last viewed (zoom and
// active layer, keyed by a hash of its path). Nothing in it is needed to
// open or build a project: a missing or malformed file reads as empty and
// is replaced whole on the next write; no error is ever shown.
#pragma once

#include "scenes/model/uSceneTypes.h"
#include "shell/uXmlConfig.h"

#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

struct TSceneUISettings {
    std::array<bool, 8> View{};
    int LeftWidth = 0, RightWidth = 0;
    int AssetsHeight = 0;       // the unfolded height
    bool AssetsFolded = false;  // as read: fold when the panel is taller than its head
};

namespace uSceneEditorSettings {
QString SettingsFileName();
// FNV-1a over the UTF-8 bytes of the path, ASCII letters lowered, as 8
// upper-case hexadecimal digits.
QString SceneHash(const QString& fullPath);
QString SceneSettingsKey(const QString& fullPath);
// The dialogs whose places are kept.
inline const char* const WindowNames[] = {"Code", "ObjCode", "Logic", "Controls", "Machine", "Problems"};
}  // namespace uSceneEditorSettings

class TSceneEditorSettings {
public:
    explicit TSceneEditorSettings(QString fileName = uSceneEditorSettings::SettingsFileName());

    bool Exists() const;
    // The file's values; none for a missing, unreadable or malformed file.
    void Load();
    // Writes through a temporary (folder made as needed); false on failure,
    // the old file then untouched.
    bool Save() const;

    // Each value read replaces the current one only inside its range.
    void ReadUI(TSceneUISettings& ui, int assetsHeadHeight) const;
    void WriteUI(const TSceneUISettings& ui, bool assetsUnfolded, int currentAssetsHeight, int assetsHeadHeight);
    // The remembered place, when it is big enough and still reachable on
    // the desktop.
    bool ReadWindowBounds(const QString& name, const QRect& desktop, QRect& bounds) const;
    void WriteWindowBounds(const QString& name, const QRect& bounds);
    void ReadViewState(const QString& fullPath, TSceneDocument& document) const;
    void WriteViewState(const QString& fullPath, const TSceneDocument& document);

    QString FileName;
    TXmlConfig Config;
};
