// Sprite pictures: Sprite.load with its metadata file and its sheet or frame
// pictures, Sprite_Add_Image and the addImage method.
#include "game/sprite.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/vm.h"
#include "media/bitmap.h"
#include "media/bmp_reader.h"
#include "natives/storage_units.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

// A longer path from the script is cut to this length, while a metadata path that exceeds it is
// refused.
constexpr size_t kPathMax = 255;

}  // namespace

bool Sprite_Add_Image(SpriteData* s, ObjBitmap* bitmap) {
    if (!s || !bitmap) {
        std::fprintf(stderr, "\n[ ERROR ] Invalid parameter for Sprite_Add_Image.");
        return false;
    }
    // The frame count is 8 bits: a 256th picture would read as no frames at all.
    if (s->imageCount >= kSpriteMaxFrames) return false;
    // Capacity grows 4, 6, 9, 13 and so on. The start at 4 matters, as 1 * 3 / 2 would stay at 1.
    if (s->imageCount == s->imageCapacity) {
        const uint16_t capacity = s->imageCapacity == 0 ? 4 : static_cast<uint16_t>(s->imageCapacity * 3 / 2);
        s->images = grow_array(s->images, s->imageCapacity, capacity);
        s->imageCapacity = capacity;
    }
    s->images[s->imageCount++] = bitmap;
    s->frames = static_cast<uint8_t>(s->imageCount);
    // The newest picture sets the size of the whole sprite and moves the pivot to its middle. A
    // caller that wants to keep another pivot has to put it back afterwards.
    s->width = bitmap->width;
    s->height = bitmap->height;
    s->pivotX = static_cast<int16_t>(s->width >> 1);
    s->pivotY = static_cast<int16_t>(s->height >> 1);
    return true;
}

