/*
 * Starts a VM, copies the names, kinds and numeric values of what it registers into plain structs,
 * and stops it again. ReadVmModules drives the rest: ReadTable walks a hash table and hands each
 * new name to ReadMember, which sorts out its kind, while ObjectTable adds the members that a
 * module's objects answer. The globals are read first but listed last. The helpers need the
 * running VM; the result does not.
 */
#include "VmModuleTables.h"

#include "core/native.h"
#include "core/object.h"
#include "core/vm.h"
#include "host/subsystems.h"

#include <algorithm>
#include <cstring>

namespace {

// Starts as a constant without a number and is refined by the value's type. A constant that is
// neither int nor float, a string for instance, keeps the empty Number.
VmMember ReadMember(const char* name, Value v) {
    VmMember m{name, VmMemberKind::Constant, std::nullopt};
    if (is_obj_kind(ObjType::Native, v))
        m.Kind = as<ObjNative>(v)->is_property ? VmMemberKind::Property : VmMemberKind::Function;
    else if (is_obj_kind(ObjType::Module, v))
        m.Kind = VmMemberKind::SubModule;
    else if (is_int(v))
        m.Number = as_int(v);
    else if (is_float(v))
        m.Number = as_float(v);
    return m;
}

// Appends in slot order, which is why the caller sorts afterwards. A name already in out is left
// as it is, so the table read first decides its kind.
void ReadTable(const Table& t, std::vector<VmMember>& out) {
    for (int32_t i = 0; i < t.capacity; ++i) {
        const Entry& e = t.entries[i];
        if (!is_string(e.key)) continue;
        const char* name = as_cstring(e.key);
        if (std::strcmp(name, "__file__") == 0) continue;
        // A name in both the module's and its objects' table is one member.
        if (std::any_of(out.begin(), out.end(), [&](const VmMember& m) { return m.Name == name; })) continue;
        out.push_back(ReadMember(name, e.value));
    }
}

// The modules whose objects answer members of their own.
const Table* ObjectTable(const std::string& module) {
    // These names must match native_modules exactly. Any other module gives null, and the caller
    // then reads the module table alone.
    if (module == "Bytes") return abstract_member_table(AbstractKind::Bytes);
    if (module == "Sprite") return abstract_member_table(AbstractKind::Sprite);
    if (module == "GridMap") return abstract_member_table(AbstractKind::GridMap);
    if (module == "Scene") return abstract_member_table(AbstractKind::Scene);
    if (module == "LED") return abstract_member_table(AbstractKind::LedStrip);
    return nullptr;
}

// Display makes view_width and view_height once the view's size is set: set it
// to what it is, so that they are read too.
void SetViewSize(ObjModule* display) {
    for (const char* name : {"viewWidth", "viewHeight"}) {
        Value member;
        if (!table_get(&display->members, make_obj(copy_string(name)), &member) || !is_obj_kind(ObjType::Native, member))
            continue;
        const NativeFn size = as<ObjNative>(member)->function;
        // Slot 0 is the module as receiver, slot 1 the argument. Called with no argument the
        // native returns the current size, which the second call, with one argument, hands back to
        // it.
        Value slots[2] = {make_obj(display), NIL_VAL};
        slots[1] = size(0, slots);
        size(1, slots);
    }
}

}  // namespace

std::vector<VmModule> ReadVmModules() {
    register_linked_subsystems();
    init_vm();
    // The globals as register_core_natives leaves them, before any module is used.
    VmModule globals{"_NativeStd", {}};
    ReadTable(vm.globals, globals.Members);
    std::vector<VmModule> modules;
    for (int i = 0; i < kNativeModuleCount; ++i) {
        VmModule m{native_modules[i].name, {}};
        // A module that gives null here is still listed, with whatever its objects' table holds.
        if (ObjModule* module = use_native_module(i)) {
            // Has to come before the table is read, or the two names it brings about would be
            // missed.
            if (m.Name == "Display") SetViewSize(module);
            ReadTable(module->members, m.Members);
        }
        if (const Table* objects = ObjectTable(m.Name)) ReadTable(*objects, m.Members);
        modules.push_back(std::move(m));
    }
    modules.push_back(std::move(globals));
    // The VM can go now: names were copied into strings and numbers into doubles, so nothing in
    // modules points into its memory.
    free_vm();
    for (VmModule& m : modules)
        std::sort(m.Members.begin(), m.Members.end(),
                  [](const VmMember& a, const VmMember& b) { return a.Name < b.Name; });
    return modules;
}
