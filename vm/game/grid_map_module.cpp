/*
 * Gives scripts the GridMap type, made from sizes or from GMAP files. A map is an abstract VM
 * object whose data points to a GridMapData record, and the record owns the cell bytes;
 * free_grid_map frees both. Methods find their map in slot 0 and their arguments from slot 1 on.
 * Code that changes the cells of a drawn map must raise contentVersion, or drawing keeps using the
 * cached picture. The natives behind new, load and clone build through grid_map_create, so its
 * limits hold for all three.
 */
#include "game/grid_map.h"
#include "game/grid_map_query.h"

#include "core/error.h"
#include "core/memory.h"
#include "platform/regular_file.h"
#include "core/native.h"
#include "game/grid_map_draw.h"
#include "natives/collection_methods.h"
#include "natives/storage_units.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr const char* kNoMemory = "Failed to allocate GridMap.";

// The texture goes first, while the record that refers to it is still valid. The cells are freed
// with the size kept in cellCount, and the destructor is called by hand because the record was
// built with placement new in raw memory. Nulling data makes a second call return early and
// is_grid_map answer false.
void free_grid_map(ObjAbstract* object) {
    auto* g = static_cast<GridMapData*>(object->data);
    if (!g) return;
    map_texture_release(g);
    if (g->cells) ReallocAlloc(g->cells, g->cellCount, 0);
    g->~GridMapData();
    ReallocAlloc(g, sizeof(GridMapData), 0);
    object->data = nullptr;
}

char* grid_map_text(ObjAbstract*) { return strdup("<gridmap>"); }

// The cells would pass the heap limit: refused here rather than ending the
// process in the allocator.
bool cells_fit(uint64_t count) {
    // UINT64_MAX means no limit. The test against limit comes before the subtraction, which could
    // wrap otherwise. With a limit of 1000000 and 990000 in use, 10000 bytes are left: a 100 x 100
    // grid needs that much for its cells alone, so together with its record it is refused.
    const uint64_t limit = heap_limit();
    if (limit == UINT64_MAX) return true;
    return vm.bytes_allocated < limit && count + sizeof(GridMapData) <= limit - vm.bytes_allocated;
}

GridMapData* self(Value* slots) { return grid_map_data(slots[0]); }

// An integer argument: a float is refused, even one with no fraction part.
bool int_arg(Value v, int32_t* out) {
    if (!is_int(v)) return false;
    *out = as_int(v);
    return true;
}

// Unlike get, set does not wrap: with wrapX on, x -1 is still out of range. The checks come before
// the write, so a refused call changes nothing.
Value gm_set(int argc, Value* slots) {
    if (argc != 3) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'set' expects 3 arguments (x, y, value).");
    int32_t x, y, v;
    if (!int_arg(slots[1], &x) || !int_arg(slots[2], &y) || !int_arg(slots[3], &v))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'set' must be (integer, integer, byte).");
    if (v < 0 || v > 255) return vm_runtime_error(ERR_INVALID_VALUE, "Tile value must be between 0 and 255 (got %d).", v);
    GridMapData* g = self(slots);
    if (x < 0 || y < 0 || x >= g->width || y >= g->height)
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Cell coordinates (%d,%d) out of range for grid size %dx%d.", x, y,
                                g->width, g->height);
    // Cells lie row by row: in a map 10 wide, (3, 2) is index 2 * 10 + 3 = 23.
    g->cells[static_cast<size_t>(y) * g->width + static_cast<size_t>(x)] = static_cast<uint8_t>(v);
    g->contentVersion++;
    return NIL_VAL;
}

// c % n lies between -(n - 1) and n - 1, so adding n first makes it positive: -1 in a map 10 wide
// gives 9, and 23 gives 3.
int64_t wrap_coordinate(int64_t c, int64_t n) { return (n + c % n) % n; }

