/*
 * Applies the object panel's size, angle, frame, shape and switch edits and builds the texts of
 * its collider lines. An edit finds the element by id, limits the new value and returns false when
 * nothing would change. Size, angle and frame then go through merged(), which pushes a merged
 * history entry, while the others write between step.Begin() and step.Done(). In both cases the
 * history call comes before the write.
 */
#include "scenes/editor/uSceneObjectFields.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uSceneObjectEdits.h"

#include <algorithm>
#include <cmath>

namespace {
// Points at the stored flag, which for sosRotates is the opposite of what ObjectSwitchOn reports.
// Flipping the stored flag flips the button too, so the toggle needs no special case. A new switch
// needs a case in both functions.
bool* switchField(TSceneElement& e, TSceneObjectSwitch which) {
    switch (which) {
        case sosFlipX: return &e.flipX;
        case sosFlipY: return &e.flipY;
        case sosRotates: return &e.rotates;
        case sosBullet: return &e.bullet;
        case sosKeep: return &e.keepInRoom;
        case sosFilled: return &e.shapeFilled;
        case sosShowInGame: return &e.showInGame;
    }
    return nullptr;
}

// Call it only once a change is certain and before writing it, since it pushes history and marks
// the document unconditionally.
bool merged(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, const char* key, std::int32_t id) {
    history.PushMerged(room, doc, key, id);
    doc.Modified = true;
    return true;
}
}  // namespace

bool SetObjectSize(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id,
                   int shownW, int shownH, int boxW, int boxH) {
    TSceneElement* e = doc.FindElement(id);
    if (!e) return false;
    // An axis whose box was not touched keeps its stored size unclamped, so editing the width
    // never alters the height.
    const int w = boxW != shownW ? std::clamp(boxW, SceneSizeMin, SceneSizeMax) : e->w;
    const int h = boxH != shownH ? std::clamp(boxH, SceneSizeMin, SceneSizeMax) : e->h;
    if (w == e->w && h == e->h) return false;
    merged(doc, history, room, "objsize", id);
    e->w = w;
    e->h = h;
    return true;
}

bool SetObjectAngle(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id, int box) {
    TSceneElement* e = doc.FindElement(id);
    if (!e) return false;
    // Both 0 and 360 are accepted and kept as different values, so going from one to the other is
    // a change.
    const int angle = std::clamp(box, 0, SceneAngleMax);
    if (angle == e->angle) return false;
    merged(doc, history, room, "objangle", id);
    e->angle = angle;
    return true;
}

bool SetObjectFrame(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t id, int box,
                    int frameCount, int& shown) {
    TSceneElement* e = doc.FindElement(id);
    // Gives the box its own value back when the object is gone.
    shown = box;
    if (!e) return false;
    int frame = std::clamp(box, 0, SceneFrameMax);
    // With 8 frames a box of 12 becomes 7, the last index. A count of 0 or less means it is not
    // known, and then only SceneFrameMax limits the frame.
    if (frameCount > 0 && frame >= frameCount) frame = frameCount - 1;
    shown = frame;
    if (frame == e->frame) return false;
    merged(doc, history, room, "objframe", id);
    e->frame = frame;
    return true;
}

bool SetObjectShapeKind(TSceneEditStep step, std::int32_t id, int index) {
    TSceneElement* e = step.Doc.FindElement(id);
    const int kind = std::clamp(index, 0, 2);
    if (!e || kind == e->shapeKind) return false;
    step.Begin();
    e->shapeKind = kind;
    step.Done();
    return true;
}

bool SetObjectShapeColour(TSceneEditStep step, std::int32_t id, std::int32_t bbggrr) {
    TSceneElement* e = step.Doc.FindElement(id);
    // Drops the top byte before comparing, so 0xFF112233 and 0x112233 are the same colour and make
    // no step.
    bbggrr &= 0xFFFFFF;
    if (!e || e->shapeColor == bbggrr) return false;
    step.Begin();
    e->shapeColor = bbggrr;
    step.Done();
    return true;
}

bool ObjectSwitchOn(const TSceneElement& e, TSceneObjectSwitch which) {
    switch (which) {
        case sosFlipX: return e.flipX;
        case sosFlipY: return e.flipY;
        case sosRotates: return !e.rotates;  // the button reads "Fixed rotation"
        case sosBullet: return e.bullet;
        case sosKeep: return e.keepInRoom;
        case sosFilled: return e.shapeFilled;
        case sosShowInGame: return e.showInGame;
    }
    return false;
}

bool ToggleObjectSwitch(TSceneEditStep step, std::int32_t id, TSceneObjectSwitch which) {
    TSceneElement* e = step.Doc.FindElement(id);
    bool* field = e ? switchField(*e, which) : nullptr;
    if (!field) return false;
    // A toggle always changes its flag, so no unchanged test is needed.
    step.Begin();
    *field = !*field;
    step.Done();
    return true;
}

bool ColliderFromSprite(TSceneEditStep step, const TSceneSelection& selection) {
    // Gathered first, so a selection where no object has its own box makes no step.
    std::vector<TSceneElement*> own;
    for (int i = 0; i < selection.SelectionCount(); ++i)
        if (TSceneElement* e = selection.SelectedElement(step.Doc, i); e && e->useCollider) own.push_back(e);
    if (own.empty()) return false;
    step.Begin();
    // Only the flag is cleared; the numbers of the box stay on the element.
    for (TSceneElement* e : own) e->useCollider = false;
    step.Done();
    return true;
}

TSceneColliderLines ObjectColliderLines(const TSceneDocument* doc, const TSceneElement* e, bool showable,
                                        TSceneAssets& assets) {
    TSceneColliderLines lines;
    if (!e || !showable) {
        lines.Info = "-";
        // Both pointers may be null here, so they are tested before the decor lookup.
        lines.Source = doc && e && IsDecorElement(*doc, *e) ? "Decor is not in the scene: no collider"
                                                            : "Only sprites and images have a collider";
        return lines;
    }
    int kind = 1, x = 0, y = 0, w = 0, h = 0, radius = 0;
    bool defined = false;
    // Asked before the branches, because an object with its own box is also compared with the
    // sprite's collider.
    const bool known = assets.SpriteCollider(e->resourceNodeID, kind, x, y, w, h, radius, defined);
    if (e->useCollider) {
        // A stored side below 1 is shown and compared as 1.
        const int cw = std::max(1, e->colliderW), ch = std::max(1, e->colliderH);
        lines.Info = QString("Own rect  %1, %2  %3 x %4").arg(e->colliderX).arg(e->colliderY).arg(cw).arg(ch);
        // Only a rectangle can equal the object's own box, hence the test for kind 1; kind 2 is a
        // circle.
        if (known && kind == 1 && x == e->colliderX && y == e->colliderY && w == cw && h == ch)
            lines.Info += "  (= sprite)";
        lines.ShowSource = false;
        lines.ShowFromSprite = true;
        return lines;
    }
    if (!known) {
        lines.Info = "?";
        lines.Source = "The resource is missing";
        return lines;
    }
    lines.Info = kind == 2 ? QString("Circle  %1, %2  r %3").arg(x).arg(y).arg(radius)
                           : QString("Rect  %1, %2  %3 x %4").arg(x).arg(y).arg(w).arg(h);
    // An image is named first, whether or not a collider is defined for it.
    if (e->kind == ekImage) lines.Source = "The whole image. Make it a sprite to fit it";
    else if (defined) lines.Source = "From the sprite. Change it in the Sprite editor";
    else lines.Source = "Whole frame: the sprite does not set one";
    return lines;
}
