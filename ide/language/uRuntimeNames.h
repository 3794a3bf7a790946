// What the program's runtime predefines, read from KivoVM and KivoCompiler
// themselves so that the IDE never keeps a copy that could drift: the names
// of the VM's native modules (its module table) and every name a program may
// use undeclared (the compiler's built-ins and constants, the VM's globals).
// What the modules hold is the module documentation's (uModuleInfoManager.h).
#pragma once

#include <string>
#include <vector>

const std::vector<std::string>& RuntimeModuleNames();
bool IsPredefinedName(const std::string& name);
