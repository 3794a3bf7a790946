// The names of the global functions KivoVM defines at start, read from its
// globals table. Apart from the Qt sources: the VM's headers use "slots".
#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"

#include <string>
#include <vector>

std::vector<std::string> VmGlobalNames() {
    init_vm();
    std::vector<std::string> names;
    for (int32_t i = 0; i < vm.globals.capacity; ++i) {
        const Entry& e = vm.globals.entries[i];
        if (is_string(e.key) && is_obj_kind(ObjType::Native, e.value)) names.emplace_back(as_cstring(e.key));
    }
    free_vm();
    return names;
}
