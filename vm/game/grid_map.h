// Grid maps: byte cells drawn as tiles of a tileset and tested against lists
// of solid and platform values, made by GridMap.new or read from GMAP files.
//
// The drawing code (grid_map_draw.cpp) alone reads and writes the texture
// cache fields.
#pragma once

#include "core/object.h"
#include "game/gmap_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct GridMapData {
    float x = 0.0f, y = 0.0f;
    uint16_t width = 0, height = 0;
    uint32_t cellCount = 0;
    uint8_t tileWidth = 0, tileHeight = 0;
    float elasticity = 0.0f;
    uint8_t bouncy = 0;
    uint8_t wrapX = 0, wrapY = 0;
    uint8_t* cells = nullptr;
    ObjBitmap* tileset = nullptr;
    uint8_t emptyTile = 255;
    ObjList* solids = nullptr;
    ObjList* platforms = nullptr;
    // The texture cache. textureTileset is traced, so the bitmap it names
    // cannot be freed and its address reused while the cache refers to it.
    void* texture = nullptr;
    int32_t contentVersion = 1;
    int32_t textureVersion = 0;
    ObjBitmap* textureTileset = nullptr;
    uint8_t textureEmpty = 255;
    // Also part of the cache's key: a new tile size, or a new colour key or
    // surface of the same tileset, draws the map anew.
    uint8_t textureTileWidth = 0, textureTileHeight = 0;
    uint32_t textureColorKey = 0;
    void* textureSurface = nullptr;
};

inline bool is_grid_map(Value v) {
    return is_obj_kind(ObjType::Abstract, v) && as<ObjAbstract>(v)->subkind == AbstractKind::GridMap &&
           as<ObjAbstract>(v)->data != nullptr;
}
inline GridMapData* grid_map_data(Value v) { return static_cast<GridMapData*>(as<ObjAbstract>(v)->data); }

// Width and height checked as grid_map_create checks them; on refusal the
// raised error (vm_runtime_error's value) is stored in *error.
ObjAbstract* grid_map_create(int64_t width, int64_t height, Value* error);

ObjModule* register_grid_map_module();
void trace_grid_map(ObjAbstract* object);