Value gm_get(int argc, Value* slots) {
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'get' expects 2 arguments (x, y).");
    if (!is_number(slots[1]) || !is_number(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'get' must be numbers (x, y).");
    GridMapData* g = self(slots);
    int64_t c[2];
    for (int i = 0; i < 2; ++i) {
        Value v = slots[1 + i];
        if (is_int(v)) {
            c[i] = as_int(v);
            continue;
        }
        // Flooring rather than truncating keeps -0.5 out of cell 0: it becomes -1, which wraps to
        // the last cell or is out of range.
        const double f = std::floor(as_float(v));
        // NaN fails the comparisons and is refused along with values outside 32 bits. This must
        // come before the cast, which is undefined for NaN, and it keeps the coordinates printable
        // as int in the error below.
        if (!(f >= -2147483648.0 && f < 2147483648.0))
            return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Cell coordinates out of range for grid size %dx%d.", g->width,
                                    g->height);
        c[i] = static_cast<int64_t>(f);
    }
    // Each axis wraps by its own flag, so a map can repeat sideways and still refuse rows above or
    // below it.
    if (g->wrapX && (c[0] < 0 || c[0] >= g->width)) c[0] = wrap_coordinate(c[0], g->width);
    if (g->wrapY && (c[1] < 0 || c[1] >= g->height)) c[1] = wrap_coordinate(c[1], g->height);
    if (c[0] < 0 || c[1] < 0 || c[0] >= g->width || c[1] >= g->height)
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Cell coordinates (%d,%d) out of range for grid size %dx%d.",
                                static_cast<int>(c[0]), static_cast<int>(c[1]), g->width, g->height);
    return make_int(g->cells[static_cast<size_t>(c[1]) * g->width + static_cast<size_t>(c[0])]);
}

