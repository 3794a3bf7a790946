/*
 * Answers scripts' questions about routes, distances, neighbours and sight lines on a grid map.
 * Each query reads the map from slots[0] and its arguments after it, checks them, then works on
 * cell indices of the form y * width + x. dMap and nearest share grid_distance_fill, a flood
 * outward from the targets: one returns the whole distance map, the other walks down it to a
 * route. path runs its own search, which stops at the goal. The searches take working memory from
 * Scratch and must check it before use.
 */
#include "game/grid_map_query.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/vm.h"
#include "game/grid_step.h"

#include <cstdlib>
#include <cstring>

namespace {

// 255 marks a cell without a route, so distances stop at 254, which means 254 steps or more.
constexpr uint8_t kUnreached = 255;
constexpr uint8_t kFar = 254;
constexpr uint32_t kNone = UINT32_MAX;

GridMapData* self(Value* slots) { return grid_map_data(slots[0]); }

// Scratch memory of a query, refused past the VM's heap limit as the map's
// own cells are.
struct Scratch {
    void* p = nullptr;
    explicit Scratch(uint64_t bytes) {
        const uint64_t limit = heap_limit();
        // Comparing with the room left, instead of adding bytes to the total, cannot overflow, and
        // the first test keeps the subtraction from going below zero. A refusal leaves p null.
        if (limit != UINT64_MAX && (vm.bytes_allocated >= limit || bytes > limit - vm.bytes_allocated)) return;
        if (bytes <= SIZE_MAX) p = std::malloc(static_cast<size_t>(bytes ? bytes : 1));
    }
    ~Scratch() { std::free(p); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    template <typename T>
    T* as() const {
        return static_cast<T*>(p);
    }
};

// Every value not in solids (every value without a solids list).
CellValueSet default_passables(const GridMapData* g) {
    CellValueSet set;
    cell_value_set_from_list(g->solids, &set);
    for (uint32_t& w : set.words) w = ~w;
    return set;
}

bool flag_arg(Value v, bool* out) {
    if (is_bool(v)) *out = is_true(v);
    else if (is_int(v)) *out = as_int(v) != 0;
    else return false;
    return true;
}

// A wrap argument that is neither a boolean nor an integer means no wrap.
bool wrap_arg(Value v) {
    bool wrap = false;
    return flag_arg(v, &wrap) && wrap;
}

bool inside(const GridMapData* g, int32_t x, int32_t y) { return x >= 0 && y >= 0 && x < g->width && y < g->height; }

// Row and column of a cell index without a division: floor(i / w) as the
// high half of i times ceil(2^64 / w), exact for every 32-bit i.
struct CellIndex {
    uint32_t w, h;
    uint64_t m;
    // Width 1 would overflow the multiplier to 0, so row returns the index itself in that case.
    // With width 10, index 37 gives row 3, and the column follows as 37 - 3 * 10 = 7.
    CellIndex(uint32_t width, uint32_t height) : w(width), h(height), m(width > 1 ? UINT64_MAX / width + 1 : 0) {}
    uint32_t row(uint32_t i) const {
        return w > 1 ? static_cast<uint32_t>((static_cast<unsigned __int128>(m) * i) >> 64) : i;
    }
};

// The 4-neighbours of a cell in the fill order (right, left, down, up);
// visit(index) for each that exists, wrapped on both axes with Wrap. A
// visit that returns true ends the walk (and the result is true).
template <bool Wrap, typename Visit>
inline bool each_fill_neighbour(uint32_t i, const CellIndex& c, Visit visit) {
    // On a 5 by 4 map, cell 9 is x 4, y 1: with Wrap the visits are 5, 8, 14, 4, and without it
    // the 5 is left out. On an axis one cell long, wrapping visits the cell itself, so a visitor
    // must cope with that.
    const uint32_t y = c.row(i), x = i - y * c.w, w = c.w, h = c.h;
    if (x + 1 < w) {
        if (visit(i + 1)) return true;
    } else if (Wrap && visit(i - x)) {
        return true;
    }
    if (x > 0) {
        if (visit(i - 1)) return true;
    } else if (Wrap && visit(i + w - 1)) {
        return true;
    }
    if (y + 1 < h) {
        if (visit(i + w)) return true;
    } else if (Wrap && visit(x)) {
        return true;
    }
    if (y > 0) {
        if (visit(i - w)) return true;
    } else if (Wrap && visit((h - 1) * w + x)) {
        return true;
    }
    return false;
}

template <typename Visit>
inline bool each_fill_neighbour(uint32_t i, const CellIndex& c, bool wrap, Visit visit) {
    return wrap ? each_fill_neighbour<true>(i, c, visit) : each_fill_neighbour<false>(i, c, visit);
}

// Up, down, left, right, then up-left, up-right, down-left, down-right.
constexpr int kAroundDx[8] = {0, 0, -1, 1, -1, 1, -1, 1};
// Scripts depend on this order: around lists values in it, and dir returns the index plus one. The
// straight steps come first so that 4-neighbour mode can stop after four.
constexpr int kAroundDy[8] = {-1, 1, 0, 0, -1, -1, 1, 1};

// Flattens the route into x, y pairs: with width 10, cells 37 and 38 become 7, 3, 8, 3.
Value route_list(const uint32_t* cells, uint32_t count, uint32_t width) {
    ObjList* list = new_list();
    // Appending may collect garbage, and the stack entry keeps the new list alive meanwhile.
    push(make_obj(list));
    for (uint32_t k = 0; k < count; ++k) {
        list_append(list, make_int(static_cast<int32_t>(cells[k] % width)));
        list_append(list, make_int(static_cast<int32_t>(cells[k] / width)));
    }
    pop();
    return make_obj(list);
}

// Returns a new map of the same size that holds each cell's distance to the nearest target.
// Without allowWrap, a wrap flag on either axis turns wrapping on for both.
Value gm_dmap(int argc, Value* slots) {
    if (argc < 1 || argc > 3)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'dMap' expects 1..3 args (targets [, passables, allowWrap]).");
    CellValueSet targets, passables;
    if (!cell_value_set_from_value(slots[1], &targets))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 'targets' must be an int, list or array of cell values.");
    GridMapData* g = self(slots);
    bool wrap = g->wrapX || g->wrapY;
    if (argc == 1) {
        passables = default_passables(g);
    } else if (!cell_value_set_from_value(slots[2], &passables)) {
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 'passables' must be an int, list or array.");
    }
    if (argc == 3) wrap = wrap_arg(slots[3]);
    Scratch queue(static_cast<uint64_t>(g->cellCount) * sizeof(uint32_t));
    if (!queue.p) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Out of memory in dMap.");
    Value error = NIL_VAL;
    ObjAbstract* result = grid_map_create(g->width, g->height, &error);
    if (!result) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Cannot allocate result GridMap.");
    // The map is read from its slot again after the allocation. The result's own cells are the
    // distance buffer, and the fill creates no VM objects, so the result needs no stack entry.
    g = self(slots);
    grid_distance_fill(g, &targets, &passables, wrap, static_cast<GridMapData*>(result->data)->cells,
                       queue.as<uint32_t>());
    return make_obj(result);
}

// A breadth-first search that records for each reached cell the one it came from, which yields a
// route with the fewest steps. Nil means no route, also when the start or goal holds a solid
// value.
Value gm_path(int argc, Value* slots) {
    if (argc != 4) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'path' expects 4 arguments (sx, sy, gx, gy).");
    for (int i = 1; i <= 4; ++i)
        if (!is_int(slots[i]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "Coordinates for 'path' must be integers (sx, sy, gx, gy).");
    const GridMapData* g = self(slots);
    const int32_t sx = as_int(slots[1]), sy = as_int(slots[2]), gx = as_int(slots[3]), gy = as_int(slots[4]);
    if (!inside(g, sx, sy) || !inside(g, gx, gy)) return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Coordinates out of grid.");
    const CellValueSet pass = default_passables(g);
    const bool wrap = g->wrapX || g->wrapY;
    const uint32_t w = g->width, n = g->cellCount;
    const CellIndex index(w, g->height);
    Scratch visited(n), parent(static_cast<uint64_t>(n) * sizeof(uint32_t)),
        queue(static_cast<uint64_t>(n) * sizeof(uint32_t));
    if (!visited.p || !parent.p || !queue.p) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Out of memory in path.");
    const uint32_t start = static_cast<uint32_t>(sy) * w + static_cast<uint32_t>(sx);
    const uint32_t goal = static_cast<uint32_t>(gy) * w + static_cast<uint32_t>(gx);
    if (!cell_value_in(&pass, g->cells[start]) || !cell_value_in(&pass, g->cells[goal])) return NIL_VAL;
    // The search cannot handle this case: the start is already marked as seen, so it would never
    // be reported as the goal.
    if (start == goal) return route_list(&start, 1, w);
    uint8_t* seen = visited.as<uint8_t>();
    uint32_t* from = parent.as<uint32_t>();
    uint32_t* q = queue.as<uint32_t>();
    std::memset(seen, 0, n);
    seen[start] = 1;
    from[start] = kNone;
    uint32_t head = 0, tail = 0;
    q[tail++] = start;
    bool found = false;
    while (head < tail && !found) {
        const uint32_t i = q[head++];
        found = each_fill_neighbour(i, index, wrap, [&](uint32_t j) {
            if (seen[j] || !cell_value_in(&pass, g->cells[j])) return false;
            // Marking a cell when it is queued, not when it is taken out, lets it in at most once,
            // so n entries are enough. The parent is set before the goal test because the
            // read-back begins at the goal.
            seen[j] = 1;
            from[j] = i;
            if (j == goal) return true;
            q[tail++] = j;
            return false;
        });
    }
    if (!found) return NIL_VAL;
    // The queue is free now: it holds the route read back from the goal.
    uint32_t count = 0;
    // Parents lead from goal to start, so the route comes out backwards and is reversed in place
    // below.
    for (uint32_t at = goal; at != kNone; at = from[at]) q[count++] = at;
    for (uint32_t a = 0, b = count - 1; a < b; ++a, --b) {
        const uint32_t t = q[a];
        q[a] = q[b];
        q[b] = t;
    }
    return route_list(q, count, w);
}

// Floods from all targets at once, then walks from the start to ever smaller distances, so the
// closest target is found without trying each one. The route includes the start.
Value gm_nearest(int argc, Value* slots) {
    if (argc < 3 || argc > 5)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER,
                                "Method expects 3 to 5 arguments (targets, sx, sy [, passables, allowWrap]).");
    CellValueSet targets, passables;
    if (!cell_value_set_from_value(slots[1], &targets))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 'targets' must be an int, list or array.");
    if (!is_int(slots[2]) || !is_int(slots[3]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Coordinates sx, sy must be integers.");
    const GridMapData* g = self(slots);
    const int32_t sx = as_int(slots[2]), sy = as_int(slots[3]);
    if (!inside(g, sx, sy)) return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Start (%d,%d) out of bounds.", sx, sy);
    bool wrap = g->wrapX || g->wrapY;
    if (argc == 3) {
        passables = default_passables(g);
    } else if (!cell_value_set_from_value(slots[4], &passables)) {
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 'passables' must be an int, list or array.");
    }
    if (argc == 5) wrap = wrap_arg(slots[5]);
    const uint32_t w = g->width, n = g->cellCount;
    const CellIndex index(w, g->height);
    Scratch dist(n), queue(static_cast<uint64_t>(n) * sizeof(uint32_t));
    if (!dist.p || !queue.p) return vm_runtime_error(ERR_OUT_OF_MEMORY, "Out of memory in pathfinding.");
    uint8_t* d = dist.as<uint8_t>();
    uint32_t* q = queue.as<uint32_t>();
    grid_distance_fill(g, &targets, &passables, wrap, d, q);
    uint32_t at = static_cast<uint32_t>(sy) * w + static_cast<uint32_t>(sx);
    // Targets are seeded without a passable test, so a start on a target works even if its value
    // is impassable. Any other impassable start was never reached.
    if (d[at] == kUnreached) return NIL_VAL;
    // The walk goes down one step at a time; the queue holds the route.
    uint32_t count = 0;
    q[count++] = at;
    while (d[at] != 0) {
        // From 3 the walk seeks a 2, then a 1, then a 0, so it cannot loop. Ties go to the first
        // match in fill order.
        const uint8_t want = static_cast<uint8_t>(d[at] - 1);
        uint32_t next = kNone;
        each_fill_neighbour(at, index, wrap, [&](uint32_t j) {
            if (d[j] != want) return false;
            next = j;
            return true;
        });
        // Beyond the saturated distance no neighbour is one step less: there
        // is no route to give, and a partial one would not reach a target.
        if (next == kNone) return NIL_VAL;
        at = next;
        q[count++] = at;
    }
    return route_list(q, count, w);
}

// Lists the values around a cell, not their positions. Without wrapping, cells past the edge are
// skipped, so a place in the list does not tell the direction. Wrapping is off unless asked for,
// whatever the map's flags say.
Value gm_around(int argc, Value* slots) {
    if (argc < 2 || argc > 4)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER,
                                "Method 'getNeighbors' expects 2..4 args (x, y [, use8Neighbors [, allowWrap]]).");
    if (!is_int(slots[1]) || !is_int(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Coordinates for 'getNeighbors' must be integers (x, y).");
    const GridMapData* g = self(slots);
    const int32_t x = as_int(slots[1]), y = as_int(slots[2]);
    if (!inside(g, x, y))
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Coordinates (%d,%d) out of range for grid size %dx%d.", x, y,
                                g->width, g->height);
    bool eight = false, wrap = false;
    if (argc >= 3 && !flag_arg(slots[3], &eight))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Third argument for 'getNeighbors' must be a boolean.");
    if (argc >= 4 && !flag_arg(slots[4], &wrap))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Fourth argument for 'getNeighbors' must be a boolean.");
    ObjList* list = new_list();
    push(make_obj(list));
    g = self(slots);
    for (int k = 0; k < (eight ? 8 : 4); ++k) {
        int32_t nx = x + kAroundDx[k], ny = y + kAroundDy[k];
        if (!inside(g, nx, ny)) {
            if (!wrap) continue;
            // Adding the size first avoids a negative remainder: on width 10, -1 becomes 9 and 10
            // becomes 0.
            nx = (nx + g->width) % g->width;
            ny = (ny + g->height) % g->height;
        }
        list_append(list, make_int(g->cells[static_cast<size_t>(ny) * g->width + static_cast<size_t>(nx)]));
    }
    pop();
    return make_obj(list);
}

// Walks a Bresenham line and returns false at the first blocking cell between the ends. The end
// cells are not tested, so standing on a blocking value does not hide a viewer or target.
Value gm_see(int argc, Value* slots) {
    if (argc != 5) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'see' expects 5 args (x1, y1, x2, y2, blocking).");
    for (int i = 1; i <= 4; ++i)
        if (!is_int(slots[i]))
            return vm_runtime_error(ERR_TYPE_MISMATCH, "Coordinates for 'see' must be integers (x1, y1, x2, y2).");
    const GridMapData* g = self(slots);
    int32_t x = as_int(slots[1]), y = as_int(slots[2]);
    const int32_t x2 = as_int(slots[3]), y2 = as_int(slots[4]);
    if (!inside(g, x, y) || !inside(g, x2, y2))
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Coordinates out of range for grid size %dx%d.", g->width,
                                g->height);
    CellValueSet blocking;
    if (!cell_value_set_from_value(slots[5], &blocking))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument 'blocking' must be an int, list or array of cell values.");
    const int32_t x1 = x, y1 = y;
    const int32_t dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const int32_t stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    // From 0, 0 to 3, 1 this starts at 3 - 1 = 2, and the walk tests 1, 0 and 2, 1 before it
    // arrives.
    int32_t err = dx - dy;
    for (;;) {
        const bool start = x == x1 && y == y1;
        if (!start && x == x2 && y == y2) return TRUE_VAL;
        if (!start && cell_value_in(&blocking, g->cells[static_cast<size_t>(y) * g->width + static_cast<size_t>(x)]))
            return FALSE_VAL;
        if (x == x2 && y == y2) return TRUE_VAL;
        const int32_t e2 = 2 * err;
        // Both tests use the e2 taken before either step, so both can pass and make a diagonal
        // move; the two cells beside that corner are not tested.
        if (e2 > -dy) {
            err -= dy;
            x += stepX;
        }
        if (e2 < dx) {
            err += dx;
            y += stepY;
        }
    }
}

// Reads the map as distances, such as dMap returns, and picks the lowest neighbour below the
// cell's own value. The result is 1 up, 2 down, 3 left, 4 right, 5 to 8 for the diagonals, 0 for
// no move.
Value gm_dir(int argc, Value* slots) {
    if (argc < 2 || argc > 3)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "Method 'getDirection' expects 2..3 args (x, y [, use8Directions]).");
    if (!is_int(slots[1]) || !is_int(slots[2]))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Coordinates for 'getDirection' must be integers (x, y).");
    const GridMapData* g = self(slots);
    const int32_t x = as_int(slots[1]), y = as_int(slots[2]);
    if (!inside(g, x, y))
        return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "Coordinates (%d,%d) out of range for grid size %dx%d.", x, y,
                                g->width, g->height);
    bool eight = false;
    if (argc == 3 && !flag_arg(slots[3], &eight))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Third argument for 'getDirection' must be a boolean.");
    const uint8_t v = g->cells[static_cast<size_t>(y) * g->width + static_cast<size_t>(x)];
    if (v == 0 || v == kUnreached) return make_int(0);
    uint8_t lowest = v;
    int choice = 0;
    for (int k = 0; k < (eight ? 8 : 4); ++k) {
        const int32_t nx = x + kAroundDx[k], ny = y + kAroundDy[k];
        if (!inside(g, nx, ny)) continue;
        const uint8_t n = g->cells[static_cast<size_t>(ny) * g->width + static_cast<size_t>(nx)];
        // The strict comparison keeps the earliest direction on a tie, so a diagonal must beat the
        // best straight step. A 5 with up 4, left 3 and right 4 gives 3, for left.
        if (n < lowest) {
            lowest = n;
            choice = k + 1;
        }
    }
    return make_int(choice);
}

}  // namespace

