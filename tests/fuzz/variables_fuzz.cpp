// Variable requests and pages over a heap the input builds: strings of any
// bytes, doubles of any bits, lists that hold themselves, maps, arrays,
// instances with private fields, structs, sprites and grid maps. Then paths
// and pages drawn from the rest of the input, and the rest as a raw request.
// Every reply must be valid JSON within a frame; nothing may crash or hang.
#include "core/memory.h"
#include "core/object.h"
#include "core/vm.h"
#include "debugger/debugger.h"
#include "game/grid_map.h"
#include "game/sprite.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Receives each reply. The 5 added is the frame header that send also builds: one type byte and
// four length bytes.
void sink(uint8_t, const std::string& text) {
    if (text.size() + 5 > kDebuggerFrameMax) std::abort();
    // accept parses without throwing and also refuses bytes that are not valid UTF-8, so a heap
    // string copied raw into a reply is caught here.
    if (!nlohmann::json::accept(text)) {
        std::fprintf(stderr, "invalid JSON reply: %s\n", text.c_str());
        std::abort();
    }
}

// A cursor over the fuzzer's bytes, which it does not own. Once they run out every read gives 0,
// so a half-built value can still be finished without bounds checks at the call sites.
struct Input {
    const uint8_t* data;
    size_t size;
    bool empty() const { return size == 0; }
    uint8_t byte() {
        if (!size) return 0;
        --size;
        return *data++;
    }
    // Lowest byte first: 01 02 gives 0x0201. n must stay within 0 to 8, since a larger one would
    // shift past 64 bits; 0 reads nothing and gives 0.
    uint64_t bits(int n) {
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(byte()) << (8 * i);
        return v;
    }
    // The length is one byte modulo max + 1, so with max 12 a byte of 27 gives one character. The
    // text may hold NULs and invalid UTF-8.
    std::string text(size_t max) {
        const size_t n = byte() % (max + 1);
        std::string out;
        for (size_t i = 0; i < n; ++i) out += static_cast<char>(byte());
        return out;
    }
};

// Names shared by fields and paths, so that member steps often hit. The last two are a valid
// two-byte UTF-8 sequence and a lone byte that is not valid UTF-8.
const char* const kNames[] = {"a", "b", "x", "y", "collider", "velocity", "acceleration", "bodyType",
                              "X", "solidsList", "tileset", "mass", "\xc3\xa9", "\xff"};

// Picks below 200 take a name from the table; the other 56 values give up to 12 arbitrary bytes,
// passed with their length so that NULs survive.
ObjString* name_string(Input& in) {
    const uint8_t pick = in.byte();
    if (pick < 200) return copy_string(kNames[pick % (sizeof kNames / sizeof *kNames)]);
    const std::string t = in.text(12);
    return copy_string(t.data(), t.size());
}

// Both records come from calloc in random_record, so std::free matches. The body may be null,
// which free accepts.
void free_sprite(ObjAbstract* a) {
    auto* s = static_cast<SpriteData*>(a->data);
    std::free(s->body);
    std::free(s);
}
void free_grid_map(ObjAbstract* a) { std::free(a->data); }

// Fills a zeroed record with raw input, pointers included. The caller must overwrite every pointer
// and tagged value before anything follows them; bytes beyond the input's end stay 0.
template <class T>
T* random_record(Input& in) {
    auto* r = static_cast<T*>(std::calloc(1, sizeof(T)));
    auto* bytes = reinterpret_cast<uint8_t*>(r);
    for (size_t i = 0; i < sizeof(T) && !in.empty(); ++i) bytes[i] = in.byte();
    return r;
}

// The empty test also prevents a modulo by zero.
Value pick(Input& in, const std::vector<Value>& pool) {
    return pool.empty() ? NIL_VAL : pool[in.byte() % pool.size()];
}

