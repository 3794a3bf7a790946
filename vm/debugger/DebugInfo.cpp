// Loading the .kxd file with json-parser. Messages are the loader's own,
// progress on standard output and errors on standard error.
#include "debugger/DebugInfo.h"

#include "platform/regular_file.h"

#include <json-parser/json.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Linear search in which the first of several equal names wins. Null or a non-object gives null,
// so look-ups can be nested without a check between them, as in debug_json_string(member(f,
// "name")).
const json_value* member(const json_value* object, const char* name) {
    if (!object || object->type != json_object) return nullptr;
    for (unsigned i = 0; i < object->u.object.length; ++i)
        if (std::strcmp(object->u.object.values[i].name, name) == 0) return object->u.object.values[i].value;
    return nullptr;
}

// A missing field, another type and a number out of range all give 0, so the caller cannot tell
// them from a stored 0. A fraction is cut toward zero: 12.7 gives 12.
int64_t integer(const json_value* object, const char* name) {
    const json_value* v = member(object, name);
    if (!v) return 0;
    if (v->type == json_integer) return v->u.integer;
    if (v->type == json_double) {
        double d = v->u.dbl;
        // Converting a double that int64_t cannot hold is undefined behaviour, and the limits stay
        // just inside 2^63, about 9.22e18. The test is written as a negation so that a NaN, for
        // which both comparisons are false, is turned away too.
        if (!(d > -9.2e18 && d < 9.2e18)) return 0;
        return static_cast<int64_t>(d);
    }
    return 0;
}

// Copies the text, so the result outlives the JSON tree. A missing node or another type gives an
// empty string silently; a string that is empty or longer than 10000 bytes gives the same with a
// message.
std::string debug_json_string(const json_value* node) {
    if (!node || node->type != json_string) return {};
    if (!node->u.string.ptr || node->u.string.length == 0 || node->u.string.length > 10000) {
        std::cerr << "Error: Puntero de string inválido o longitud sospechosa" << std::endl;
        return {};
    }
    return std::string(node->u.string.ptr, node->u.string.length);
}

// Null for a missing field and for one that is not an array. DebugLoader fails on that for sources
// and functions, but takes it as no entries for mappings and locals.
const json_value* list(const json_value* object, const char* name) {
    const json_value* v = member(object, name);
    return v && v->type == json_array ? v : nullptr;
}

}  // namespace

// Accepts both separators, whatever the platform: "src/a.x" and "src\a.x" both give "a.x". A path
// whose last separator is its first character comes back whole, and one that ends in a separator
// gives an empty string.
std::string debug_base_name(const std::string& path) {
    const size_t cut = path.find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return path;
    return path.substr(cut + 1);
}

// A regular file only and up to a bound: a FIFO would block the VM, a link to
// /dev/zero would fill its memory.
std::string read_text_file(const std::string& path) {
    std::string text;
    int error = 0;
    const FileReadStatus status = read_regular_file(path.c_str(), kDebugInfoMaxBytes, text, &error);
    if (status != FileReadStatus::Ok) {
        std::cerr << "Error: No se pudo abrir el archivo: " << path << " ("
                  << file_read_reason(status, error, kDebugInfoMaxBytes) << ")" << std::endl;
        // An empty result stands for failure, so the caller sees an empty file and an unreadable
        // one alike; DebugLoader rejects both.
        return {};
    }
    return text;
}

void DebugInfo::clear() {
    sources.clear();
    functions.clear();
    mappings.clear();
    locals.clear();
    function_index.clear();
    local_index.clear();
    function_ids_by_name.clear();
    sources_by_base_name.clear();
    cached_id = -1;
    // Points into functions, so it must be dropped whenever that vector is emptied.
    cached_function = nullptr;
    loaded = false;
}

