// The content of the native-module documentation: one building routine per
// module, run in the VM's documented order by TModuleInfoManager's constructor.
#pragma once

class TModuleInfoManager;

void BuildModuleCatalogue(TModuleInfoManager& docs);
