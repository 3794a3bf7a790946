// What the Scene Editor's canvas shows, as the window-free view the geometry,
// the tools and the painter work on.
#pragma once

#include "scenes/editor/uSceneGeometry.h"

class TFormSceneEditor;

// The current tab's room with the window's toggles, preview camera and origin;
// no document without a tab.
TSceneView SceneEditorView(TFormSceneEditor& form);