bool DebugInfo::build_line_table(size_t i) {
    if (i >= functions.size()) return true;
    std::vector<LineEntry>& table = functions[i].line_table;
    table.clear();
    const std::vector<LineMapping>& m = mappings[i];
    if (m.empty()) return true;
    // Checked before the resize, because the table's size comes straight from an offset in the
    // file.
    for (const LineMapping& mapping : m)
        if (mapping.offset >= kDebugMaxCodeLength) return false;
    const uint32_t last = m.back().offset;
    table.resize(static_cast<size_t>(last) + 1, LineEntry{0, 0});
    // Starting from the first mapping gives its line to the offsets before it as well: if it
    // begins at 3, entries 0 to 2 take its line.
    LineEntry current{m[0].line, m[0].file_index};
    size_t k = 1;
    for (uint32_t j = 0; j <= last; ++j) {
        if (k < m.size() && j >= m[k].offset) {
            current = LineEntry{m[k].line, m[k].file_index};
            ++k;
        }
        table[j] = current;
    }
    return true;
}

// Writes the outputs only when it returns true. The file name is not a copy: it points into
// sources and dies with the next clear or load. The last function found is remembered, so
// successive look-ups in one function skip the map search; this changes the object, so concurrent
// callers need a lock.
bool DebugInfo::lookup_location(int32_t id, uint32_t offset, int* line, const char** file) {
    if (!loaded || !line || !file) return false;
    // The pointer is tested as well as the id because clear leaves -1 there, which a file could
    // also use as a function id.
    if (id != cached_id || !cached_function) {
        auto it = function_index.find(id);
        if (it == function_index.end()) return false;
        cached_id = id;
        cached_function = &functions[it->second];
    }
    const std::vector<LineEntry>& table = cached_function->line_table;
    // The table ends at the last mapping's offset, so code beyond it has no location.
    if (table.empty() || offset >= table.size()) return false;
    *line = table[offset].line;
    *file = table[offset].file_index < sources.size() ? sources[table[offset].file_index].c_str()
                                                      : "<archivo desconocido>";
    return true;
}

