// The room-wide logic edits of the scene tools: its variables.
#include "ai/uMcpResourcesSceneEdit.h"

#include "scenes/uSceneCheck.h"
#include "scenes/uSceneComponents.h"
#include "scenes/uSceneTypes.h"

#include <algorithm>
#include <cmath>

namespace {

QString DefaultVariableValue(std::int32_t type) {
    switch (type) {
    case 2: return "false";
    case 3: return "";
    default: return "0";
    }
}

}  // namespace

void EditSetVariable(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const McpJson& args = edit.Arguments;
    const QString name = ArgText(args, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the variable.";
        return;
    }
    std::int32_t type = -1;
    const auto typeAt = args.find("type");
    if (typeAt != args.end() && !typeAt->is_null()) {
        const QString word = ArgText(args, "type").toLower();
        const QStringList words{"int", "float", "bool", "string"};
        type = static_cast<std::int32_t>(words.indexOf(word));
        if (!typeAt->is_string() || type < 0) {
            error = "type must be \"int\", \"float\", \"bool\" or \"string\".";
            return;
        }
    }
    bool hasValue = false;
    QString value;
    std::int32_t valueType = 0;
    const auto valueAt = args.find("value");
    if (valueAt != args.end() && !valueAt->is_null()) {
        hasValue = true;
        if (valueAt->is_string()) {
            // Kept as given: the generated code quotes it.
            value = QString::fromStdString(valueAt->get<std::string>());
            valueType = 3;
        } else if (valueAt->is_boolean()) {
            value = valueAt->get<bool>() ? "true" : "false";
            valueType = 2;
        } else if (valueAt->is_number()) {
            const double x = valueAt->get<double>();
            value = NumberText(x);
            valueType = std::isfinite(x) && x == std::trunc(x) ? 0 : 1;
        } else {
            error = "value must be a text, a number or true/false.";
            return;
        }
    }
    TSceneVariable* variable = document.FindVariable(name);
    if (variable) {
        if (type < 0 && !hasValue) {
            error = "There is already a variable called \"" + variable->name + "\". Give type or value to change it.";
            return;
        }
        edit.Again = true;
        if (type >= 0) variable->type = type;
    } else {
        QString message;
        if (!uSceneComponents::CheckVariableName(name, message)) {
            error = message;
            return;
        }
        variable = document.AddVariable(name);
        variable->type = type >= 0 ? type : hasValue ? valueType : 0;
        variable->value = DefaultVariableValue(variable->type);
    }
    if (hasValue)
        variable->value = value;
    else if (!uSceneTypes::VariableValueError(variable->type, variable->value).isEmpty())
        variable->value = DefaultVariableValue(variable->type);
    const QString reason = uSceneTypes::VariableValueError(variable->type, variable->value);
    if (!reason.isEmpty()) {
        error = QString("The variable \"%1\" is of type %2 and cannot start at \"%3\", which %4: give a value of its "
                        "type, or change the type.")
                    .arg(variable->name, uSceneTypes::VariableTypeText(variable->type), variable->value, reason);
        return;
    }
    edit.Name = variable->name;
}

void EditRemoveVariable(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const QString name = ArgText(edit.Arguments, "name");
    if (name.isEmpty()) {
        error = "name is missing: the name of the variable, as get_resource of the scene lists them.";
        return;
    }
    TSceneVariable* variable = document.FindVariable(name);
    if (!variable) {
        error = "The scene has no variable called \"" + name +
                "\". (A game variable, game.<name>, is not of a scene and cannot be removed here.)";
        return;
    }
    edit.Name = variable->name;
    const int count = uSceneCheck::CountReferences(&document, SceneRefVariables, variable->name);
    if (count > 0)
        AddEditNote(edit, QString("%1 places (rules or behaviours) still name \"%2\": see the problems below.")
                              .arg(count)
                              .arg(variable->name));
    EraseOwned(document.variables, variable);
}

void EditRemoveTemplate(QString& error, TSceneDocument& document, TSceneEdit& edit) {
    const QString name = ArgText(edit.Arguments, "template");
    if (name.isEmpty()) {
        error = "template is missing: the name of the template, as get_resource of the scene lists them.";
        return;
    }
    TScenePrefab* prefab = document.FindPrefab(name);
    if (!prefab) {
        error = "The scene has no template called \"" + name + "\".";
        return;
    }
    edit.Name = prefab->prefabName;
    const int count = uSceneCheck::CountReferences(&document, SceneRefTemplates, prefab->prefabName);
    if (count > 0)
        AddEditNote(edit, QString("%1 places (spawners or \"spawn\" actions) still name \"%2\": see the problems "
                                  "below.")
                              .arg(count)
                              .arg(prefab->prefabName));
    EraseOwned(document.prefabs, prefab);
}
