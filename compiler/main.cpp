// KivoCompiler entry point.
#include "Driver.h"

#include "core/vm.h"

int main(int argc, char** argv) {
    init_vm();
    int code = compilerMain(argc, argv);
    free_vm();
    return code;
}
