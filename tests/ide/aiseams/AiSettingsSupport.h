// The AI subsystem registered for one test, as KivoIDE's composition does it.
#pragma once

#include "ai/widgets/AiSubsystem.h"
#include "shell/uIdeSubsystem.h"

struct TAiRegistered {
    TAiRegistered() { RegisterAiSubsystem(); }
    ~TAiRegistered() { UnregisterIdeSubsystem("ai"); }
    TAiRegistered(const TAiRegistered&) = delete;
    TAiRegistered& operator=(const TAiRegistered&) = delete;
};
