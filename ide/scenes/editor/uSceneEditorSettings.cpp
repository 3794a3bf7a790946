/*
 * Keeps the editor's layout and the view state of each scene in an XML config held in memory. Load
 * fills that config and Save writes it out; the Read and Write methods in between touch only
 * memory, so written values reach the disk with the next Save. The Read methods check ranges,
 * because the file may hold anything, and leave the caller's values alone when a stored one does
 * not fit.
 */
#include "scenes/editor/uSceneEditorSettings.h"

#include "shell/JsonReader.h"
#include "shell/uAtomicWrite.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {
// Config keys are the key paths without their leading "/".
QString sceneKey(const QString& fullPath, const char* leaf) {
    // Gives keys such as "Scenes/s0012ABCD/Zoom1000"; mid(1) drops the leading slash.
    return uSceneEditorSettings::SceneSettingsKey(fullPath).mid(1) + "/" + leaf;
}
QString windowKey(const QString& name, const char* leaf) { return "UI/Windows/" + name + "/" + leaf; }
}  // namespace

namespace uSceneEditorSettings {
QString SettingsFileName() { return uProjectManager::IdeConfigFolder() + "/scene_editor.xml"; }

QString SceneHash(const QString& fullPath) {
    std::uint32_t hash = 0x811C9DC5u;
    for (char c : fullPath.toUtf8()) {
        // Only ASCII letters are lowered, so paths differing just in their case share an entry.
        // Any change to this hash orphans the view states already stored.
        const auto byte = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        hash = (hash ^ byte) * 16777619u;
    }
    return QString("%1").arg(hash, 8, 16, QChar('0')).toUpper();
}

// The "s" keeps this part from starting with a digit, which an XML element name may not do.
QString SceneSettingsKey(const QString& fullPath) { return "/Scenes/s" + SceneHash(fullPath); }
}  // namespace uSceneEditorSettings

TSceneEditorSettings::TSceneEditorSettings(QString fileName) : FileName(std::move(fileName)) {}

bool TSceneEditorSettings::Exists() const { return QFileInfo::exists(FileName); }

void TSceneEditorSettings::Load() {
    // Cleared first, so values of an earlier load do not survive when the file cannot be read.
    Config.Items.clear();
    // A regular file of a settings file's size only (a FIFO would block the
    // editor); anything else leaves the defaults.
    if (const std::optional<QByteArray> bytes = JsonReader::TryReadFile(FileName, JsonReader::Settings))
        Config.Parse(*bytes);
}

bool TSceneEditorSettings::Save() const {
    if (!QDir().mkpath(QFileInfo(FileName).path())) return false;
    QString error;
    return TryWriteFileAtomically(FileName, Config.Text(), error);
}

// A stored left width of 90 is out of range and leaves the current one. The folded flag differs:
// when missing it becomes false instead of keeping its value.
void TSceneEditorSettings::ReadUI(TSceneUISettings& ui, int assetsHeadHeight) const {
    for (int n = 0; n < 8; ++n) ui.View[n] = Config.BoolValue(QString("UI/View/t%1").arg(n), ui.View[n]);
    const int left = Config.IntValue("UI/LeftWidth", ui.LeftWidth);
    if (left >= 120 && left <= 700) ui.LeftWidth = left;
    const int right = Config.IntValue("UI/RightWidth", ui.RightWidth);
    if (right >= 240 && right <= 900) ui.RightWidth = right;
    const int assets = Config.IntValue("UI/AssetsHeight", ui.AssetsHeight);
    if (assets >= 2 * assetsHeadHeight && assets <= 600) ui.AssetsHeight = assets;
    ui.AssetsFolded = Config.BoolValue("UI/AssetsFolded", false);
}

void TSceneEditorSettings::WriteUI(const TSceneUISettings& ui, bool assetsUnfolded, int currentAssetsHeight,
                                   int assetsHeadHeight) {
    for (int n = 0; n < 8; ++n) Config.SetBool(QString("UI/View/t%1").arg(n), ui.View[n]);
    Config.SetInt("UI/LeftWidth", ui.LeftWidth);
    Config.SetInt("UI/RightWidth", ui.RightWidth);
    // While folded, the current height is only that of the head, so the remembered unfolded height
    // is written instead.
    Config.SetInt("UI/AssetsHeight", assetsUnfolded ? currentAssetsHeight : ui.AssetsHeight);
    Config.SetBool("UI/AssetsFolded", currentAssetsHeight <= assetsHeadHeight);
}

bool TSceneEditorSettings::ReadWindowBounds(const QString& name, const QRect& desktop, QRect& bounds) const {
    const int width = Config.IntValue(windowKey(name, "Width"), 0);
    const int height = Config.IntValue(windowKey(name, "Height"), 0);
    const int left = Config.IntValue(windowKey(name, "Left"), 0);
    const int top = Config.IntValue(windowKey(name, "Top"), 0);
    // QRect's right and bottom are inclusive; the reach test uses the
    // exclusive edges.
    const long long dRight = static_cast<long long>(desktop.x()) + desktop.width();
    const long long dBottom = static_cast<long long>(desktop.y()) + desktop.height();
    // Missing entries read as 0 and fail here, so a window never stored is refused and bounds
    // stays untouched.
    if (width < 200 || height < 150) return false;
    // At least 80 pixels across and 40 down must remain on the desktop, and the top may not lie
    // above it. On a desktop from 0 to 1920, a left of 1840 passes and 1850 fails. The sums are
    // 64-bit because extreme stored integers would overflow an int.
    if (left + 80LL > dRight || top + 40LL > dBottom || static_cast<long long>(left) + width - 80 < desktop.x() ||
        top < desktop.y())
        return false;
    bounds = QRect(left, top, width, height);
    return true;
}

void TSceneEditorSettings::WriteWindowBounds(const QString& name, const QRect& bounds) {
    Config.SetInt(windowKey(name, "Left"), bounds.x());
    Config.SetInt(windowKey(name, "Top"), bounds.y());
    Config.SetInt(windowKey(name, "Width"), bounds.width());
    Config.SetInt(windowKey(name, "Height"), bounds.height());
}

void TSceneEditorSettings::ReadViewState(const QString& fullPath, TSceneDocument& document) const {
    // Zoom is stored in thousandths, so 1500 reads as 1.5. A missing entry gives 0, which the
    // range test below rejects.
    const double zoom = Config.IntValue(sceneKey(fullPath, "Zoom1000"), 0) / 1000.0;
    const int layer = Config.IntValue(sceneKey(fullPath, "Layer"), -1);
    if (zoom >= 0.1 && zoom <= 8) document.editorZoom = zoom;
    // The scene may have fewer layers than when its state was stored, so the index is checked
    // against the present count.
    if (layer >= 0 && static_cast<std::size_t>(layer) < document.layers.size()) document.editorLayer = layer;
}

void TSceneEditorSettings::WriteViewState(const QString& fullPath, const TSceneDocument& document) {
    // The hash in the key cannot be turned back into a path, so the path is stored beside the
    // values; ReadViewState does not use it.
    Config.SetValue(sceneKey(fullPath, "File"), fullPath);
    const double zoom = std::isfinite(document.editorZoom) ? std::nearbyint(document.editorZoom * 1000) : 1000;
    // Clamped before the cast, since converting a double outside the int range is undefined. A
    // zoom that is not finite was stored as 1000, meaning 1.0.
    Config.SetInt(sceneKey(fullPath, "Zoom1000"), static_cast<int>(std::clamp(zoom, -2.0e9, 2.0e9)));
    Config.SetInt(sceneKey(fullPath, "Layer"), document.editorLayer);
}
