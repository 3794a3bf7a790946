// What the Scene Editor's canvas shows, as the window-free view the geometry,
// the tools and the painter work on.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

#include <cstdint>

class TFormSceneEditor;
class TProjectNode;
class TSceneLayer;

// The current tab's room with the window's toggles, preview camera and origin;
// no document without a tab.
TSceneView SceneEditorView(TFormSceneEditor& form);
// The project's node of an id; none without a project.
TProjectNode* SceneProjectNode(std::int32_t id);
// A layer of objects, where objects are placed, pasted and selected.
bool IsObjectLayer(const TSceneLayer* layer);
// A room coordinate held to int's range.
int ClampToInt(std::int64_t v);