namespace {

std::string frames_limit_text() { return "a sprite holds at most " + std::to_string(kSpriteMaxFrames) + " frames"; }

// Loads one picture and appends it; the raised error when it fails.
Value add_picture(SpriteData* s, Value sprite, const std::string& name, uint32_t key) {
    // Preset, so that a failure which reports no status of its own is raised as a file that cannot
    // be loaded.
    int status = BMP_FAILED;
    ObjBitmap* bitmap = load_bitmap(name.c_str(), key, &status);
    if (!bitmap) {
        if (status == BMP_NO_MEMORY)
            return vm_runtime_error(ERR_OUT_OF_MEMORY, "Not enough memory to load image file: %s", name.c_str());
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot load image file: %s", name.c_str());
    }
    // Holds the bitmap until the sprite refers to it, since growing the image array may allocate.
    push(make_obj(bitmap));
    s = sprite_of(sprite);
    // The result can be ignored: sprite_load_native starts with an empty sprite and refuses more
    // than kSpriteMaxFrames separate pictures before it loads the first.
    Sprite_Add_Image(s, bitmap);
    pop();
    return NIL_VAL;
}

// An empty file is a success with empty text, which is then left to the metadata parser to judge.
bool read_whole(const std::string& host, std::string* text) {
    std::ifstream in(host, std::ios::binary);
    if (!in) return false;
    text->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

}  // namespace

Value sprite_load_native(int argc, Value* slots) {
    if (argc != 1 || !is_string(slots[1]))
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "'Sprite.load()' expects 1 string argument (path to .spr file).");
    std::string base(as_cstring(slots[1]), std::min<size_t>(as_string(slots[1])->length, kPathMax));
    // The path only supplies a base name: "img/hero.spr" becomes "img/hero", the metadata comes
    // from "img/hero.json", and the named file itself is not opened.
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos) base.resize(dot);
    const std::string meta_path = base + ".json";
    std::string host, text;
    if (meta_path.size() > kPathMax || unit_host_path(meta_path.c_str(), &host) != UnitPathStatus::Ok ||
        !read_whole(host, &text))
        return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot load or parse metadata file: %s", meta_path.c_str());
    SpriteMetadata m;
    std::string problem;
    const MetadataStatus status = parse_sprite_metadata(text.data(), text.size(), &m, &problem);
    if (status != MetadataStatus::Ok) {
        if (status == MetadataStatus::NotJson)
            return vm_runtime_error(ERR_FILE_NOT_FOUND, "Cannot load or parse metadata file: %s", meta_path.c_str());
        return vm_runtime_error(ERR_INVALID_FORMAT, "Sprite metadata file %s is not usable: %s.", meta_path.c_str(),
                                problem.c_str());
    }
    // Stops before an object is created or a picture is read. A sheet is held to the same limit
    // further down, together with its picture's size.
    if (m.totalFrames > kSpriteMaxFrames && !m.sheet)
        return vm_runtime_error(ERR_INVALID_VALUE, "Sprite '%s' has %d frames: %s.", base.c_str(), m.totalFrames,
                                frames_limit_text().c_str());

    ObjAbstract* object = new_sprite_object(0, 0);
    const Value sprite = make_obj(object);
    // Keeps the sprite alive through the loads below. From here on every way out has to pop
    // exactly once, the error returns included.
    push(sprite);
    auto* s = static_cast<SpriteData*>(object->data);
    // These values from the metadata stand when there are no frames to load; otherwise
    // Sprite_Add_Image overwrites size and pivot.
    s->width = static_cast<uint16_t>(m.frameWidth);
    s->height = static_cast<uint16_t>(m.frameHeight);
    s->pivotX = static_cast<int16_t>(m.frameWidth / 2);
    s->pivotY = static_cast<int16_t>(m.frameHeight / 2);
    // Milliseconds per frame with the fraction dropped: 25 fps gives 40 and 60 fps gives 16. A
    // rate below 1 gives 0.
    s->frameRate = m.fps >= 1 ? static_cast<int16_t>(1000 / m.fps) : 0;
    sprite_set_rect_collider(s, 0, 0, m.frameWidth, m.frameHeight);
    const uint32_t key = static_cast<uint32_t>(m.backgroundcolor);

    if (m.sheet && m.totalFrames > 0) {
        const std::string name = base + ".bmp";
        Value failed = add_picture(s, sprite, name, key);
        if (!is_nil(failed)) {
            pop();
            return failed;
        }
        s = sprite_of(sprite);
        const ObjBitmap* sheet = s->images[0];
        // Frames lie one below the other in a sheet exactly one frame wide: 8 frames of height 32
        // need at least 256 rows, and extra rows are accepted. The product is formed in 64 bits so
        // that large metadata values cannot overflow it.
        const int64_t needed = static_cast<int64_t>(m.totalFrames) * m.frameHeight;
        if (m.totalFrames > kSpriteMaxFrames || m.frameWidth < 1 || m.frameHeight < 1 || sheet->width != m.frameWidth ||
            sheet->height < needed) {
            pop();
            return vm_runtime_error(ERR_INVALID_VALUE, "Sprite sheet '%s' does not match its metadata.", name.c_str());
        }
        // Sprite_Add_Image has treated the whole sheet as a single frame, so size, frame count and
        // pivot are set back to those of one frame.
        s->sheetFrameHeight = static_cast<int16_t>(m.frameHeight);
        s->height = static_cast<uint16_t>(m.frameHeight);
        s->sheetFrames = static_cast<uint8_t>(m.totalFrames);
        s->frames = static_cast<uint8_t>(m.totalFrames);
        s->width = static_cast<uint16_t>(m.frameWidth);
        s->pivotX = static_cast<int16_t>(m.frameWidth / 2);
        s->pivotY = static_cast<int16_t>(m.frameHeight / 2);
    } else if (!m.sheet) {
        const int digits = m.suffix < 0 ? 0 : m.suffix;
        // Refused before the padding is built, as a huge suffix would otherwise ask for a string
        // of that many zeros.
        if (m.totalFrames > 0 && static_cast<size_t>(digits) > kPathMax) {
            pop();
            return vm_runtime_error(ERR_INVALID_VALUE, "Sprite metadata file %s: suffix %d makes the picture names too long.",
                                    meta_path.c_str(), m.suffix);
        }
        for (int32_t n = 0; n < m.totalFrames; ++n) {
            std::string number = std::to_string(n);
            // The suffix is a minimum number of digits: with 3, frame 7 reads "_007.bmp"; with 1,
            // frame 12 keeps both digits.
            if (number.size() < static_cast<size_t>(digits)) number.insert(0, static_cast<size_t>(digits) - number.size(), '0');
            Value failed = add_picture(s, sprite, base + "_" + number + ".bmp", key);
            if (!is_nil(failed)) {
                pop();
                return failed;
            }
            s = sprite_of(sprite);
        }
    }

    // Has to follow the loading, because each added picture centres the pivot again.
    if (m.hasPivotX) s->pivotX = static_cast<int16_t>(m.pivotX);
    if (m.hasPivotY) s->pivotY = static_cast<int16_t>(m.pivotY);
    if (m.hasLoop) s->loop = m.loop != 0;
    if (m.hasYoyo) s->yoyo = m.yoyo != 0;
    if (m.hasColliderType) {
        if (m.colliderType == COLLIDER_CIRCLE) {
            // A missing or zero radius becomes half the shorter frame side, so a 32 x 20 frame
            // gives 10.
            const int32_t r = m.colliderR >= 1 ? m.colliderR : std::min(m.frameWidth, m.frameHeight) / 2;
            s->colliderType = COLLIDER_CIRCLE;
            s->colliderX = m.colliderX;
            s->colliderY = m.colliderY;
            s->colliderW = s->colliderH = r;
            // The bounding-circle test in pair_hit reads this field, so it must be set along with
            // the radius.
            s->boundRadius = static_cast<float>(r);
        } else {
            sprite_set_rect_collider(s, m.colliderX, m.colliderY, m.colliderW >= 1 ? m.colliderW : m.frameWidth,
                                     m.colliderH >= 1 ? m.colliderH : m.frameHeight);
        }
    }
    pop();
    return sprite;
}