// Fills info in stages and sets loaded only at the very end. A failure part way can leave some
// vectors filled, but lookup_location refuses to answer while loaded is false.
bool DebugLoader(const std::string& path, DebugInfo& info) {
    info.clear();
    std::cout << "DebugLoader: Cargando archivo " << path << std::endl;
    const std::string text = read_text_file(path);
    if (text.empty()) {
        std::cerr << "Error: No se pudo leer el archivo JSON" << std::endl;
        return false;
    }
    json_value* root = json_parse(text.data(), text.size());
    // Releases the tree on every return below, the early failures included. Whatever info keeps
    // must therefore be copied out of it.
    struct Free {
        json_value* v;
        ~Free() { if (v) json_value_free(v); }
    } guard{root};
    if (!root || root->type != json_object) {
        std::cerr << "Error: JSON inválido o mal formado" << std::endl;
        return false;
    }
    const json_value* header = member(root, "header");
    if (!header || header->type != json_object) {
        std::cerr << "Error: No se encontró la cabecera en el JSON" << std::endl;
        return false;
    }
    info.format = debug_json_string(member(header, "format"));
    info.language = debug_json_string(member(header, "language"));
    info.version = static_cast<int32_t>(integer(header, "version"));
    info.timestamp = static_cast<int32_t>(integer(header, "timestamp"));
    if (info.format != "KXRDEBUG") {
        std::cerr << "Error: Formato de archivo inválido: " << info.format << std::endl;
        return false;
    }
    std::cout << "DebugLoader: Cabecera válida, versión " << info.version << std::endl;
    const json_value* sources = list(root, "sources");
    if (!sources) {
        std::cerr << "Error: No se encontró la lista de archivos fuente" << std::endl;
        return false;
    }
    for (unsigned i = 0; i < sources->u.array.length; ++i)
        if (sources->u.array.values[i]->type == json_string)
            info.sources.push_back(debug_json_string(sources->u.array.values[i]));
    // When two sources share a base name the later one wins: "a/m.x" at 0 and "b/m.x" at 1 leave
    // "m.x" at 1.
    for (size_t k = 0; k < info.sources.size(); ++k) info.sources_by_base_name[debug_base_name(info.sources[k])] = static_cast<int32_t>(k);
    std::cout << "DebugLoader: Cargados " << info.sources.size() << " archivos fuente" << std::endl;
    const json_value* functions = list(root, "functions");
    if (!functions) {
        std::cerr << "Error: No se encontró la lista de funciones" << std::endl;
        return false;
    }
    for (unsigned i = 0; i < functions->u.array.length; ++i) {
        const json_value* f = functions->u.array.values[i];
        // Skipped before anything is appended, which keeps functions, mappings and locals in step.
        if (f->type != json_object) continue;
        FunctionDebug record;
        record.id = static_cast<int32_t>(integer(f, "id"));
        record.name = debug_json_string(member(f, "name"));
        std::vector<LineMapping> maps;
        if (const json_value* m = list(f, "mappings"))
            for (unsigned j = 0; j < m->u.array.length; ++j) {
                const json_value* e = m->u.array.values[j];
                if (e->type != json_object) continue;
                // A negative offset wraps when made unsigned, -1 to 4294967295, and is then
                // measured against the limit in build_line_table.
                maps.push_back(LineMapping{static_cast<uint32_t>(integer(e, "offset")),
                                           static_cast<int32_t>(integer(e, "line")),
                                           static_cast<uint16_t>(integer(e, "fileIndex"))});
            }
        std::vector<LocalVarDebug> vars;
        if (const json_value* l = list(f, "locals"))
            for (unsigned j = 0; j < l->u.array.length; ++j) {
                const json_value* e = l->u.array.values[j];
                if (e->type != json_object) continue;
                vars.push_back(LocalVarDebug{static_cast<int32_t>(integer(e, "index")),
                                             static_cast<int32_t>(integer(e, "scopeDepth")),
                                             debug_json_string(member(e, "name")),
                                             static_cast<int32_t>(integer(e, "startOffset")),
                                             static_cast<int32_t>(integer(e, "endOffset"))});
            }
        // The counts are taken here because the vectors are moved from just below.
        record.mapping_count = static_cast<uint32_t>(maps.size());
        record.local_count = static_cast<uint32_t>(vars.size());
        std::cout << "DebugLoader: Cargada función '" << record.name << "' (ID: " << record.id << ") con "
                  << record.mapping_count << " mapeos y " << record.local_count << " variables locales"
                  << std::endl;
        // The three vectors run parallel: index i means the same function in each, and
        // build_line_table and the indexing loop below depend on it.
        info.mappings.push_back(std::move(maps));
        info.locals.push_back(std::move(vars));
        info.functions.push_back(std::move(record));
    }
    for (size_t i = 0; i < info.functions.size(); ++i) {
        // Positions are stored rather than pointers. If an id occurs twice, the later function is
        // the one found.
        info.function_index[info.functions[i].id] = i;
        auto& slots = info.local_index[info.functions[i].id];
        // Locals that share a slot overwrite each other: with slot 2 used at positions 1 and 4,
        // the index keeps 4.
        for (size_t l = 0; l < info.locals[i].size(); ++l) slots[info.locals[i][l].slot_index] = l;
    }
    std::cout << "DebugLoader: Construidos índices hash para " << info.function_index.size() << " funciones"
              << std::endl;
    std::cout << "DebugLoader: Pre-calculando mapas de offset a línea..." << std::endl;
    for (size_t i = 0; i < info.functions.size(); ++i) {
        // One function with an offset over the limit fails the whole load, even if the tables
        // before it were built.
        if (!info.build_line_table(i)) {
            std::cerr << "Error: La función '" << info.functions[i].name
                      << "' tiene un offset fuera de su código" << std::endl;
            return false;
        }
        std::cout << "DebugLoader: Función '" << info.functions[i].name << "' - Mapa pre-calculado con "
                  << info.functions[i].line_table.size() << " entradas" << std::endl;
    }
    std::cout << "DebugLoader: Pre-cálculo completado para " << info.functions.size() << " funciones"
              << std::endl;
    // Set once all line tables exist, since this is what opens lookup_location.
    info.loaded = true;
    std::cout << "DebugLoader: Archivo cargado con éxito: " << info.functions.size() << " funciones"
              << std::endl;
    return true;
}
