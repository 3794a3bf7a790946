// No Qt here: the VM's headers use names that Qt takes for macros.
#include "language/uRuntimeNames.h"

#include "language/uBaseDefinitions.h"

#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"

#include <unordered_set>

const std::vector<std::string>& RuntimeModuleNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const NativeModuleEntry& m : native_modules) n.emplace_back(m.name);
        return n;
    }();
    return names;
}

namespace {
// The VM's globals as its start-up defines them: a VM is set up once and torn
// down again to read them.
std::unordered_set<std::string> VmGlobalNames() {
    std::unordered_set<std::string> names;
    init_vm();
    const Table& g = vm.globals;
    for (int32_t i = 0; i < g.capacity; ++i) {
        const Entry& e = g.entries[i];
        if (is_string(e.key)) names.insert(as_string(e.key)->chars());
    }
    free_vm();
    return names;
}
}  // namespace

bool IsPredefinedName(const std::string& name) {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> n = VmGlobalNames();
        for (const auto& [word, counts] : BuiltinFunctionTable()) n.insert(word);
        for (const auto& [word, kind] : CoreConstantTable()) n.insert(word);
        return n;
    }();
    return names.count(name) != 0;
}
