// The docks of the tile-map and image editors, registered beside the assets
// subsystem (whose document kinds and services reach them).
#pragma once

void RegisterAssetEditorWindows();
