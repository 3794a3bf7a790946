/*
 * Checks and applies edits to a variable list. Typed start values are tested against each
 * variable's type without touching the variables, and a separate commit then stores the texts row
 * by row, so a caller checks first and commits afterwards. A type change resets a start value that
 * the new type refuses.
 */
#include "scenes/check/uSceneVarChecks.h"

#include "scenes/catalogue/uSceneComponents.h"

#include <algorithm>

namespace uSceneVarChecks {
QString DefaultValueText(std::int32_t type) {
    if (type == 2) return "false";
    if (type == 3) return "";
    return "0";
}

TVarValueCheck CheckVarValues(const QStringList& typed, const TSceneVariables& variables) {
    TVarValueCheck out;
    out.Shown = typed;
    // Rows and variables are paired by index and the shorter list sets the limit: three texts
    // against two variables test the first two.
    const qsizetype n = std::min<qsizetype>(typed.size(), static_cast<qsizetype>(variables.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const TSceneVariable& v = *variables[static_cast<std::size_t>(i)];
        const QString& text = typed[i];
        // An unchanged row is not tested, so a stored value that misfits its type raises no
        // message here.
        if (text == v.value) continue;
        const QString err = uSceneTypes::VariableValueError(v.type, text);
        if (err.isEmpty()) {
            ++out.ValidChanges;
            continue;
        }
        out.Message = QString("Variable \"%1\" cannot start at \"%2\", which %3: write a value of its type (%4), or "
                              "change the type.")
                          .arg(v.name, SceneTrim(text), err, uSceneTypes::VariableTypeText(v.type));
        out.Shown[i] = v.value;
    }
    return out;
}

void CommitVarValues(const QStringList& typed, TSceneVariables& variables) {
    const qsizetype n = std::min<qsizetype>(typed.size(), static_cast<qsizetype>(variables.size()));
    for (qsizetype i = 0; i < n; ++i) variables[static_cast<std::size_t>(i)]->value = typed[i];
}

QString CheckNewVarName(const QString& name, bool exists) {
    QString message;
    if (!uSceneComponents::CheckVariableName(name, message)) return message;
    if (exists) return QString("There is already a variable called \"%1\".").arg(name);
    return {};
}

void ChangeVarType(TSceneVariable& variable, std::int32_t type) {
    variable.type = type;
    if (!uSceneTypes::VariableValueError(type, variable.value).isEmpty()) variable.value = DefaultValueText(type);
}
}  // namespace uSceneVarChecks
