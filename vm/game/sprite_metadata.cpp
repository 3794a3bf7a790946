// The sprite metadata reader: only members whose value is a JSON integer
// count; a value that does not fit the field it goes into is refused.
#include "game/sprite_metadata.h"

#include <json.h>

#include <cstring>
#include <limits>

namespace {

// The integer members, by name. A member that is not a JSON integer is absent.
struct IntKey {
    // Each row ties a JSON name to the field it fills, so a member without a row in kKeys is
    // skipped without complaint.
    const char* name;
    int32_t SpriteMetadata::*field;
    bool SpriteMetadata::*present;  // null when absence needs no mark
    // Compared in 64 bits before the value is narrowed, so the later cast to int32_t cannot lose
    // bits.
    int32_t min, max;               // the range of the field the value goes into
};

constexpr int32_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kI32Max = std::numeric_limits<int32_t>::max();

// Rows with the full int32_t range still refuse larger JSON integers: 3000000000 for fps is
// reported, not wrapped.
const IntKey kKeys[] = {
    {"frameWidth", &SpriteMetadata::frameWidth, nullptr, 0, 32767},
    {"frameHeight", &SpriteMetadata::frameHeight, nullptr, 0, 32767},
    {"totalFrames", &SpriteMetadata::totalFrames, nullptr, kI32Min, kI32Max},
    {"fps", &SpriteMetadata::fps, nullptr, kI32Min, kI32Max},
    {"suffix", &SpriteMetadata::suffix, nullptr, kI32Min, kI32Max},
    {"backgroundcolor", &SpriteMetadata::backgroundcolor, nullptr, kI32Min, kI32Max},
    {"pivotX", &SpriteMetadata::pivotX, &SpriteMetadata::hasPivotX, -32768, 32767},
    {"pivotY", &SpriteMetadata::pivotY, &SpriteMetadata::hasPivotY, -32768, 32767},
    {"loop", &SpriteMetadata::loop, &SpriteMetadata::hasLoop, kI32Min, kI32Max},
    {"yoyo", &SpriteMetadata::yoyo, &SpriteMetadata::hasYoyo, kI32Min, kI32Max},
    {"colliderType", &SpriteMetadata::colliderType, &SpriteMetadata::hasColliderType, kI32Min, kI32Max},
    {"colliderX", &SpriteMetadata::colliderX, nullptr, kI32Min, kI32Max},
    {"colliderY", &SpriteMetadata::colliderY, nullptr, kI32Min, kI32Max},
    {"colliderW", &SpriteMetadata::colliderW, nullptr, kI32Min, kI32Max},
    {"colliderH", &SpriteMetadata::colliderH, nullptr, kI32Min, kI32Max},
    {"colliderR", &SpriteMetadata::colliderR, nullptr, kI32Min, kI32Max},
    {"sheet", &SpriteMetadata::sheet, nullptr, kI32Min, kI32Max},
};

}  // namespace

// The result is reset first, so absent members read as defaults, such as loop 1. On Unusable,
// members stored before the bad one stay in out; problem is left alone on Ok.
MetadataStatus parse_sprite_metadata(const char* text, size_t length, SpriteMetadata* out, std::string* problem) {
    *out = SpriteMetadata();
    json_settings settings{};
    json_value* tree = json_parse_ex(&settings, text, length, nullptr);
    if (!tree) {
        *problem = "not valid JSON";
        return MetadataStatus::NotJson;
    }
    bool ok = true;
    if (tree->type != json_object) {
        *problem = "its top level is not an object";
        ok = false;
    }
    // Testing ok here ends the outer loop after the inner break. When a name occurs twice, the
    // later value wins.
    for (unsigned int i = 0; ok && i < tree->u.object.length; ++i) {
        const json_object_entry& e = tree->u.object.values[i];
        // A real such as 24.0 or a string "24" is skipped like an absent member, not refused.
        if (e.value->type != json_integer) continue;
        for (const IntKey& key : kKeys) {
            // The lengths must agree first, so memcmp stays inside both names and a mere prefix
            // cannot match.
            if (e.name_length != std::strlen(key.name) || std::memcmp(e.name, key.name, e.name_length) != 0) continue;
            const int64_t v = e.value->u.integer;
            if (v < key.min || v > key.max) {
                *problem = std::string(key.name) + " " + std::to_string(v) + " is out of range " +
                           std::to_string(key.min) + ".." + std::to_string(key.max);
                ok = false;
                break;
            }
            out->*key.field = static_cast<int32_t>(v);
            if (key.present) out->*key.present = true;
        }
    }
    // Success and failure both come through here, because every exit after a good parse only
    // clears ok.
    json_value_free(tree);
    return ok ? MetadataStatus::Ok : MetadataStatus::Unusable;
}

