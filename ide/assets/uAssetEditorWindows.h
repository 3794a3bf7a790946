// The operations of the tile-map and image editor windows that the IDE's
// other parts call (the explorer, the project's life, the AI tools). The
// window provides its interface while it exists; the stand-in answers as a
// closed window would.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

class TProjectNode;

struct TMapInfo {
    std::int32_t Width = 0, Height = 0;
    std::int64_t TileCount = 0;
    std::int32_t Mode = 0;
};

struct TTileSettings {
    std::int32_t TileWidth = 0, TileHeight = 0, TilesetID = -1;
};

class ITileMapEditorWindow {
public:
    virtual ~ITileMapEditorWindow() = default;
    virtual void OpenMap(TProjectNode* node) { (void)node; }
    virtual bool IsMapOpen(TProjectNode* node) { (void)node; return false; }
    virtual void CloseMap() {}
    virtual void NodeRenamed(TProjectNode* node) { (void)node; }
    // Files were added to the project, renamed or removed: its lists follow.
    virtual void ProjectFilesChanged() {}
    virtual void ReloadMap() {}
    // False when a save failed.
    virtual bool SaveIfModified() { return true; }
    virtual bool QuerySaveMap() { return true; }
    virtual bool IsModified() { return false; }
    virtual TProjectNode* CurrentNode() { return nullptr; }
    virtual TMapInfo GetMapInfo() { return {}; }
    virtual TTileSettings GetTileSettings() { return {}; }
    virtual int SetCells(bool tileLayer, const std::vector<std::int32_t>& positions,
                         const std::vector<std::int32_t>& values) {
        (void)tileLayer, (void)positions, (void)values;
        return 0;
    }
    virtual bool SetupMap(std::int32_t width, std::int32_t height, std::int32_t tileW, std::int32_t tileH,
                          std::int32_t mode) {
        (void)width, (void)height, (void)tileW, (void)tileH, (void)mode;
        return false;
    }
    virtual bool HasContentOutside(std::int32_t width, std::int32_t height) { (void)width, (void)height; return false; }
    virtual bool LayerHasContent(bool tiles) { (void)tiles; return false; }
    virtual std::int64_t CountTilesFrom() { return 0; }
    virtual void ResizeMapTo(std::int32_t width, std::int32_t height) { (void)width, (void)height; }
    virtual void SetTileSize(std::int32_t width, std::int32_t height) { (void)width, (void)height; }
    virtual bool SelectTileset(std::int32_t nodeId) { (void)nodeId; return false; }
    virtual void SetMapMode(std::int32_t mode) { (void)mode; }
};

class IImageEditorWindow {
public:
    virtual ~IImageEditorWindow() = default;
    virtual bool IsImageOpen(std::int32_t nodeId) { (void)nodeId; return false; }
    virtual void ShowImageTab(std::int32_t nodeId) { (void)nodeId; }
    virtual void OpenImageNode(TProjectNode* node) { (void)node; }
    virtual bool IsImageModified(std::int32_t nodeId) { (void)nodeId; return false; }
    virtual void NodeRenamed(TProjectNode* node) { (void)node; }
    virtual void CloseImage(std::int32_t nodeId) { (void)nodeId; }
    virtual bool QuerySaveAll() { return true; }
    virtual void CloseAll() {}
    // False when a save failed or was refused.
    virtual bool SaveAll() { return true; }
    virtual void ImportImage(TProjectNode* folder) { (void)folder; }
    virtual void btnNewClick() {}
};
