// The BMP reader on a 1024 x 1024 24-bit file against SDL's own loader
// followed by a conversion to RGB565, in one run. Ends with the figures:
//   bmp1024 MS ms, bmp1024.sdl MS ms, bmp1024/sdl RATIO ratio (below 1: ours is faster).
#include "media/bmp_reader.h"

#include "bmp24.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSide = 1024;
std::string file_path;

void write_file(const std::string& path) {
    std::vector<uint8_t> bytes = bmp24_file(kSide, kSide, nullptr);
    uint32_t seed = 12345;
    for (size_t i = 54; i < bytes.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        bytes[i] = static_cast<uint8_t>(seed >> 16);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void BM_Reader(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* s = read_bmp(0, file_path.c_str(), nullptr);
        if (!s) {
            state.SkipWithError("the reader refused the file");
            break;
        }
        benchmark::DoNotOptimize(s->pixels);
        SDL_FreeSurface(s);
    }
}

void BM_SdlLoadAndConvert(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Surface* loaded = SDL_LoadBMP(file_path.c_str());
        SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB565, 0) : nullptr;
        SDL_FreeSurface(loaded);
        if (!s) {
            state.SkipWithError("SDL could not load the file");
            break;
        }
        benchmark::DoNotOptimize(s->pixels);
        SDL_FreeSurface(s);
    }
}

// Keeps the mean time per iteration of every run, by name.
class Collector : public benchmark::ConsoleReporter {
public:
    // No colours: the figures after the table are read by scripts.
    Collector() : ConsoleReporter(OO_None) {}
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                ms[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kMillisecond) /
                    benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/kivo-bmp-bench-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    file_path = std::string(folder) + "/big.bmp";
    write_file(file_path);
    benchmark::RegisterBenchmark("bmp1024", BM_Reader)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::RegisterBenchmark("bmp1024.sdl", BM_SdlLoadAndConvert)->Unit(benchmark::kMillisecond)->MinTime(1.0);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    const double ours = collector.ms["bmp1024"], sdl = collector.ms["bmp1024.sdl"];
    std::printf("bmp1024 %.3f ms\n", ours);
    std::printf("bmp1024.sdl %.3f ms\n", sdl);
    if (sdl > 0) std::printf("bmp1024/sdl %.3f ratio\n", ours / sdl);
    return 0;
}
