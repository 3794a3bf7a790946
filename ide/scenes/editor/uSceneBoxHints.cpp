#include "scenes/editor/uSceneBoxHints.h"

const std::vector<TSceneBoxHint>& SceneBoxHints() {
    static const std::vector<TSceneBoxHint> hints = {
        {{"edParallaxX", "edParallaxY"},
         "How much the layer moves with the camera, in percent: 100 moves with the room, 50 at half speed (further "
         "away), 0 not at all"},
        {{"edLayerOffX", "edLayerOffY"}, "Where the layer starts, in pixels of the room"},
        {{"edScrollX", "edScrollY"},
         "The layer moves on its own, in pixels per second (clouds, a starfield). Needs Wrap to keep filling the screen"},
        {{"edLayerOpacity"},
         "0 to 255. Only on this canvas, to see through a layer while you work: the game does not use it"},
        {{"edObjX", "edObjY"},
         "In pixels of the room. For a sprite it is its pivot (the centre, unless the .spr says otherwise), exactly "
         "what sprite.x and sprite.y will be in the game"},
        {{"edObjW", "edObjH"}, "In pixels. Only shapes and zones: the VM does not scale sprites, nor the images placed as objects"},
        {{"edObjAngle", "edObjFrame"}, "Angle in degrees, clockwise, and the frame of the sprite sheet it starts on"},
        {{"edWorldW", "edWorldH"}, "Width and height of the room, in pixels"},
        {{"edTileW", "edTileH"},
         "Size of a tile, in pixels. It is the cell the status bar reads out and the size of a zone made with a single "
         "click"},
        {{"edSnapX", "edSnapY"},
         "Grid that objects snap to while you drag them, in pixels. View > Snap to the grid turns it off; so does "
         "holding Alt"},
        {{"edViewW", "edViewH"},
         "The screen of the device, in pixels: the green frame on the canvas. View > Device screen hides it"},
        {{"edBoundsMinX", "edBoundsMinY"}, "Top-left corner of the area the camera may show, in pixels"},
        {{"edBoundsMaxX", "edBoundsMaxY"}, "Bottom-right corner of the area the camera may show, in pixels"},
        {{"edSmooth"},
         "How closely the camera follows, in percent: 100 sticks to the object, lower values trail behind it, and 0 "
         "does not follow it at all"},
        {{"edIters"}, "Solver iterations per physics step: more is stiffer and slower"},
        {{"edStepRate"},
         "Fixed physics steps per second. 0 = one step per frame, which on a fast PC makes onGround() flicker and "
         "loses jumps"},
        {{"edGameFps"},
         "Frames per second for the whole game (Display.fps): Display.update() waits until the next one is due. 0 = "
         "off, the game code decides. With physics, 20 or more: below that a room runs slower than real time. On the "
         "P4, 30 or 60 keep the motion even"},
    };
    return hints;
}

QString SceneBoxHint(const QString& box) {
    for (const TSceneBoxHint& h : SceneBoxHints())
        if (h.Boxes.contains(box)) return h.Hint;
    return {};
}