Value gm_clear(int argc, Value* slots) {
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'clear' expects 1 parameter (value:integer 0..255).");
    int32_t v;
    if (!int_arg(slots[1], &v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'clear' must be an integer (0..255).");
    if (v < 0 || v > 255) return vm_runtime_error(ERR_INVALID_VALUE, "Tile value must be between 0 and 255 (got %d).", v);
    GridMapData* g = self(slots);
    std::memset(g->cells, v, g->cellCount);
    g->contentVersion++;
    return NIL_VAL;
}

// The clone shares the tileset but has its own cells and lists. The texture cache fields are not
// copied: grid_map_create left them at their defaults, so the clone's first drawing makes its own
// picture and no texture is owned by two maps.
Value gm_clone(int, Value* slots) {
    GridMapData* src = self(slots);
    Value error = NIL_VAL;
    ObjAbstract* copy = grid_map_create(src->width, src->height, &error);
    if (!copy) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Failed to clone GridMap.");
    // Copying the lists below may allocate and start a collection, and until it is returned the
    // copy is reachable from this stack entry alone.
    push(make_obj(copy));
    GridMapData* g = static_cast<GridMapData*>(copy->data);
    src = self(slots);
    g->x = src->x;
    g->y = src->y;
    g->tileWidth = src->tileWidth;
    g->tileHeight = src->tileHeight;
    g->elasticity = src->elasticity;
    g->bouncy = src->bouncy;
    g->wrapX = src->wrapX;
    g->wrapY = src->wrapY;
    g->tileset = src->tileset;
    g->emptyTile = src->emptyTile;
    std::memcpy(g->cells, src->cells, src->cellCount);
    for (int i = 0; i < 2; ++i) {
        ObjList* list = i == 0 ? src->solids : src->platforms;
        if (!list) continue;
        ObjList* deep = copy_list(list, false);
        if (!deep) {
            pop();
            return vm_runtime_error(ERR_OUT_OF_MEMORY, "Failed to clone GridMap.");
        }
        (i == 0 ? g->solids : g->platforms) = deep;
    }
    pop();
    return make_obj(copy);
}

Value gm_width(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'getWidth' expects no arguments.");
    return make_int(self(slots)->width);
}

Value gm_height(int argc, Value* slots) {
    if (argc != 0) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'getHeight' expects no arguments.");
    return make_int(self(slots)->height);
}

Value gm_tsize(int argc, Value* slots) {
    GridMapData* g = self(slots);
    if (argc == 0) {
        ObjList* list = new_list();
        push(make_obj(list));
        list_append(list, make_int(g->tileWidth));
        list_append(list, make_int(g->tileHeight));
        pop();
        return make_obj(list);
    }
    if (argc != 2) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'tSize' expects 0 or 2 arguments.");
    int32_t w, h;
    if (!int_arg(slots[1], &w) || !int_arg(slots[2], &h))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'tSize' must be integers (width, height).");
    // The fields are bytes and drawing divides by them, so 0 and 256 are both refused.
    if (w < 1 || w > 255 || h < 1 || h > 255)
        return vm_runtime_error(ERR_INVALID_VALUE, "Tile size must be between 1 and 255 (got %d x %d).", w, h);
    // No contentVersion change is needed, because map_texture compares the tile size itself.
    g->tileWidth = static_cast<uint8_t>(w);
    g->tileHeight = static_cast<uint8_t>(h);
    return NIL_VAL;
}

// count, find and has share their argument rule; the texts keep older names.
bool value_arg(int argc, Value* slots, const char* name, const char* noun, uint8_t* out, Value* error) {
    // Returns false with the raised error in *error, which the caller must return as its own
    // result; on true, *error is left as it was.
    if (argc != 1) {
        *error = vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method '%s' expects 1 argument (value).", name);
        return false;
    }
    int32_t v;
    if (!int_arg(slots[1], &v)) {
        *error = vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for '%s' must be an integer (0..255).", noun);
        return false;
    }
    *out = static_cast<uint8_t>(v);
    return true;
}

Value gm_count(int argc, Value* slots) {
    uint8_t v;
    Value error;
    if (!value_arg(argc, slots, "count", "count", &v, &error)) return error;
    GridMapData* g = self(slots);
    int32_t n = 0;
    for (uint32_t i = 0; i < g->cellCount; ++i) n += g->cells[i] == v;
    return make_int(n);
}

Value gm_find(int argc, Value* slots) {
    uint8_t v;
    Value error;
    if (!value_arg(argc, slots, "findAll", "findAll", &v, &error)) return error;
    ObjList* list = new_list();
    push(make_obj(list));
    GridMapData* g = self(slots);
    // The result is one flat list of x, y, x, y in row order, empty when nothing matches. In a map
    // 10 wide, index 23 adds 3 and then 2.
    for (uint32_t i = 0; i < g->cellCount; ++i) {
        if (g->cells[i] != v) continue;
        list_append(list, make_int(static_cast<int32_t>(i % g->width)));
        list_append(list, make_int(static_cast<int32_t>(i / g->width)));
    }
    pop();
    return make_obj(list);
}

Value gm_has(int argc, Value* slots) {
    uint8_t v;
    Value error;
    if (!value_arg(argc, slots, "contains", "contains", &v, &error)) return error;
    GridMapData* g = self(slots);
    return make_bool(std::memchr(g->cells, v, g->cellCount) != nullptr);
}

Value gm_tempty(int argc, Value* slots) {
    GridMapData* g = self(slots);
    if (argc == 0) return make_int(g->emptyTile);
    if (argc != 1) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "In 'emptyTile', invalid number of arguments.");
    int32_t v;
    if (!int_arg(slots[1], &v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "In 'emptyTile', argument must be an integer (0..255).");
    // The empty tile is part of the cached picture's key, so the next drawing that uses the new
    // value remakes the picture without a contentVersion change.
    g->emptyTile = static_cast<uint8_t>(v);
    return TRUE_VAL;
}

Value count_error(int argc, const char* name) {
    (void)argc;
    return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "In '%s', invalid number of arguments.", name);
}

// x and y share this accessor through a pointer to the field: no argument reads it, one argument
// writes it and returns true. The cached picture holds no position, so moving a map does not make
// its tiles be drawn anew.
Value origin(int argc, Value* slots, const char* name, float GridMapData::*field) {
    GridMapData* g = self(slots);
    if (argc == 0) return make_float(g->*field);
    if (argc != 1) return count_error(argc, name);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_INVALID_VALUE, "In '%s', argument must be a number.", name);
    g->*field = static_cast<float>(is_int(slots[1]) ? as_int(slots[1]) : as_float(slots[1]));
    return TRUE_VAL;
}
Value gm_x(int argc, Value* slots) { return origin(argc, slots, "x", &GridMapData::x); }
Value gm_y(int argc, Value* slots) { return origin(argc, slots, "y", &GridMapData::y); }

