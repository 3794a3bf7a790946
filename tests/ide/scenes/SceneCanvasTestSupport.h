// Rooms built in code for the canvas tests.
#pragma once

#include "scenes/model/uSceneTypes.h"

#include <memory>

// Appends an element with a fresh id to the layer.
inline TSceneElement* AddTestElement(TSceneDocument& doc, TSceneLayer* layer, std::int32_t kind, double x, double y,
                                     int w, int h) {
    auto e = std::make_unique<TSceneElement>();
    e->id = doc.NewElementId();
    e->kind = kind, e->x = x, e->y = y, e->w = w, e->h = h;
    layer->elements.push_back(std::move(e));
    return layer->elements.back().get();
}
