// KivoCompiler entry point. The driver proper (phases, reports, prompt) grows
// here; for now it answers the version and help switches.
#include <cstdio>
#include <cstring>

static const char* kVersion = "0.9.9.20261120";

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("KIVO Compiler version %s\n", kVersion);
            std::printf("The Kivo kit developers\n");
            return 0;
        }
    }
    std::fprintf(stderr, "Uso: KivoCompiler [options]\n");
    return 1;
}
