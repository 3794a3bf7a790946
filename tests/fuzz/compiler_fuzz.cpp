// Any bytes as the one source file of a program, through the whole compiler:
// dependencies, parsing, symbols, code generation with the fuser, and the
// program and debug-information writers. No crash, no leak of memory, files
// or descriptors, no hang. A compilation that succeeds must leave both files,
// and the program it wrote must pass the loader and its verifier: the
// compiler never writes code the VM refuses.
#include "Diagnostics.h"
#include "Driver.h"

#include "ASTNode.h"
#include "Compiler.h"
#include "core/vm.h"
#include "runtime/loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string g_base;  // the mkdtemp pattern
std::string g_folder;
std::string g_source;
std::string g_program;
std::string g_debug;
bool g_classic = false;

// The lowest free descriptor: it moves when a run leaves one open.
int lowest_free_fd() {
    const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    close(fd);
    return fd;
}

bool write_source(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(g_source.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Removes every file of the folder but the source; false when there was one
// besides the two outputs (a temporary file left behind).
bool clear_folder() {
    DIR* dir = opendir(g_folder.c_str());
    if (!dir) std::abort();
    bool clean = true;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == "main.kvo") continue;
        if (name != "main.kxr" && name != "main.kxd") clean = false;
        unlink((g_folder + "/" + name).c_str());
    }
    closedir(dir);
    return clean;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The driver reports every phase on standard output.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    const char* tmp = std::getenv("TMPDIR");
    g_base = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-compiler-fuzz-XXXXXX";
    g_classic = std::getenv("KIVO_FUZZ_NO_SUPERINSTR") != nullptr;
    init_vm();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Taken at each run: between runs the fuzzer itself opens descriptors
    // (the symbolizer's pipes when it reports new functions).
    const int free_fd = lowest_free_fd();
    // A folder of its own for each run: the fuzzer ends its process without
    // running exit handlers, so a folder kept for the process would stay.
    std::string folder = g_base;
    if (!mkdtemp(folder.data())) std::abort();
    g_folder = folder;
    g_source = g_folder + "/main.kvo";
    g_program = g_folder + "/main.kxr";
    g_debug = g_folder + "/main.kxd";
    if (!write_source(data, size)) std::abort();
    // As KivoCompiler -i main.kvo -o main.kxr runs it (with --no-superinstr
    // when KIVO_FUZZ_NO_SUPERINSTR is set, for the classic code's paths).
    lineInformationEnabled = true;
    superinstructionsEnabled = !g_classic;
    const int code = compileProgram(g_source, g_program, g_folder);
    if (code == 0) {
        if (!exists(g_program) || !exists(g_debug)) __builtin_trap();
        if (!load_program(g_program.c_str())) __builtin_trap();
    } else if (code != 1 || exists(g_program) || exists(g_debug)) {
        __builtin_trap();
    }
    // What compilerMain does after each compilation.
    resetCompilerState();
    errorList.clear();
    warningList.clear();
    nextNodeId = 0;
    if (!clear_folder()) __builtin_trap();
    unlink(g_source.c_str());
    rmdir(g_folder.c_str());
    if (lowest_free_fd() != free_fd) __builtin_trap();
    return 0;
}
