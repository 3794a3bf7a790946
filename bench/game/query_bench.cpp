// GridMap.dMap on a 1024 x 1024 open map and on a maze of the same size,
// called as the interpreter calls natives, against a plain C++ breadth-first
// fill over a byte array in the same run (which keeps its buffers, while
// dMap makes a new map each call); the two must agree cell for cell. Ends
// with the figures:
//   dmap.open MS ms, dmap.open.bfs MS ms, dmap.open/bfs RATIO ratio,
//   and the same for dmap.maze (best time per call, below 1: ours is faster).
#include "../native_call.h"
#include "../stopwatch.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/subsystem.h"
#include "core/vm.h"
#include "game/game.h"
#include "game/grid_map.h"
#include "media/media.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kSide = 1024;
constexpr uint8_t kWall = 1, kTarget = 5;

// A maze carved by a depth-first walk over the odd cells, from a fixed seed.
void carve_maze(uint8_t* cells) {
    std::memset(cells, kWall, static_cast<size_t>(kSide) * kSide);
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
    std::vector<uint32_t> stack = {1u * kSide + 1u};
    cells[kSide + 1] = 0;
    const int dx[4] = {2, -2, 0, 0}, dy[4] = {0, 0, 2, -2};
    while (!stack.empty()) {
        const uint32_t at = stack.back();
        const int x = static_cast<int>(at % kSide), y = static_cast<int>(at / kSide);
        int options[4], n = 0;
        for (int k = 0; k < 4; ++k) {
            const int nx = x + dx[k], ny = y + dy[k];
            if (nx > 0 && ny > 0 && nx < kSide - 1 && ny < kSide - 1 && cells[ny * kSide + nx] == kWall) options[n++] = k;
        }
        if (n == 0) {
            stack.pop_back();
            continue;
        }
        const int k = options[(next() >> 16) % static_cast<uint32_t>(n)];
        cells[(y + dy[k] / 2) * kSide + x + dx[k] / 2] = 0;
        cells[(y + dy[k]) * kSide + x + dx[k]] = 0;
        stack.push_back(static_cast<uint32_t>((y + dy[k]) * kSide + x + dx[k]));
    }
}

// The plain fill: distances from every target through cells that are not
// walls, into buffers it keeps from call to call (no allocation is timed on
// this side, so the VM's own allocations count against it).
struct PlainFill {
    std::vector<uint8_t> dist = std::vector<uint8_t>(static_cast<size_t>(kSide) * kSide);
    std::vector<uint32_t> queue = std::vector<uint32_t>(static_cast<size_t>(kSide) * kSide);

    void run(const uint8_t* cells) {
        const uint32_t n = static_cast<uint32_t>(kSide) * kSide;
        uint8_t* d = dist.data();
        uint32_t* q = queue.data();
        uint32_t tail = 0;
        for (uint32_t i = 0; i < n; ++i) {
            d[i] = cells[i] == kTarget ? 0 : 255;
            if (cells[i] == kTarget) q[tail++] = i;
        }
        for (uint32_t head = 0; head < tail; ++head) {
            const uint32_t i = q[head], x = i % kSide, y = i / kSide;
            const uint8_t next = d[i] >= 253 ? 254 : static_cast<uint8_t>(d[i] + 1);
            auto visit = [&](uint32_t j) {
                if (d[j] == 255 && cells[j] != kWall) {
                    d[j] = next;
                    q[tail++] = j;
                }
            };
            if (x + 1 < kSide) visit(i + 1);
            if (x > 0) visit(i - 1);
            if (y + 1 < kSide) visit(i + kSide);
            if (y > 0) visit(i - kSide);
        }
    }
};

// The best of the rounds: on a machine shared with builds, the other rounds
// measure the neighbours.
double best(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Returns false when the two sides disagree.
bool measure(const char* name, Value map, int rounds) {
    Table* members = &as<ObjAbstract>(map)->members;
    const GridMapData* g = grid_map_data(map);
    Value ours = call(members, map, "dMap", {make_int(kTarget)});
    PlainFill plain;
    plain.run(g->cells);
    if (!is_grid_map(ours) || std::memcmp(grid_map_data(ours)->cells, plain.dist.data(), g->cellCount) != 0) {
        std::fprintf(stderr, "%s: dMap and the plain fill disagree\n", name);
        return false;
    }
    std::vector<double> vm_times, bfs_times;
    for (int r = 0; r < rounds; ++r) {  // interleaved, so that a noisy neighbour weighs on both
        auto t = std::chrono::steady_clock::now();
        ours = call(members, map, "dMap", {make_int(kTarget)});
        vm_times.push_back(seconds_since(t));
        t = std::chrono::steady_clock::now();
        plain.run(g->cells);
        bfs_times.push_back(seconds_since(t));
    }
    const double vm_ms = best(vm_times) * 1000.0, bfs_ms = best(bfs_times) * 1000.0;
    std::printf("%s %.3f ms\n", name, vm_ms);
    std::printf("%s.bfs %.3f ms\n", name, bfs_ms);
    std::printf("%s/bfs %.3f ratio\n", name, vm_ms / bfs_ms);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    register_subsystem(&media_subsystem());
    register_subsystem(&game_subsystem());
    init_vm();
    ObjModule* grid = use("GridMap");
    Value open = call(&grid->members, make_obj(grid), "new", {make_int(kSide), make_int(kSide)});
    push(open);
    Value maze = call(&grid->members, make_obj(grid), "new", {make_int(kSide), make_int(kSide)});
    push(maze);
    ObjList* solids = new_list();
    push(make_obj(solids));
    list_append(solids, make_int(kWall));
    for (Value m : {open, maze}) call(&as<ObjAbstract>(m)->members, m, "solids", {make_obj(solids)});
    grid_map_data(open)->cells[static_cast<size_t>(kSide / 2) * kSide + kSide / 2] = kTarget;
    carve_maze(grid_map_data(maze)->cells);
    grid_map_data(maze)->cells[kSide + 1] = kTarget;
    const bool ok = measure("dmap.open", open, rounds) && measure("dmap.maze", maze, rounds);
    drop(3);
    free_vm();
    return ok ? 0 : 1;
}