namespace {

// tail starts as the number of seeds and grows as cells are queued; the loop ends when head
// catches up. Cells leave the queue in order of distance, so the first value written to one is its
// smallest.
template <bool Wrap>
void fill_from(uint32_t tail, const CellIndex& index, const uint8_t* cells, const uint8_t* pass, uint8_t* dist,
               uint32_t* queue) {
    for (uint32_t head = 0; head < tail; ++head) {
        const uint32_t i = queue[head];
        // 252 gives 253, while 253 and 254 both give 254. Reaching 255 would make a visited cell
        // look unreached and let it be queued again.
        const uint8_t next = dist[i] >= kFar - 1 ? kFar : static_cast<uint8_t>(dist[i] + 1);
        each_fill_neighbour<Wrap>(i, index, [&](uint32_t j) {
            if (dist[j] == kUnreached && pass[cells[j]]) {
                dist[j] = next;
                queue[tail++] = j;
            }
            return false;
        });
    }
}

}  // namespace

// Writes every entry of dist, so the buffer may come uninitialised. It must not be the map's own
// cells, because those are still read while the distances spread.
void grid_distance_fill(const GridMapData* g, const CellValueSet* targets, const CellValueSet* passables, bool wrap,
                        uint8_t* dist, uint32_t* queue) {
    const uint32_t n = g->cellCount;
    const uint8_t* cells = g->cells;
    // Byte tables: one load per test in the inner loop instead of a shift and mask.
    uint8_t target[256], pass[256];
    for (int v = 0; v < 256; ++v) {
        target[v] = cell_value_in(targets, static_cast<uint8_t>(v));
        pass[v] = cell_value_in(passables, static_cast<uint8_t>(v));
    }
    uint32_t tail = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (target[cells[i]]) {
            dist[i] = 0;
            queue[tail++] = i;
        } else {
            dist[i] = kUnreached;
        }
    }
    const CellIndex index(g->width, g->height);
    if (wrap) fill_from<true>(tail, index, cells, pass, dist, queue);
    else fill_from<false>(tail, index, cells, pass, dist, queue);
}

NativeFn grid_map_query_native(const char* name) {
    static const struct {
        const char* name;
        NativeFn fn;
    } queries[] = {
        {"dMap", gm_dmap}, {"path", gm_path}, {"nearest", gm_nearest}, {"around", gm_around},
        {"see", gm_see},   {"dir", gm_dir},   {"hits", grid_map_hits_native},
    };
    for (const auto& q : queries)
        if (std::strcmp(q.name, name) == 0) return q.fn;
    return nullptr;
}
