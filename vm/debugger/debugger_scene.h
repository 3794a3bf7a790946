// The debugger's view of a scene: preview, members and page properties.
#pragma once

#include "core/value.h"
#include "json/json_tree.h"

#include <string>
#include <string_view>
#include <vector>

// One row of a native object's page: property name, value text, type text.
struct DebugProperty {
    std::string property;
    std::string value;
    const char* type;
};

// data is the scene object's SceneData.
json_value* debug_scene_preview(const void* data);
// name with ASCII letters already folded to lower case.
bool debug_scene_member(const void* data, std::string_view name, Value* out);
std::vector<DebugProperty> debug_scene_properties(const void* data);
