// What KivoVM itself registers, read from its own tables: each native
// module's members (the module table and, for modules whose objects carry
// members, the objects' shared table) and the globals. No Qt here: the VM's
// headers use names that Qt takes for macros.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class VmMemberKind { Function, Property, Constant, SubModule };

struct VmMember {
    std::string Name;
    VmMemberKind Kind;
    std::optional<double> Number;   // a constant's value when it is a number
};

struct VmModule {
    std::string Name;
    std::vector<VmMember> Members;   // sorted by name; "__file__" left out
};

// Registers the subsystems as KivoVM does, starts a VM, reads every module in
// the VM's module order, then "_NativeStd" (the globals), and stops the VM.
std::vector<VmModule> ReadVmModules();
