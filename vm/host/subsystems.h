// The subsystem libraries KivoVM is built with.
#pragma once

// Hands each linked library's descriptor to the core; before init_vm.
void register_linked_subsystems();
