// The panels inside the Scene Editor: the canvas and its tools, the assets
// palette, the resource combos, the Game page, the scene tree, the
// inspectors and the logic dialogs. Each member here is the panel's own;
// the window's life calls them and works whether they paint or not.
#include "scenes/widgets/uSceneEditor.h"

// ---- canvas and side panels ----


// ---- tree, inspectors and logic dialogs ----
