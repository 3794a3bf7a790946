// The sprite metadata file (base + ".json" beside a sprite's pictures): one
// JSON object whose integer members describe the frames. Needs json-parser
// alone, so the fuzz target builds it without the VM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a sprite metadata file gives; a member absent or not a JSON integer
// keeps its "absent" state.
struct SpriteMetadata {
    int32_t frameWidth = 0, frameHeight = 0, totalFrames = 0, fps = 0, suffix = 0;
    int32_t backgroundcolor = 0;
    int32_t pivotX = 0, pivotY = 0;
    bool hasPivotX = false, hasPivotY = false;
    int32_t loop = 1, yoyo = 0;
    bool hasLoop = false, hasYoyo = false;
    int32_t colliderType = 0;
    bool hasColliderType = false;
    int32_t colliderX = 0, colliderY = 0, colliderW = 0, colliderH = 0, colliderR = 0;
    int32_t sheet = 0;
};

enum class MetadataStatus {
    Ok,
    NotJson,    // json-parser refused the text
    Unusable,   // not an object, or a value that does not fit its field
};

// Reads the metadata text; problem says why it is unusable.
MetadataStatus parse_sprite_metadata(const char* text, size_t length, SpriteMetadata* out, std::string* problem);