Value flag(int argc, Value* slots, const char* name, uint8_t GridMapData::*field) {
    GridMapData* g = self(slots);
    if (argc == 0) return make_bool(g->*field != 0);
    if (argc != 1) return count_error(argc, name);
    Value v = slots[1];
    if (!is_bool(v) && !is_int(v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "In '%s', argument must be a boolean.", name);
    // An integer is compared with 0 before it is stored in the byte, so 256 gives 1; a plain cast
    // would give 0.
    g->*field = is_bool(v) ? is_true(v) : as_int(v) != 0;
    return TRUE_VAL;
}
Value gm_bouncy(int argc, Value* slots) { return flag(argc, slots, "bouncy", &GridMapData::bouncy); }
Value gm_wrapx(int argc, Value* slots) { return flag(argc, slots, "wrapX", &GridMapData::wrapX); }
Value gm_wrapy(int argc, Value* slots) { return flag(argc, slots, "wrapY", &GridMapData::wrapY); }

Value gm_elasticity(int argc, Value* slots) {
    GridMapData* g = self(slots);
    if (argc == 0) return make_float(g->elasticity);
    if (argc != 1) return count_error(argc, "elasticity");
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "In 'elasticity', argument must be a number.");
    const double e = is_int(slots[1]) ? as_int(slots[1]) : as_float(slots[1]);
    // A NaN would pass both comparisons of a clamp: it counts as no bounce.
    g->elasticity = !(e > 0.0) ? 0.0f : e > 1.0 ? 1.0f : static_cast<float>(e);
    return TRUE_VAL;
}

Value gm_tileset(int argc, Value* slots) {
    GridMapData* g = self(slots);
    if (argc == 0) return g->tileset ? make_obj(g->tileset) : NIL_VAL;
    if (argc != 1) return count_error(argc, "tileset");
    Value v = slots[1];
    if (!is_nil(v) && !is_obj_kind(ObjType::Bitmap, v))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "In 'tileset', argument must be a Bitmap or nil.");
    g->tileset = is_nil(v) ? nullptr : as<ObjBitmap>(v);
    return TRUE_VAL;
}

// The map holds the caller's own list, so later changes to that list reach the map without a new
// assignment. What the list contains is not checked here.
Value value_list(int argc, Value* slots, const char* name, ObjList* GridMapData::*field) {
    GridMapData* g = self(slots);
    if (argc == 0) return g->*field ? make_obj(g->*field) : NIL_VAL;
    if (argc != 1) return count_error(argc, name);
    Value v = slots[1];
    if (!is_nil(v) && !is_list(v)) return vm_runtime_error(ERR_TYPE_MISMATCH, "In '%s', argument must be a list or nil.", name);
    g->*field = is_nil(v) ? nullptr : as<ObjList>(v);
    return TRUE_VAL;
}
Value gm_solids(int argc, Value* slots) { return value_list(argc, slots, "solids", &GridMapData::solids); }
Value gm_platforms(int argc, Value* slots) { return value_list(argc, slots, "platforms", &GridMapData::platforms); }

