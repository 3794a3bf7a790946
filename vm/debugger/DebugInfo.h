// The program's debug information (.kxd) as the debugger and the error
// reports read it: function records with a dense offset-to-line table each,
// their locals, the source list and the maps between them.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct LineMapping {
    uint32_t offset;
    int32_t line;
    uint16_t file_index;
};

struct LocalVarDebug {
    int32_t slot_index;
    int32_t scope_depth;
    std::string name;
    int32_t start_offset;
    int32_t end_offset;
};

struct LineEntry {
    int32_t line;
    uint16_t file_index;
};

struct FunctionDebug {
    int32_t id = 0;
    std::string name;
    uint32_t mapping_count = 0;
    uint32_t local_count = 0;
    std::vector<LineEntry> line_table;
};

// A record whose offsets pass this is refused: no function of a program the
// loader takes is longer.
constexpr uint32_t kDebugMaxCodeLength = 1u << 24;

struct DebugInfo {
    std::string format;
    std::string language;
    int32_t version = 0;
    int32_t timestamp = 0;
    std::vector<std::string> sources;
    std::vector<FunctionDebug> functions;
    std::vector<std::vector<LineMapping>> mappings;
    std::vector<std::vector<LocalVarDebug>> locals;
    std::unordered_map<int32_t, size_t> function_index;
    std::unordered_map<int32_t, std::unordered_map<int32_t, size_t>> local_index;
    bool loaded = false;
    std::unordered_map<std::string, int32_t> function_ids_by_name;
    std::unordered_map<std::string, int32_t> sources_by_base_name;

    int32_t cached_id = -1;
    const FunctionDebug* cached_function = nullptr;

    bool lookup_location(int32_t id, uint32_t offset, int* line, const char** file);
    void clear();
    // False (and an empty table) when a mapping's offset passes the limit.
    bool build_line_table(size_t i);
};

// The text after the last '/' or '\'; a separator that is the very first
// character stays in the name.
std::string debug_base_name(const std::string& path);

// The largest debug file read: far above what the largest program gives.
constexpr long kDebugInfoMaxBytes = 256L << 20;
// The whole of a regular file of at most kDebugInfoMaxBytes; the empty text,
// and the reason on standard error, otherwise.
std::string read_text_file(const std::string& path);
bool DebugLoader(const std::string& path, DebugInfo& info);
