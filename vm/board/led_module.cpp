// LED: addressable RGB strips. A strip paints into its own buffer; show copies
// the buffer into the simulator block's pixel pool, where the IDE draws it.
// Up to 8 strips share the 6144-byte pool.
#include "board/board_modules.h"

#include "board/sim_bridge.h"
#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// At 3 bytes per LED the longest strip takes 3072 bytes, half of the pool.
constexpr int kMaxLeds = 1024;

// The native record behind a strip object. It is reached through the object's data pointer and
// freed by led_strip_free, not by close.
struct LedStrip {
    uint8_t pin;
    uint16_t count;
    uint8_t brightness;
    uint8_t order;
    uint8_t* pixels;   // count * 3 bytes, red, green, blue; null once closed
    int32_t slot;      // strip record in the block; -1 once released
};

// Also the old size handed to ReallocAlloc when the pixels are freed, so count must not change
// after led_new.
std::size_t pixel_bytes(const LedStrip* strip) { return static_cast<std::size_t>(strip->count) * 3; }

// Null for anything but a strip object. A closed strip still gives its record, only without
// pixels; methods that paint use open_strip instead.
LedStrip* strip_of(Value receiver) {
    if (!is_obj_kind(ObjType::Abstract, receiver)) return nullptr;
    ObjAbstract* object = as<ObjAbstract>(receiver);
    if (object->subkind != AbstractKind::LedStrip) return nullptr;
    return static_cast<LedStrip*>(object->data);
}

bool record_active(const uint8_t* view, int slot) { return sim::get8(view, sim::strip_at(slot) + sim::kStripActive) != 0; }

// Copies the strip's pixels to its place in the pool. The record's offset and
// count are in the block, which the simulator can write: a place that runs past
// the pool is cut at its end.
void copy_to_pool(uint8_t* view, const LedStrip* strip) {
    const std::size_t at = sim::strip_at(strip->slot);
    std::size_t bytes = sim::get16(view, at + sim::kStripCount);
    // The smaller of the two counts, so the copy never reads past the strip's own buffer when the
    // record names more LEDs.
    if (bytes > strip->count) bytes = strip->count;
    bytes *= 3;
    const std::size_t offset = sim::get16(view, at + sim::kStripOffset);
    // Tested before the subtraction below, which is unsigned and would wrap for an offset beyond
    // the pool.
    if (offset >= sim::kPoolSize) return;
    if (bytes > sim::kPoolSize - offset) bytes = sim::kPoolSize - offset;
    std::memcpy(view + sim::kPoolBase + offset, strip->pixels, bytes);
}

// Runs when the strip object is freed. A strip never closed still owns its record and gives it
// back here; after close the slot is -1 and the block is left alone. The pixels go before the
// record, whose count gives their size.
void led_strip_free(ObjAbstract* object) {
    auto* strip = static_cast<LedStrip*>(object->data);
    if (!strip) return;
    uint8_t* view = sim_view();
    if (strip->slot >= 0 && view) sim::put8(view, sim::strip_at(strip->slot) + sim::kStripActive, 0);
    if (strip->pixels) ReallocAlloc(strip->pixels, pixel_bytes(strip), 0);
    ReallocAlloc(strip, sizeof(LedStrip), 0);
    object->data = nullptr;
}

char* led_strip_to_text(ObjAbstract* object) {
    // The buffer passes to the caller. The longest text, "<ledstrip pin:255 leds:1024>", has 28
    // characters.
    char* text = static_cast<char*>(std::malloc(48));
    if (!text) return nullptr;
    const auto* strip = static_cast<const LedStrip*>(object->data);
    // After close() the record remains, so pin and count are still shown; the other text is for an
    // object without a record.
    if (strip) std::snprintf(text, 48, "<ledstrip pin:%d leds:%d>", strip->pin, strip->count);
    else std::snprintf(text, 48, "<ledstrip closed>");
    return text;
}

Value closed() { return vm_runtime_error(ERR_INVALID_OPERATION, "Strip closed."); }
Value out_of_range() { return vm_runtime_error(ERR_INDEX_OUT_OF_RANGE, "LED index out of range."); }
Value count_error(const char* text) { return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "%s", text); }

