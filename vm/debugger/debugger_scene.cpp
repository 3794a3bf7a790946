#include "debugger/debugger_scene.h"

#if __has_include("game/scene.h")
#error "scenes exist now: describe SceneData here"
#else
json_value* debug_scene_preview(const void*) { return json_tree_string_new("<scene>"); }
bool debug_scene_member(const void*, std::string_view, Value*) { return false; }
std::vector<DebugProperty> debug_scene_properties(const void*) { return {}; }
#endif
