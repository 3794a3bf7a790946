// Any bytes as a compiled program: the loader refuses them or loads them, and
// what loads runs to its end or to a runtime error within a step budget. No
// crash, no leak, no hang.
//
// Mutated bytes rarely keep the declared size and the digest right, so an
// input the loader refuses is tried once more with both made to fit the bytes
// after the marker: that is what takes mutations past the header into the
// records, the verifier and the interpreter.
#include "core/native.h"
#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"
#include "runtime/interpreter.h"
#include "runtime/loader.h"

#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace {

constexpr uint64_t kStepBudget = 20000;
constexpr size_t kHeaderSize = 76;
constexpr size_t kMarkerWindow = 1024;
const char kMarker[] = "KXRCODE";

std::string g_path;

bool write_file(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// The declared program size and the digest made to match the bytes after the
// marker; false when there is no header or marker to fix.
bool fit_header(std::vector<uint8_t>& bytes) {
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), "XRKV", 4) != 0) return false;
    const size_t header_size = bytes[12] | (bytes[13] << 8);
    if (header_size < kHeaderSize || header_size >= bytes.size()) return false;
    const std::string_view rest(reinterpret_cast<const char*>(bytes.data()) + header_size, bytes.size() - header_size);
    const size_t marker = rest.substr(0, kMarkerWindow).find(kMarker);
    if (marker == std::string_view::npos) return false;
    const size_t start = header_size + marker + (sizeof kMarker - 1);
    const auto size = static_cast<uint32_t>(bytes.size() - start);
    for (int i = 0; i < 4; ++i) bytes[16 + i] = static_cast<uint8_t>(size >> (8 * i));
    SHA256(bytes.data() + start, size, bytes.data() + 24);
    return true;
}

// The modules a fuzzed program may use: none reaches files, the network,
// windows or a board.
bool module_allowed(int index) {
    for (const char* name : {"Math", "JSON", "Bytes", "GC"})
        if (index == native_module_index(name, std::strlen(name))) return true;
    return false;
}

// Every function the script can reach through its constants, each code read
// instruction by instruction (the verifier has passed it: the lengths hold).
bool uses_only_safe_modules(ObjFunction* script) {
    std::vector<ObjFunction*> todo{script};
    std::unordered_set<ObjFunction*> seen{script};
    while (!todo.empty()) {
        ObjFunction* f = todo.back();
        todo.pop_back();
        const Chunk& chunk = f->chunk;
        for (int32_t i = 0; i < chunk.const_count; ++i) {
            Value k = chunk.constants[i];
            if (is_obj_kind(ObjType::Function, k) && seen.insert(as<ObjFunction>(k)).second)
                todo.push_back(as<ObjFunction>(k));
        }
        for (int32_t pos = 0; pos < chunk.count;) {
            const uint8_t code = chunk.code[pos];
            const OpcodeInfo& info = opcode_info(code);
            if (!info.name) break;  // trailing bytes the flow never reaches
            size_t length = info.length;
            if (code == static_cast<uint8_t>(Opcode::CLOSURE)) {
                const Value k = chunk.constants[(chunk.code[pos + 1] << 8) | chunk.code[pos + 2]];
                length += 2u * static_cast<uint32_t>(as<ObjFunction>(k)->upvalue_count);
            }
            if (code == static_cast<uint8_t>(Opcode::USEMODULE) && !module_allowed(chunk.code[pos + 1])) return false;
            pos += static_cast<int32_t>(length);
        }
    }
    return true;
}

// A global no fuzzed program may call: it would only sleep.
void remove_global(const char* name) { table_delete(&vm.globals, make_obj(copy_string(name))); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Programs print; readLine must meet the end of input, not wait for it.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "r", stdin)) std::abort();
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-loader-fuzz-XXXXXX";
    if (!mkdtemp(folder.data())) std::abort();
    g_path = folder + "/main.kxr";
    std::atexit([] {
        unlink(g_path.c_str());
        rmdir(g_path.substr(0, g_path.rfind('/')).c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    init_vm();
    remove_global("pause");
    ObjFunction* script = write_file(data, size) ? load_program(g_path.c_str()) : nullptr;
    if (!script) {
        std::vector<uint8_t> fitted(data, data + size);
        if (fit_header(fitted) && std::memcmp(fitted.data(), data, size) != 0 &&
            write_file(fitted.data(), fitted.size()))
            script = load_program(g_path.c_str());
    }
    if (script && uses_only_safe_modules(script)) {
        run_step_budget = kStepBudget;
        (void)interpret(script);
        run_step_budget = 0;
    }
    free_vm();
    return 0;
}