// Clamps to 0..255: 300 gives 255 and -5 gives 0. Anything but an integer, floats included, gives
// 0.
uint8_t component(Value v) {
    const int32_t c = is_int(v) ? as_int(v) : 0;
    return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

// The index is written only on success. Negative numbers, floats and the count itself are refused,
// so set_led can do without a check.
bool index_of(Value v, const LedStrip* strip, int* index) {
    if (!is_int(v) || as_int(v) < 0 || as_int(v) >= strip->count) return false;
    *index = as_int(v);
    return true;
}

void set_led(LedStrip* strip, int i, uint8_t r, uint8_t g, uint8_t b) {
    strip->pixels[3 * i] = r;
    strip->pixels[3 * i + 1] = g;
    strip->pixels[3 * i + 2] = b;
}

// Integer HSV, as on the board: saturation and value are not clamped, each
// component keeps its low 8 bits.
void hsv_to_rgb(int32_t hue, int32_t saturation, int32_t value, uint8_t rgb[3]) {
    // The remainder keeps the sign of the hue, so a negative one is lifted by a full turn: -30
    // becomes 330.
    int64_t h = hue % 360;
    if (h < 0) h += 360;
    // In 64 bits, as the arguments may be any 32-bit integers and their products would overflow
    // 32.
    const int64_t s = saturation, v = value;
    int64_t r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        // The region is the sixth of the circle, 0 to 5, and f the place within it, scaled to
        // 0..250. Hue 90 at full saturation and value gives region 1, f 127, p 0 and q 128, hence
        // the colour 128, 255, 0.
        const int64_t region = h / 60, f = (h % 60) * 255 / 60;
        const int64_t p = v * (255 - s) >> 8;
        const int64_t q = v * (255 - (s * f >> 8)) >> 8;
        const int64_t t = v * (255 - (s * (255 - f) >> 8)) >> 8;
        switch (region) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    rgb[0] = static_cast<uint8_t>(r);
    rgb[1] = static_cast<uint8_t>(g);
    rgb[2] = static_cast<uint8_t>(b);
}

// Takes three values in a row, so callers pass the slot of the hue.
void hsv_of(const Value* args, uint8_t rgb[3]) {
    hsv_to_rgb(is_int(args[0]) ? as_int(args[0]) : 0, is_int(args[1]) ? as_int(args[1]) : 0,
               is_int(args[2]) ? as_int(args[2]) : 0, rgb);
}

Value allocation_failed(int32_t pin, int32_t count) {
    return vm_runtime_error(ERR_INVALID_OPERATION,
                            "Could not allocate LED strip (pin:%d, count:%d). No free slots or pixel pool full.", pin,
                            count);
}

Value led_new(int argc, Value* slots) {
    if (argc != 2) return count_error("LED.new() expects 2 arguments: pin, count.");
    const int32_t pin = is_int(slots[1]) ? as_int(slots[1]) : 0;
    const int32_t count = is_int(slots[2]) ? as_int(slots[2]) : 0;
    if (count < 1 || count > kMaxLeds)
        return vm_runtime_error(ERR_INVALID_VALUE, "LED count must be between 1 and 1024. Got %d.", count);
    uint8_t* view = sim_view();
    if (!view) return allocation_failed(pin, count);
    int slot = -1;
    std::size_t offset = 0;
    // One pass finds the lowest free record and the end of the highest active strip. With strips
    // of 10 and 20 LEDs at offsets 0 and 30, closing the first lets a new one take record 0, but
    // its pixels start at 90.
    for (int s = 0; s < sim::kStrips; ++s) {
        if (!record_active(view, s)) {
            if (slot < 0) slot = s;
            continue;
        }
        // Space a closed strip left is reused only above every remaining strip.
        const std::size_t at = sim::strip_at(s);
        const std::size_t end = sim::get16(view, at + sim::kStripOffset) + 3u * sim::get16(view, at + sim::kStripCount);
        if (end > offset) offset = end;
    }
    const std::size_t bytes = 3u * static_cast<std::size_t>(count);
    // Checked before the first write, so a refused strip leaves the block unchanged.
    if (slot < 0 || offset + bytes > sim::kPoolSize) return allocation_failed(pin, count);

    const std::size_t at = sim::strip_at(slot);
    sim::put8(view, at + sim::kStripPin, static_cast<uint8_t>(pin));
    sim::put16(view, at + sim::kStripCount, static_cast<uint16_t>(count));
    sim::put8(view, at + sim::kStripBrightness, 255);
    sim::put8(view, at + sim::kStripChanged, 0);
    sim::put8(view, at + sim::kStripMatrixWidth, 0);
    sim::put8(view, at + sim::kStripMatrixHeight, 0);
    sim::put16(view, at + sim::kStripOffset, static_cast<uint16_t>(offset));
    std::memset(view + sim::kPoolBase + offset, 0, bytes);
    // Set after the other fields and the cleared pixels, so the record is filled in when it is
    // marked as taken.
    sim::put8(view, at + sim::kStripActive, 1);

    ObjAbstract* object = new_abstract(AbstractKind::LedStrip);
    object->free_fn = led_strip_free;
    object->to_text_fn = led_strip_to_text;
    // Keeps the object reachable should the allocations below start a collection.
    push(make_obj(object));
    auto* strip = static_cast<LedStrip*>(ReallocAlloc(nullptr, 0, sizeof(LedStrip)));
    *strip = LedStrip{static_cast<uint8_t>(pin), static_cast<uint16_t>(count), 255, 0, nullptr, slot};
    // Attached while pixels is still null, a state led_strip_free handles, so the record is not
    // lost if the pixel allocation comes to free objects.
    object->data = strip;
    // The allocator ends the process rather than fail, so the pixel buffer is always had.
    strip->pixels = static_cast<uint8_t*>(ReallocAlloc(nullptr, 0, bytes));
    std::memset(strip->pixels, 0, bytes);
    pop();
    return make_obj(object);
}

// The strip with its pixel buffer, or null after raising "Strip closed.".
LedStrip* open_strip(Value receiver, Value* error) {
    LedStrip* strip = strip_of(receiver);
    // Another kind of receiver and a closed strip are treated alike. The error is set only when
    // null is returned, so callers pass it on only then.
    if (!strip || !strip->pixels) {
        *error = closed();
        return nullptr;
    }
    return strip;
}

// Changes only the strip's own buffer; the simulator sees it after show. The strip itself arrives
// in slots[0], the arguments from slots[1] on.
Value strip_set_pixel(int argc, Value* slots) {
    if (argc != 4) return count_error("setPixel() expects 4 args.");
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    int i;
    if (!index_of(slots[1], strip, &i)) return out_of_range();
    set_led(strip, i, component(slots[2]), component(slots[3]), component(slots[4]));
    return TRUE_VAL;
}

Value strip_set_hsv(int argc, Value* slots) {
    if (argc != 4) return count_error("setHSV() expects 4 args.");
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    int i;
    if (!index_of(slots[1], strip, &i)) return out_of_range();
    uint8_t rgb[3];
    hsv_of(slots + 2, rgb);
    set_led(strip, i, rgb[0], rgb[1], rgb[2]);
    return TRUE_VAL;
}

Value strip_get_pixel(int argc, Value* slots) {
    if (argc != 1) return count_error("getPixel() expects 1 arg.");
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    int i;
    if (!index_of(slots[1], strip, &i)) return out_of_range();
    ObjList* list = new_list();
    // The list is held on the stack while it grows, since appending may allocate.
    push(make_obj(list));
    for (int k = 0; k < 3; ++k) list_append(list, make_int(strip->pixels[3 * i + k]));
    pop();
    return make_obj(list);
}

void fill_strip(LedStrip* strip, uint8_t r, uint8_t g, uint8_t b) {
    for (int i = 0; i < strip->count; ++i) set_led(strip, i, r, g, b);
}

Value strip_fill(int argc, Value* slots) {
    if (argc != 3) return count_error("fill() expects 3 args.");
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    fill_strip(strip, component(slots[1]), component(slots[2]), component(slots[3]));
    return TRUE_VAL;
}

Value strip_fill_hsv(int argc, Value* slots) {
    if (argc != 3) return count_error("fillHSV() expects 3 args.");
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    uint8_t rgb[3];
    hsv_of(slots + 1, rgb);
    fill_strip(strip, rgb[0], rgb[1], rgb[2]);
    return TRUE_VAL;
}

Value strip_set_brightness(int argc, Value* slots) {
    if (argc != 1) return count_error("setBrightness() expects 1 arg.");
    LedStrip* strip = strip_of(slots[0]);
    if (!strip) return closed();
    // Anything but an integer means full brightness here, not the 0 that component would give. The
    // value waits in the record until the next show, and the pixels are not scaled by it.
    strip->brightness = is_int(slots[1]) ? component(slots[1]) : 255;
    return TRUE_VAL;
}

Value strip_clear(int, Value* slots) {
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    std::memset(strip->pixels, 0, pixel_bytes(strip));
    return TRUE_VAL;
}

Value strip_show(int, Value* slots) {
    Value error;
    LedStrip* strip = open_strip(slots[0], &error);
    if (!strip) return error;
    uint8_t* view = sim_view();
    // Without a block, or when the record is no longer active there, show does nothing and still
    // returns true.
    if (!view || strip->slot < 0 || !record_active(view, strip->slot)) return TRUE_VAL;
    copy_to_pool(view, strip);
    const std::size_t at = sim::strip_at(strip->slot);
    sim::put8(view, at + sim::kStripBrightness, strip->brightness);
    // After the pixels: the simulator reads them once it sees the flag.
    sim::publish8(view, at + sim::kStripChanged, 1);
    return TRUE_VAL;
}

// Never raises: the count outlives close, and a receiver that is no strip gives 0.
Value strip_length(int, Value* slots) {
    const LedStrip* strip = strip_of(slots[0]);
    return make_int(strip ? strip->count : 0);
}

Value strip_set_order(int argc, Value* slots) {
    if (argc != 1) return count_error("setOrder() expects 1 arg.");
    LedStrip* strip = strip_of(slots[0]);
    if (!strip) return closed();
    if (!is_int(slots[1]) || as_int(slots[1]) < 0 || as_int(slots[1]) > 5)
        return vm_runtime_error(ERR_INVALID_VALUE, "Invalid color order constant.");
    strip->order = static_cast<uint8_t>(as_int(slots[1]));
    return TRUE_VAL;
}

// Blanks the strip in the block, gives its record back and frees the pixels;
// the record stays, so length, setBrightness and setOrder still answer.
Value strip_close(int, Value* slots) {
    LedStrip* strip = strip_of(slots[0]);
    if (!strip) return TRUE_VAL;
    // A second close finds the slot at -1 and the pixels null, and does nothing.
    if (strip->slot >= 0) {
        if (strip->pixels) std::memset(strip->pixels, 0, pixel_bytes(strip));
        uint8_t* view = sim_view();
        if (view) {
            const std::size_t at = sim::strip_at(strip->slot);
            // The black pixels go out while the record is still active and the buffer still
            // exists; both end below, so this has to come first.
            if (record_active(view, strip->slot) && strip->pixels) {
                copy_to_pool(view, strip);
                sim::put8(view, at + sim::kStripBrightness, 255);
                sim::publish8(view, at + sim::kStripChanged, 1);
            }
            sim::put8(view, at + sim::kStripActive, 0);
        }
        // Once inactive, the record may be taken by a new strip. The -1 keeps led_strip_free from
        // switching that one off later.
        strip->slot = -1;
    }
    if (strip->pixels) {
        ReallocAlloc(strip->pixels, pixel_bytes(strip), 0);
        strip->pixels = nullptr;
    }
    return TRUE_VAL;
}

}  // namespace

