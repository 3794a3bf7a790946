// A problem of the scene validator's list, made by hand.
#pragma once

#include "scenes/check/uSceneCheck.h"

#include <memory>

inline std::unique_ptr<TSceneProblem> MakeSceneProblem(TSceneProblemLevel kind, const QString& text,
                                                       const QString& fix = {}) {
    auto p = std::make_unique<TSceneProblem>();
    p->Kind = kind;
    p->Text = text;
    p->FixControl = fix;
    return p;
}
