// KivoVM entry point: start-up and console set-up grow here.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "Usage: KivoVM [--debug] <program.kxr>\n");
        return 1;
    }
    std::fprintf(stderr, "KivoVM: running programs is not built yet\n");
    return 1;
}
