/*
 * Gives the debugger three views of the same SceneData: a JSON object, a lookup of one field by
 * its folded name, and text rows for a page. The functions do not call each other and only read
 * the scene, so they can be used alone and in any order. The three lists are written out by hand
 * and cover the same sixteen fields, so a new field has to be added to each of them. The page
 * labels two fields differently: smoothFactor appears there as follow, and solverIterations as
 * iters.
 */
#include "debugger/debugger_scene.h"

#include "debugger/debugger_values.h"
#include "game/scene.h"

namespace {

// The cast is unchecked: the caller must pass the SceneData of a scene object, and not null, since
// the result is a reference into it.
const SceneData& scene(const void* data) { return *static_cast<const SceneData*>(data); }

}  // namespace

json_value* debug_scene_preview(const void* data) {
    const SceneData& s = scene(data);
    JsonTree o(json_tree_object_new(16));
    json_value* n = o.get();
    if (!n) return nullptr;
    auto number = [n](const char* name, double d) { return debug_push(n, name, json_tree_double_new(d)); };
    // The chain stops at the first push that fails. debug_push has then freed the node it was
    // given, and o frees the partly built object when null is returned.
    const bool ok = number("cameraX", s.cameraX) && number("cameraY", s.cameraY) &&
                    number("smoothFactor", s.smoothFactor) && debug_push_integer(n, "cameraModeX", s.cameraModeX) &&
                    debug_push_integer(n, "cameraModeY", s.cameraModeY) && number("boundsMinX", s.boundsMinX) &&
                    number("boundsMinY", s.boundsMinY) && number("boundsMaxX", s.boundsMaxX) &&
                    number("boundsMaxY", s.boundsMaxY) &&
                    debug_push(n, "useBounds", json_tree_boolean_new(s.useBounds)) && number("gravity", s.gravity) &&
                    debug_push_integer(n, "solverIterations", s.iters) && debug_push_integer(n, "cullLeft", s.cullLeft) &&
                    debug_push_integer(n, "cullTop", s.cullTop) && debug_push_integer(n, "cullRight", s.cullRight) &&
                    debug_push_integer(n, "cullBottom", s.cullBottom);
    return ok ? o.release() : nullptr;
}

bool debug_scene_member(const void* data, std::string_view n, Value* out) {
    const SceneData& s = scene(data);
    // Names are compared exactly, so cameraX in mixed case finds nothing here. An unknown name
    // gives false and leaves out as it was.
    if (n == "camerax") *out = make_float(s.cameraX);
    else if (n == "cameray") *out = make_float(s.cameraY);
    else if (n == "smoothfactor") *out = make_float(s.smoothFactor);
    else if (n == "cameramodex") *out = make_int(s.cameraModeX);
    else if (n == "cameramodey") *out = make_int(s.cameraModeY);
    else if (n == "boundsminx") *out = make_float(s.boundsMinX);
    else if (n == "boundsminy") *out = make_float(s.boundsMinY);
    else if (n == "boundsmaxx") *out = make_float(s.boundsMaxX);
    else if (n == "boundsmaxy") *out = make_float(s.boundsMaxY);
    else if (n == "usebounds") *out = make_bool(s.useBounds);
    else if (n == "gravity") *out = make_float(s.gravity);
    else if (n == "solveriterations") *out = make_int(s.iters);
    else if (n == "cullleft") *out = make_int(s.cullLeft);
    else if (n == "culltop") *out = make_int(s.cullTop);
    else if (n == "cullright") *out = make_int(s.cullRight);
    else if (n == "cullbottom") *out = make_int(s.cullBottom);
    else return false;
    return true;
}

std::vector<DebugProperty> debug_scene_properties(const void* data) {
    const SceneData& s = scene(data);
    auto i = [](int64_t v) { return std::to_string(v); };
    // Floats become short text here, with six significant digits, so 1234567 shows as 1.23457e+06,
    // while the preview keeps the double itself. The type texts are literals, so the pointers in
    // the rows stay valid after the return.
    return {
        {"cameraX", debug_g6(s.cameraX), "float"},
        {"cameraY", debug_g6(s.cameraY), "float"},
        {"follow", debug_g6(s.smoothFactor), "float"},
        {"cameraModeX", i(s.cameraModeX), "integer"},
        {"cameraModeY", i(s.cameraModeY), "integer"},
        {"boundsMinX", debug_g6(s.boundsMinX), "float"},
        {"boundsMinY", debug_g6(s.boundsMinY), "float"},
        {"boundsMaxX", debug_g6(s.boundsMaxX), "float"},
        {"boundsMaxY", debug_g6(s.boundsMaxY), "float"},
        {"useBounds", s.useBounds ? "true" : "false", "boolean"},
        {"gravity", debug_g6(s.gravity), "float"},
        {"iters", i(s.iters), "integer"},
        {"cullLeft", i(s.cullLeft), "integer"},
        {"cullTop", i(s.cullTop), "integer"},
        {"cullRight", i(s.cullRight), "integer"},
        {"cullBottom", i(s.cullBottom), "integer"},
    };
}