// Builds one value whose children come from those already in the pool, so objects are shared
// between parents and the graph grows without recursion here.
Value make_value(Input& in, std::vector<Value>& pool) {
    switch (in.byte() % 12) {
    case 0: return make_int(static_cast<int32_t>(in.bits(4)));
    case 1: return make_float(std::bit_cast<double>(in.bits(8)));
    case 2: {
        const std::string t = in.text(48);
        return make_obj(copy_string(t.data(), t.size()));
    }
    case 3: {
        ObjList* l = new_list();
        for (int n = in.byte() % 9; n > 0; --n) list_append(l, pick(in, pool));
        // The list becomes its own item, the shortest possible cycle.
        if (in.byte() & 1) list_append(l, make_obj(l));
        return make_obj(l);
    }
    case 4: {
        ObjMap* m = new_map();
        for (int n = in.byte() % 9; n > 0; --n) {
            const uint8_t kind = in.byte() % 3;
            // Keys mix names, integers from -128 to 127 and quarter steps from -32 to 31.75. A
            // byte of 4 gives the float 1.0, which can sit beside the integer 1.
            const Value key = kind == 0 ? make_obj(name_string(in))
                              : kind == 1 ? make_int(static_cast<int8_t>(in.byte()))
                                          : make_float(static_cast<int8_t>(in.byte()) / 4.0);
            table_set(&m->table, key, pick(in, pool));
        }
        if (in.byte() & 1 && m->table.count) table_delete(&m->table, m->table.entries[0].key);
        return make_obj(m);
    }
    case 5: {
        Value dims[3];
        const int n = 1 + in.byte() % 3;
        // Each dimension is 0 to 4, so arrays can be empty and hold at most 64 elements.
        for (int i = 0; i < n; ++i) dims[i] = make_int(in.byte() % 5);
        ObjArray* a = new_array(n, dims);
        for (int32_t i = 0; i < a->count; ++i) a->elements[i] = pick(in, pool);
        return make_obj(a);
    }
    case 6: {
        ObjInstance* i = new_instance(new_class(in.byte() & 1 ? name_string(in) : nullptr));
        for (int n = in.byte() % 6; n > 0; --n) table_set(&i->fields, make_obj(name_string(in)), pick(in, pool));
        // Private fields live in a table of their own, so one name can appear both there and among
        // the public fields.
        for (int n = in.byte() % 3; n > 0; --n)
            table_set(private_field_table(i), make_obj(name_string(in)), pick(in, pool));
        return make_obj(i);
    }
    case 7: {
        ObjStructDef* def = new_struct_def(in.byte() & 1 ? name_string(in) : nullptr, in.byte() % 8);
        for (int k = 0; k < def->field_count; ++k) def->names[k] = in.byte() & 3 ? name_string(in) : nullptr;
        ObjStruct* s = new_struct(def);
        for (int32_t k = 0; k < s->field_count; ++k) s->fields()[k] = pick(in, pool);
        return make_obj(s);
    }
    case 8: {
        ObjAbstract* a = new_abstract(AbstractKind::Sprite);
        auto* s = random_record<SpriteData>(in);
        // Random bytes must not remain as addresses or as a callback value, so these are reset
        // before the record is attached to its object.
        s->images = nullptr;
        s->imageCount = s->imageCapacity = 0;
        s->collisionCallback = NIL_VAL;
        s->body = in.byte() & 1 ? random_record<SpriteBody>(in) : nullptr;
        a->data = s;
        a->free_fn = free_sprite;
        return make_obj(a);
    }
    case 9: {
        ObjAbstract* a = new_abstract(AbstractKind::GridMap);
        auto* m = random_record<GridMapData>(in);
        m->cells = nullptr;
        m->texture = m->textureSurface = nullptr;
        m->tileset = m->textureTileset = nullptr;
        const Value solids = pick(in, pool), platforms = pick(in, pool);
        // Only real lists from the pool are linked; they belong to the VM heap, which is why
        // free_grid_map leaves them alone.
        m->solids = is_list(solids) ? as<ObjList>(solids) : nullptr;
        m->platforms = is_list(platforms) ? as<ObjList>(platforms) : nullptr;
        a->data = m;
        a->free_fn = free_grid_map;
        return make_obj(a);
    }
    case 10: {
        // Appending to an existing list can close longer cycles, such as g0 holding g1 while g1
        // holds g0. Returning the same object puts it in the pool twice, under two global names.
        const Value target = pick(in, pool);
        if (is_list(target)) list_append(as<ObjList>(target), pick(in, pool));
        return target;
    }
    default: return make_bool(in.byte() & 1);
    }
}

nlohmann::json path_from(Input& in, size_t globals) {
    nlohmann::json path = nlohmann::json::array();
    // The modulo is one more than the number of globals: with three of them, g3 is possible and
    // names no variable.
    path.push_back({{"id", "g" + std::to_string(in.byte() % (globals + 1))}});
    for (int n = in.byte() % 6; n > 0; --n) {
        const uint8_t kind = in.byte() % 5;
        if (kind == 0) path.push_back({{"member", kNames[in.byte() % (sizeof kNames / sizeof *kNames)]}});
        else if (kind == 1) path.push_back({{"index", static_cast<int8_t>(in.byte())}});
        else if (kind == 2) path.push_back({{"index", static_cast<int64_t>(in.bits(8))}});
        else if (kind == 3) path.push_back({{"index", in.text(4)}});
        else path.push_back({{"index", in.byte() % 4}});
    }
    return path;
}

// The length is written lowest byte first and leaves out the header: a 300-byte body gives 2C 01
// 00 00. Frames over the limit are dropped without being sent.
void send(uint8_t type, const std::string& body) {
    std::string frame(5, '\0');
    frame[0] = static_cast<char>(type);
    for (int i = 0; i < 4; ++i) frame[1 + i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
    frame += body;
    if (frame.size() <= kDebuggerFrameMax)
        debugger_test_frame(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_vm();
    // While the pool is built its values are held only by a C++ vector, which the collector does
    // not scan. Collection goes back on once each value is reachable through a global.
    vm.gc_enabled = false;
    Input in{data, size};
    std::vector<Value> pool;
    for (int n = 1 + in.byte() % 24; n > 0 && !in.empty(); --n) pool.push_back(make_value(in, pool));
    for (size_t i = 0; i < pool.size(); ++i)
        table_set(&vm.globals, make_obj(copy_string(("g" + std::to_string(i)).c_str())), pool[i]);
    vm.gc_enabled = true;

    debugger_test_begin(sink);
    debug_info().loaded = true;  // one-element paths answer with the variable node
    for (int n = 1 + in.byte() % 8; n > 0 && !in.empty(); --n) {
        nlohmann::json request = {{"request_id", in.byte()}, {"expression", in.text(8)}, {"path", path_from(in, pool.size())}};
        if (in.byte() & 1) {
            // Zero to eight bytes make the page, so it ranges from 0 through small numbers to huge
            // or, with all eight, negative ones. The size can be negative too.
            request["page"] = static_cast<int64_t>(in.bits(in.byte() % 9));
            request["size"] = static_cast<int16_t>(in.bits(2));
            // The expression and path may hold invalid UTF-8, on which dump throws by default; the
            // replace handler substitutes those bytes instead.
            send(8, request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        } else {
            send(7, request.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        }
    }
    // What is left goes out unchanged as a body, so the request parser also meets text that is not
    // JSON at all.
    if (!in.empty()) send(in.byte() & 1 ? 7 : 8, std::string(reinterpret_cast<const char*>(in.data), in.size));
    debugger_test_end();
    free_vm();
    return 0;
}
