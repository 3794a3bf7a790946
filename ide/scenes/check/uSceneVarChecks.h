// The checks behind the room's and the game's variable lists: typed start
// values against their types, new names, and the default value of a type.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <QString>
#include <QStringList>

namespace uSceneVarChecks {
QString DefaultValueText(std::int32_t type);

struct TVarValueCheck {
    int ValidChanges = 0;
    QString Message;  // of the last wrong row; empty when none
    QStringList Shown;  // the value column afterwards: wrong rows back to the stored value
};
// `typed` is the value column, row by row.
TVarValueCheck CheckVarValues(const QStringList& typed, const TSceneVariables& variables);
// Copies each typed value into the variable of its row, as typed.
void CommitVarValues(const QStringList& typed, TSceneVariables& variables);
// Empty when the name may be added.
QString CheckNewVarName(const QString& name, bool exists);
// A type change: the new type, and the start value reset when it no longer fits.
void ChangeVarType(TSceneVariable& variable, std::int32_t type);
}  // namespace uSceneVarChecks
