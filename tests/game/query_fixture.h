// Grid maps drawn as text and bare sprites for the query tests.
#pragma once

#include "../media/media_test.h"

#include "game/grid_map.h"
#include "game/sprite.h"

#include <string>
#include <vector>

class QueryTest : public MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        grid_ = use("GridMap");
        use("Sprite");
    }
    static Value I(int v) { return make_int(v); }

    // One character per cell: a digit is its value, '#' is 1, '=' is 2, '.' is 0.
    Value grid(const std::vector<std::string>& rows) {
        Value m = call(grid_, "new", {I(static_cast<int>(rows[0].size())), I(static_cast<int>(rows.size()))});
        GridMapData* g = grid_map_data(m);
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c) {
                const char ch = rows[r][c];
                g->cells[r * g->width + c] = ch == '#' ? 1 : ch == '=' ? 2 : ch >= '0' && ch <= '9' ? ch - '0' : 0;
            }
        return m;
    }
    // The integers of a list; {-1} for nil, {-999} for anything else.
    static std::vector<int> ints(Value v) {
        if (is_nil(v)) return {-1};
        if (!is_list(v)) return {-999};
        std::vector<int> out;
        for (int32_t k = 0; k < as<ObjList>(v)->count; ++k) {
            Value item = as<ObjList>(v)->items[k];
            out.push_back(is_int(item) ? as_int(item) : -999);
        }
        return out;
    }
    // A sprite without frames whose w x h frame has its pivot at the top-left
    // and a rectangle collider over the whole frame.
    Value sprite(float x, float y, int w, int h) {
        Value v = keep(make_obj(new_sprite_object(x, y)));
        SpriteData* s = sprite_of(v);
        s->width = static_cast<uint16_t>(w);
        s->height = static_cast<uint16_t>(h);
        sprite_set_rect_collider(s, 0, 0, w, h);
        return v;
    }
    // A circle of radius r centred on the sprite's position.
    Value ball(float x, float y, int r) {
        Value v = sprite(x, y, 2 * r, 2 * r);
        SpriteData* s = sprite_of(v);
        s->pivotX = s->pivotY = static_cast<int16_t>(r);
        s->colliderType = COLLIDER_CIRCLE;
        s->colliderX = s->colliderY = r;
        s->colliderW = r;
        s->boundRadius = static_cast<float>(r);
        return v;
    }
    static void moved(Value v, float prevX, float prevY) {
        sprite_of(v)->prevX = prevX;
        sprite_of(v)->prevY = prevY;
    }

    ObjModule* grid_ = nullptr;
};
