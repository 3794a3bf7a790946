// The behaviours, states and rules pages of the reference tool, read from the
// scene catalogue each time they are asked for, so that they describe exactly
// what the scene tools accept.
#pragma once

#include "ai/uMcpResources.h"

struct TSceneFieldDef;
struct TSceneRuleDef;

void BehavioursPage(TMcpLines& lines);
void StatesPage(TMcpLines& lines);
void RulesPage(TMcpLines& lines);
void AddItemDefs(const std::vector<TSceneRuleDef>& defs, TMcpLines& lines);
// What the field takes, with its range for a number.
QString ValueKindText(const TSceneFieldDef& field);