Value gridmap_new(int argc, Value* slots) {
    if (argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GridMap.new' expects 2 parameters (width:int, height:int).");
    if (!is_int(slots[1]) || !is_int(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Arguments for 'GridMap.new' must be integers (width, height).");
    Value error = NIL_VAL;
    ObjAbstract* map = grid_map_create(as_int(slots[1]), as_int(slots[2]), &error);
    return map ? make_obj(map) : error;
}

// Closes the file on whichever of gridmap_load's many returns is taken; f is null when the open
// failed.
struct FileCloser {
    FILE* f;
    ~FileCloser() {
        if (f) std::fclose(f);
    }
};

// The header is checked against the file's length, then the map is made, then its cells are read
// straight into it. A failure on the way returns an error, and a map already made by then is left
// to the collector.
Value gridmap_load(int argc, Value* slots) {
    if (argc != 1)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Function 'GridMap.load' expects 1 parameter (filename:string).");
    if (!is_string(slots[1]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument for 'GridMap.load' must be a string (filename).");
    const char* program_path = as_cstring(slots[1]);
    std::string host;
    const UnitPathStatus status = unit_host_path(program_path, &host);
    if (status != UnitPathStatus::Ok)
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "%s", unit_path_problem(status, program_path).c_str());
    if (host.size() > 255) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot open file '%s'.", host.c_str());
    FileCloser file{fopen_regular(host.c_str(), "rb")};  // a FIFO would block
    if (!file.f) return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot open file '%s'.", host.c_str());
    uint8_t head[kGmapHeaderSize];
    const size_t got = std::fread(head, 1, sizeof head, file.f);
    // The file's length bounds the cells before anything is allocated.
    size_t file_size = got;
    // If the length cannot be learned, file_size stays at the bytes read, at most 12. That leaves
    // no room for a single cell, so even a complete header is then refused as Truncated.
    if (std::fseek(file.f, 0, SEEK_END) == 0) {
        const long end = std::ftell(file.f);
        if (end >= 0) file_size = static_cast<size_t>(end);
    }
    GmapHeader header;
    int version = 0;
    switch (parse_gmap_header(head, got, file_size, &header, &version)) {
    case GmapStatus::HeaderShort: return vm_runtime_error(ERR_INVALID_FORMAT, "Invalid GMAP file: header too short.");
    case GmapStatus::BadSignature: return vm_runtime_error(ERR_INVALID_FORMAT, "Invalid GMAP file: bad signature.");
    case GmapStatus::BadVersion: return vm_runtime_error(ERR_INVALID_FORMAT, "Unsupported GMAP version %d.", version);
    case GmapStatus::ZeroSize:
        return vm_runtime_error(ERR_INVALID_VALUE, "Invalid GMAP: zero dimensions (%u x %u).", header.width, header.height);
    case GmapStatus::Truncated: {
        // Widened before the product: 65535 * 65535 is 4294836225, which fits 32 unsigned bits but
        // not a 32-bit int.
        const uint32_t expected = static_cast<uint32_t>(header.width) * header.height;
        return vm_runtime_error(ERR_INVALID_FORMAT, "GMAP data truncated (read %zu, expected %u).",
                                file_size - kGmapHeaderSize, expected);
    }
    case GmapStatus::Ok: break;
    }
    Value error = NIL_VAL;
    ObjAbstract* map = grid_map_create(header.width, header.height, &error);
    // Zero sizes were refused above and 16-bit ones are within the limits of grid_map_create, so
    // memory is the one reason left.
    if (!map) return vm_runtime_error(ERR_OUT_OF_MEMORY, kNoMemory);
    push(make_obj(map));
    GridMapData* g = static_cast<GridMapData*>(map->data);
    g->tileWidth = header.tileWidth;
    g->tileHeight = header.tileHeight;
    // The bytes are counted again, since the file may shrink or fail to read after its length was
    // taken. A failed seek leaves 0, which is too few for any map.
    size_t read = 0;
    if (std::fseek(file.f, static_cast<long>(kGmapHeaderSize), SEEK_SET) == 0)
        read = std::fread(g->cells, 1, g->cellCount, file.f);
    pop();
    if (read < g->cellCount)
        return vm_runtime_error(ERR_INVALID_FORMAT, "GMAP data truncated (read %zu, expected %u).", read, g->cellCount);
    return make_obj(map);
}

void grid_map_define_query(Table* table, const char* name) { define_native(table, name, grid_map_query_native(name)); }

}  // namespace

// The three refusals come before the object is allocated, so they leave nothing to undo. A new map
// has tile size 0 and no tileset, which the caller or the script must set before it can be drawn.
// It is off the VM stack on return, so a caller that allocates more must push it first.
ObjAbstract* grid_map_create(int64_t width, int64_t height, Value* error) {
    if (width <= 0 || height <= 0) {
        *error = vm_runtime_error(ERR_INVALID_VALUE, "Grid dimensions must be positive (got %lld x %lld).",
                                  static_cast<long long>(width), static_cast<long long>(height));
        return nullptr;
    }
    // The record holds 16-bit sizes: a larger one is refused, never truncated.
    if (width > 65535 || height > 65535 || 0xFFFFFFFFull / static_cast<uint64_t>(height) < static_cast<uint64_t>(width)) {
        *error = vm_runtime_error(ERR_INVALID_VALUE, "Grid dimensions too large: %lld x %lld.", static_cast<long long>(width),
                                  static_cast<long long>(height));
        return nullptr;
    }
    const uint32_t count = static_cast<uint32_t>(width * height);
    if (!cells_fit(count)) {
        *error = vm_runtime_error(ERR_OUT_OF_MEMORY, kNoMemory);
        return nullptr;
    }
    ObjAbstract* object = new_abstract(AbstractKind::GridMap);
    object->free_fn = free_grid_map;
    object->to_text_fn = grid_map_text;
    push(make_obj(object));
    void* memory = ReallocAlloc(nullptr, 0, sizeof(GridMapData));
    auto* g = new (memory) GridMapData();
    g->width = static_cast<uint16_t>(width);
    g->height = static_cast<uint16_t>(height);
    g->cellCount = count;
    // The record is attached while cells is still null, so a collection during the next allocation
    // finds a record whose pointers are valid or null.
    object->data = g;
    auto* cells = static_cast<uint8_t*>(ReallocAlloc(nullptr, 0, count));
    // Zero is tile 0, not the default empty value 255, so a new map draws the tileset's first tile
    // everywhere until its cells are changed.
    std::memset(cells, 0, count);
    g->cells = cells;
    pop();
    return object;
}

// The cells and the texture are not VM objects and are left to free_grid_map. A new GridMapData
// field that points to a VM object must be marked here too, or the object may be freed while the
// map still uses it.
void trace_grid_map(ObjAbstract* object) {
    auto* g = static_cast<GridMapData*>(object->data);
    if (g->tileset) mark_object(g->tileset);
    if (g->textureTileset) mark_object(g->textureTileset);
    if (g->solids) mark_object(g->solids);
    if (g->platforms) mark_object(g->platforms);
}

ObjModule* register_grid_map_module() {
    ObjString* name = copy_string("GridMap");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    Table* shared = abstract_member_table(AbstractKind::GridMap);
    // Emptied first, so registering again starts from a fresh table instead of adding to the old
    // one.
    free_table(shared);
    init_table(shared);
    // Maps share this table's slots: it is complete before the first map.
    const std::pair<const char*, NativeFn> methods[] = {
        {"set", gm_set}, {"get", gm_get}, {"clear", gm_clear}, {"clone", gm_clone},
        {"width", gm_width}, {"height", gm_height}, {"tSize", gm_tsize},
    };
    for (const auto& [n, fn] : methods) define_native(shared, n, fn);
    for (const char* query : {"dMap", "path", "nearest", "around"}) grid_map_define_query(shared, query);
    define_native(shared, "count", gm_count);
    define_native(shared, "find", gm_find);
    define_native(shared, "has", gm_has);
    for (const char* query : {"see", "dir", "hits"}) grid_map_define_query(shared, query);
    const std::pair<const char*, NativeFn> accessors[] = {
        {"x", gm_x}, {"y", gm_y}, {"bouncy", gm_bouncy}, {"elasticity", gm_elasticity},
        {"wrapX", gm_wrapx}, {"wrapY", gm_wrapy}, {"tileset", gm_tileset},
    };
    for (const auto& [n, fn] : accessors) define_native_property(shared, n, fn);
    define_native(shared, "tEmpty", gm_tempty);
    define_native_property(shared, "solids", gm_solids);
    define_native_property(shared, "platforms", gm_platforms);
    define_native(&module->members, "new", gridmap_new);
    define_native(&module->members, "load", gridmap_load);
    // Removes name and module, pushed above to keep them reachable while the tables were filled.
    drop(2);
    return module;
}