ObjModule* register_led_module() {
    SimBridge::open();
    ObjString* name = copy_string("LED");
    // Held on the VM stack, like the module below, until drop(2), so that a collection while
    // members are defined finds both.
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    // Strips share this table's slots: complete before the first strip.
    Table* members = abstract_member_table(AbstractKind::LedStrip);
    // Emptied first, so that registering the module again starts without the old entries.
    free_table(members);
    define_native(members, "setPixel", strip_set_pixel);
    define_native(members, "setHSV", strip_set_hsv);
    define_native(members, "getPixel", strip_get_pixel);
    define_native(members, "fill", strip_fill);
    define_native(members, "fillHSV", strip_fill_hsv);
    define_native(members, "setBrightness", strip_set_brightness);
    define_native(members, "clear", strip_clear);
    define_native(members, "show", strip_show);
    define_native(members, "length", strip_length);
    define_native(members, "setOrder", strip_set_order);
    define_native(members, "close", strip_close);
    define_native(&module->members, "new", led_new);
    // The place in this array is the constant's value, from GRB as 0 to BGR as 5, the range
    // setOrder accepts. A further order needs the loop bound and that check changed together.
    static const char* const kOrders[] = {"GRB", "RGB", "BRG", "RBG", "GBR", "BGR"};
    for (int i = 0; i < 6; ++i) define_native_constant(&module->members, kOrders[i], make_int(i));
    drop(2);
    return module;
}