Value sprite_add_image_native(int argc, Value* slots) {
    if (argc != 1) return make_error(ERR_INVALID_ARG_NUMBER);
    auto* s = static_cast<SpriteData*>(as<ObjAbstract>(slots[0])->data);
    // Adding a picture would set the frame count to the number of images and the size to that of
    // the new picture, which no longer fits frames cut from one sheet.
    if (s->sheetFrames) return vm_runtime_error(ERR_INVALID_VALUE, "addImage() is not available on a sprite loaded as a sheet.");
    if (!is_obj_kind(ObjType::Bitmap, slots[1])) return make_error(ERR_TYPE_MISMATCH);
    if (s->imageCount >= kSpriteMaxFrames)
        return vm_runtime_error(ERR_INVALID_VALUE, "addImage(): %s.", frames_limit_text().c_str());
    // Both flags must be taken before Sprite_Add_Image, which overwrites the size and pivot they
    // compare with.
    const bool default_collider = s->colliderType == COLLIDER_RECTANGLE && s->colliderX == 0 && s->colliderY == 0 &&
                                  s->colliderW == s->width && s->colliderH == s->height;
    const bool centred = s->pivotX == (s->width >> 1) && s->pivotY == (s->height >> 1);
    const int16_t px = s->pivotX, py = s->pivotY;
    Sprite_Add_Image(s, as<ObjBitmap>(slots[1]));
    if (!centred) {
        s->pivotX = px;
        s->pivotY = py;
    }
    s->transformVersion++;
    // A collider that covered the old frame follows the new size; one that had been set
    // differently stays as it is.
    if (default_collider) sprite_set_rect_collider(s, 0, 0, s->width, s->height);
    return TRUE_VAL;
}
