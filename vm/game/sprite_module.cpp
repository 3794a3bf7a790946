// The Sprite module: the sprite record, Sprite.new, and every member of the
// shared member table. Most misuse is answered with a bare error value; the
// tables of the module say which members raise.
#include "game/sprite.h"
#include "game/sprite_collision.h"

#include "core/error.h"
#include "core/memory.h"
#include "core/native.h"
#include "core/vm.h"
#include "media/bitmap.h"
#include "media/display.h"
#include "media/draw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Angular velocity and torque arrive in degrees and are stored in radians; these factors convert
// at the accessors.
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.295776f;
constexpr float kMaxAngularVel = 12.566371f;

// The error comes back as an ordinary return value, so the script goes on running, unlike with
// vm_runtime_error.
Value bare(int code) { return make_error(code); }

// The console's error line; nothing is raised.
void print_error(const char* text) {
    std::fprintf(stderr, "\n[ ERROR ] %s", text);
    std::fflush(stderr);
}

// Slot 0 holds the receiver and the arguments start at slots[1]. The kind is not checked here:
// callers depend on being members of the Sprite table.
SpriteData* self(Value* slots) { return static_cast<SpriteData*>(as<ObjAbstract>(slots[0])->data); }

// Releases the arrays and records the sprite owns, but not the bitmaps, which are collected
// objects that other sprites may share. The sizes given must match those allocated, so images goes
// by imageCapacity, not imageCount.
void free_sprite(ObjAbstract* object) {
    auto* s = static_cast<SpriteData*>(object->data);
    if (!s) return;
    if (s->images) free_array(s->images, s->imageCapacity);
    if (s->body) ReallocAlloc(s->body, sizeof(SpriteBody), 0);
    ReallocAlloc(s, sizeof(SpriteData), 0);
    object->data = nullptr;
}

// Seven bytes are the six letters and the terminator; a failed malloc gives null.
char* sprite_text(ObjAbstract*) {
    char* text = static_cast<char*>(std::malloc(7));
    if (text) std::memcpy(text, "sprite", 7);
    return text;
}

float number_of(Value v) { return static_cast<float>(as_number(v)); }

// ---- accessors --------------------------------------------------------------

// A float field read as a float and written from a number.
Value float_field(int argc, Value* slots, float* field, bool* written = nullptr) {
    if (argc == 0) return make_float(*field);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1])) return bare(ERR_TYPE_MISMATCH);
    *field = number_of(slots[1]);
    if (written) *written = true;
    return TRUE_VAL;
}

Value sp_angle(int argc, Value* slots) {
    SpriteData* s = self(slots);
    bool written = false;
    Value r = float_field(argc, slots, &s->angle, &written);
    // Reads and misuse leave here unchanged. Only a stored angle goes on to raise the version, and
    // it answers nil where most setters answer true.
    if (!written) return r;
    // Angle, pivot and collider changes count as a new transform version; writing x, y or pos does
    // not.
    s->transformVersion++;
    return NIL_VAL;
}

Value sp_x(int argc, Value* slots) {
    Value r = float_field(argc, slots, &self(slots)->x);
    // Misuse of x also prints a console line, while y returns the same error value silently.
    if (is_error(r)) print_error("In 'x',");
    return r;
}
Value sp_y(int argc, Value* slots) { return float_field(argc, slots, &self(slots)->y); }

// Reads a list of exactly n numbers; the misuse value otherwise (nil when fine).
Value number_list(Value v, int n, float* out, int wrong_length = ERR_INVALID_VALUE, int not_number = ERR_TYPE_MISMATCH) {
    if (!is_list(v)) return bare(ERR_TYPE_MISMATCH);
    ObjList* list = as<ObjList>(v);
    for (int32_t i = 0; i < list->count; ++i)
        if (!is_number(list->items[i])) return bare(not_number);
    if (list->count != n) return bare(wrong_length);
    for (int i = 0; i < n; ++i) out[i] = number_of(list->items[i]);
    return NIL_VAL;
}

Value sp_pos(int argc, Value* slots) {
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    // Both coordinates are read into p before either is stored, so a bad list never moves the
    // sprite halfway. prevX and prevY keep their values.
    float p[2];
    Value misuse = number_list(slots[1], 2, p);
    if (!is_nil(misuse)) return misuse;
    self(slots)->x = p[0];
    self(slots)->y = p[1];
    return TRUE_VAL;
}

// A non-number raises an error here, unlike in float_field; a wrong argument count still gives a
// bare error value.
Value prev_field(int argc, Value* slots, float* field, const char* name) {
    if (argc == 0) return make_float(*field);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "'%s' must be a number.", name);
    *field = number_of(slots[1]);
    return TRUE_VAL;
}
Value sp_prev_x(int argc, Value* slots) { return prev_field(argc, slots, &self(slots)->prevX, "prevX"); }
Value sp_prev_y(int argc, Value* slots) { return prev_field(argc, slots, &self(slots)->prevY, "prevY"); }

Value sp_active(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_bool(s->active);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    Value v = slots[1];
    if (!is_bool(v) && !is_number(v)) return bare(ERR_TYPE_MISMATCH);
    // Switching off keeps the current frame, so a sprite stopped at frame 3 of 8 is still at 3
    // when it is switched on again.
    if (is_false(v) || (is_number(v) && as_number(v) == 0)) {
        s->active = 0;
        return NIL_VAL;
    }
    // Switching on again restarts a one-shot animation that has ended.
    if (s->frame >= s->frames) {
        s->frame = 0;
        s->frameTick = frame_clock.ticks;
    }
    s->active = 1;
    return NIL_VAL;
}

// The value is computed before the count is checked, so it must be cheap to make and free of side
// effects.
Value read_only(int argc, Value value) { return argc == 0 ? value : bare(ERR_INVALID_ARG_NUMBER); }
Value sp_width(int argc, Value* slots) { return read_only(argc, make_int(self(slots)->width)); }
Value sp_height(int argc, Value* slots) { return read_only(argc, make_int(self(slots)->height)); }
Value sp_collider_type(int argc, Value* slots) { return read_only(argc, make_int(self(slots)->colliderType)); }

Value int_list(std::initializer_list<int32_t> items) {
    ObjList* list = new_list();
    // The new list is on the VM stack while items are added, since list_append may allocate and a
    // collection would otherwise free it.
    push(make_obj(list));
    for (int32_t i : items) list_append(list, make_int(i));
    pop();
    return make_obj(list);
}

// A rectangle reads and writes as x, y, width, height, and a circle as centre x, centre y, radius.
// The number of items in the written list picks the shape.
Value sp_collider(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) {
        if (s->colliderType == COLLIDER_RECTANGLE) return int_list({s->colliderX, s->colliderY, s->colliderW, s->colliderH});
        if (s->colliderType == COLLIDER_CIRCLE) return int_list({s->colliderX, s->colliderY, s->colliderW});
        return bare(ERR_INVALID_VALUE);
    }
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_list(slots[1])) return bare(ERR_TYPE_MISMATCH);
    ObjList* list = as<ObjList>(slots[1]);
    float p[4];
    // Any count other than 3 is checked against 4, so lists of 2 or 5 numbers fail as a wrong
    // length and p is filled for every item used below.
    Value misuse = number_list(slots[1], list->count == 3 ? 3 : 4, p);
    if (!is_nil(misuse)) return misuse;
    // Truncation goes toward zero: 2.9 becomes 2 and -2.9 becomes -2. A size of 0.9 becomes 0 and
    // is then refused by the checks below.
    auto i = [&](int k) { return static_cast<int32_t>(std::trunc(p[k])); };
    if (list->count == 3) {
        // Checked before the first field changes, so a refused circle leaves the old collider
        // whole.
        if (i(2) <= 0) return bare(ERR_INVALID_VALUE);
        s->colliderType = COLLIDER_CIRCLE;
        s->colliderX = i(0);
        s->colliderY = i(1);
        s->colliderW = i(2);
        // A circle keeps its radius in both colliderW and colliderH; the getter and
        // collider_centre use colliderW.
        s->colliderH = i(2);
        s->boundRadius = static_cast<float>(i(2));
    } else {
        if (i(2) <= 0 || i(3) <= 0) return bare(ERR_INVALID_VALUE);
        sprite_set_rect_collider(s, i(0), i(1), i(2), i(3));
    }
    s->transformVersion++;
    return TRUE_VAL;
}

Value sp_pivot(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return int_list({s->pivotX, s->pivotY});
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    float p[2];
    Value misuse = number_list(slots[1], 2, p);
    if (!is_nil(misuse)) return misuse;
    // Fractions are dropped toward zero, so a pivot of 7.8 reads back as 7.
    s->pivotX = static_cast<int16_t>(std::trunc(p[0]));
    s->pivotY = static_cast<int16_t>(std::trunc(p[1]));
    s->transformVersion++;
    return TRUE_VAL;
}

Value sp_spin(int argc, Value* slots) {
    Value r = float_field(argc, slots, &self(slots)->spin);
    // A successful write is answered with nil instead of true; a read is a float and so passes
    // through, as do errors.
    return is_true(r) ? NIL_VAL : r;
}

// The console lines say 'animation_speed', though scripts reach this accessor as frameRate.
Value sp_frame_rate(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_int(s->frameRate);
    if (argc != 1) {
        print_error("In 'animation_speed',");
        return bare(ERR_INVALID_ARG_NUMBER);
    }
    if (is_int(slots[1])) {
        // Only the low 16 bits are kept: 65561 is stored as 25, and 40000 as -25536.
        s->frameRate = static_cast<int16_t>(as_int(slots[1]));
    } else if (is_float(slots[1])) {
        const double d = std::trunc(as_float(slots[1]));
        // Floats wrap like integers: 65561.7 is cut to 65561, and the remainder by 65536 is 25.
        // Taking the remainder first keeps huge values within int64_t, and infinity or NaN gives
        // 0.
        s->frameRate = std::isfinite(d) ? static_cast<int16_t>(static_cast<int64_t>(std::fmod(d, 65536.0))) : 0;
    } else {
        print_error("In 'animation_speed',");
        return bare(ERR_TYPE_MISMATCH);
    }
    return TRUE_VAL;
}

Value sp_loop(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_bool(s->loop);
    if (argc != 1) {
        print_error("In 'anim_repeat',");
        return bare(ERR_INVALID_ARG_NUMBER);
    }
    if (is_bool(slots[1])) {
        s->loop = as_bool(slots[1]);
    } else if (is_number(slots[1])) {
        // Any non-zero number turns looping on, 0.5 included, whereas flag accepts only booleans
        // for yoyo and the flips.
        s->loop = as_number(slots[1]) != 0;
    } else {
        print_error("In 'anim_repeat',");
        return bare(ERR_TYPE_MISMATCH);
    }
    return TRUE_VAL;
}

Value sp_frame(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_int(s->frame);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1])) return bare(ERR_TYPE_MISMATCH);
    const double f = std::floor(as_number(slots[1]));
    // The test is written as a negation so that NaN, which fails every comparison, is refused too.
    // The value is floored first: 2.9 selects frame 2, and -0.5 becomes -1 and is refused. With no
    // frames every write is refused.
    if (!(f >= 0 && f < s->frames)) return bare(ERR_INDEX_OUT_OF_RANGE);
    s->frame = static_cast<uint8_t>(f);
    return TRUE_VAL;
}

Value sp_frames(int argc, Value* slots) {
    // Writing one value is an invalid operation, because the count follows from the images; two or
    // more values are an argument count error.
    return argc == 0 ? make_int(self(slots)->frames) : bare(argc == 1 ? ERR_INVALID_OPERATION : ERR_INVALID_ARG_NUMBER);
}

Value sp_dir(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_int(s->dir);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1])) return bare(ERR_TYPE_MISMATCH);
    // Only the low byte decides. -1 gives 255 and is stored as -1, and 257 gives 1 and is stored
    // as 1, while 0 and 2 are refused.
    const uint8_t low = static_cast<uint8_t>(as_int(slots[1]));
    if (low != 1 && low != 255) return bare(ERR_INVALID_VALUE);
    s->dir = low == 1 ? 1 : -1;
    return TRUE_VAL;
}

// Shared by the boolean members yoyo, flipX and flipY. Numbers are refused, and a change does not
// raise transformVersion.
Value flag(int argc, Value* slots, uint8_t* field) {
    if (argc == 0) return make_bool(*field);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_bool(slots[1])) return bare(ERR_TYPE_MISMATCH);
    *field = as_bool(slots[1]);
    return TRUE_VAL;
}
Value sp_yoyo(int argc, Value* slots) { return flag(argc, slots, &self(slots)->yoyo); }
Value sp_flip_x(int argc, Value* slots) { return flag(argc, slots, &self(slots)->flipX); }
Value sp_flip_y(int argc, Value* slots) { return flag(argc, slots, &self(slots)->flipY); }

Value sp_body_type(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_int(static_cast<int32_t>(s->bodyType));
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1])) return bare(ERR_TYPE_MISMATCH);
    const int32_t t = as_int(slots[1]);
    if (t < 0 || t > 3) return bare(ERR_INVALID_VALUE);
    // Writing the current type changes nothing, so setting STATIC on a static sprite does not
    // clear a velocity given to it since.
    if (static_cast<uint32_t>(t) == s->bodyType) return TRUE_VAL;
    // Going back to VISUAL discards the body with its mass, velocity and masks; the getters then
    // show the defaults again, and a later body starts from those.
    if (t == BODY_VISUAL) {
        if (s->body) ReallocAlloc(s->body, sizeof(SpriteBody), 0);
        s->body = nullptr;
        s->bodyType = BODY_VISUAL;
        return TRUE_VAL;
    }
    // An existing body is kept with its settings when the type moves between the other kinds; one
    // is made only if there is none.
    SpriteBody* body = sprite_get_body(s);
    s->bodyType = static_cast<uint32_t>(t);
    // Only the linear velocity is cleared; angularVel and the gathered force and torque stay.
    if (t == BODY_STATIC) body->vx = body->vy = 0;
    return TRUE_VAL;
}

// The creation values a body getter gives while the sprite has none.
const SpriteBody& body_defaults() {
    static SpriteBody d = [] {
        SpriteBody b{};
        b.mass = 1;
        b.invMass = 1;
        b.elasticity = 0.5f;
        b.handleSlot = 0xFFFF;
        b.gravityScale = 1;
        b.category = 1;
        // All sixteen bits are set, so the mask starts with every category, while category itself
        // starts as the lowest bit.
        b.collideWith = 0xFFFF;
        return b;
    }();
    return d;
}
// Lets getters answer without allocating, so reading a property never gives a sprite a body.
const SpriteBody& body_or_defaults(SpriteData* s) { return s->body ? *s->body : body_defaults(); }

Value pair(float a, float b) {
    ObjList* list = new_list();
    // Rooted on the VM stack for the same reason as in int_list: the appends may start a
    // collection.
    push(make_obj(list));
    list_append(list, make_float(a));
    list_append(list, make_float(b));
    pop();
    return make_obj(list);
}

// The pointers to members choose which two body fields to use, so velocity and force share one
// path. The list is checked before sprite_get_body, so misuse does not create a body.
Value body_pair(int argc, Value* slots, float SpriteBody::*a, float SpriteBody::*b) {
    SpriteData* s = self(slots);
    if (argc == 0) return pair(body_or_defaults(s).*a, body_or_defaults(s).*b);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    float p[2];
    // Both codes are ERR_INVALID_VALUE, so a string inside the list reports that here but a type
    // mismatch in pos. A value that is no list at all is a type mismatch in both.
    Value misuse = number_list(slots[1], 2, p, ERR_INVALID_VALUE, ERR_INVALID_VALUE);
    if (!is_nil(misuse)) return misuse;
    SpriteBody* body = sprite_get_body(s);
    body->*a = p[0];
    body->*b = p[1];
    return TRUE_VAL;
}
Value sp_velocity(int argc, Value* slots) { return body_pair(argc, slots, &SpriteBody::vx, &SpriteBody::vy); }
Value sp_force(int argc, Value* slots) { return body_pair(argc, slots, &SpriteBody::forceX, &SpriteBody::forceY); }

// A float body field: shown through a factor, stored through a rule; a
// non-number written gives bad (the member tables differ in the code).
Value body_float(int argc, Value* slots, float SpriteBody::*field, float (*store)(double), int bad, float show = 1) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_float(body_or_defaults(s).*field * show);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1])) return bare(bad);
    sprite_get_body(s)->*field = store(as_number(slots[1]));
    return TRUE_VAL;
}
float as_is(double v) { return static_cast<float>(v); }
// Values outside 0 to 1 are clamped, not refused: 1.5 is stored as 1 and -0.2 as 0.
float unit_range(double v) { return static_cast<float>(v < 0 ? 0 : v > 1 ? 1 : v); }
// Written as v > 0 so that NaN becomes 0 along with the negatives.
float not_negative(double v) { return v > 0 ? static_cast<float>(v) : 0.0f; }
// The limit is applied after conversion to radians. Writing 900 degrees gives about 15.7, which is
// cut to 12.566371 and reads back as about 720.
float angular(double degrees) {
    const float r = static_cast<float>(degrees) * kDegToRad;
    return r < -kMaxAngularVel ? -kMaxAngularVel : r > kMaxAngularVel ? kMaxAngularVel : r;
}

Value sp_vx(int argc, Value* slots) { return body_float(argc, slots, &SpriteBody::vx, as_is, ERR_TYPE_MISMATCH); }
Value sp_vy(int argc, Value* slots) { return body_float(argc, slots, &SpriteBody::vy, as_is, ERR_TYPE_MISMATCH); }
Value sp_friction(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::friction, unit_range, ERR_INVALID_ARG_NUMBER);
}
Value sp_angular_vel(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::angularVel, angular, ERR_INVALID_ARG_NUMBER, kRadToDeg);
}
Value sp_angular_damping(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::angularDamping, not_negative, ERR_INVALID_ARG_NUMBER);
}
Value sp_elasticity(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::elasticity, unit_range, ERR_INVALID_ARG_NUMBER);
}
Value sp_gravity_scale(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::gravityScale, as_is, ERR_INVALID_ARG_NUMBER);
}
Value sp_damping(int argc, Value* slots) {
    return body_float(argc, slots, &SpriteBody::damping, not_negative, ERR_INVALID_ARG_NUMBER);
}

Value sp_mass(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_float(body_or_defaults(s).mass);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_number(slots[1])) return bare(ERR_INVALID_ARG_NUMBER);
    SpriteBody* body = sprite_get_body(s);
    const double m = as_number(slots[1]);
    // Zero, negative and NaN masses become 1, so the division below never meets a zero from them.
    body->mass = m > 0 ? static_cast<float>(m) : 1.0f;
    // invMass has to follow every change of mass, because applyImpulse multiplies by it: mass 4
    // gives 0.25.
    body->invMass = 1.0f / body->mass;
    return TRUE_VAL;
}

// A boolean, or an integer read as non-zero.
bool truth_arg(Value v, bool* out) {
    if (is_bool(v)) return *out = as_bool(v), true;
    if (is_int(v)) return *out = as_int(v) != 0, true;
    return false;
}

Value sp_rotates(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_bool(!body_or_defaults(s).fixedRotation);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    bool rotates = false;
    if (!truth_arg(slots[1], &rotates)) return bare(ERR_INVALID_ARG_NUMBER);
    SpriteBody* body = sprite_get_body(s);
    // The field holds the opposite of what the script sees, so the zeroed default reads as rotates
    // true.
    body->fixedRotation = !rotates;
    // A body that may no longer turn must not keep its old spin. Allowing rotation again starts
    // from angular velocity 0.
    if (!rotates) body->angularVel = 0;
    return TRUE_VAL;
}

Value sp_bullet(int argc, Value* slots) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_bool(body_or_defaults(s).bullet);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    bool on = false;
    if (!truth_arg(slots[1], &on)) return bare(ERR_INVALID_ARG_NUMBER);
    sprite_get_body(s)->bullet = on;
    return TRUE_VAL;
}

// The range is checked before the cast to 16 bits, so -1 is an invalid value and does not turn
// into 65535.
Value bits16(int argc, Value* slots, uint16_t SpriteBody::*field) {
    SpriteData* s = self(slots);
    if (argc == 0) return make_int(body_or_defaults(s).*field);
    if (argc != 1) return bare(ERR_INVALID_ARG_NUMBER);
    if (!is_int(slots[1])) return bare(ERR_TYPE_MISMATCH);
    const int32_t v = as_int(slots[1]);
    if (v < 0 || v > 65535) return bare(ERR_INVALID_VALUE);
    sprite_get_body(s)->*field = static_cast<uint16_t>(v);
    return TRUE_VAL;
}
Value sp_category(int argc, Value* slots) { return bits16(argc, slots, &SpriteBody::category); }
Value sp_collide_with(int argc, Value* slots) { return bits16(argc, slots, &SpriteBody::collideWith); }

// ---- methods ----------------------------------------------------------------

Value sp_mem(int argc, Value* slots) {
    if (argc != 0) return bare(ERR_INVALID_ARG_NUMBER);
    SpriteData* s = self(slots);
    int64_t total = 0;
    // Each image entry adds its bitmap's full size, so a bitmap listed twice counts twice, and a
    // sprite made from another counts the bitmaps they share. The sum is 64 bits wide so that it
    // cannot overflow on the way.
    for (uint16_t i = 0; i < s->imageCount; ++i) total += s->images[i]->data_size;
    return make_int(static_cast<int32_t>(total));
}

Value sp_on_ground(int argc, Value* slots) {
    if (argc != 0) return bare(ERR_INVALID_ARG_NUMBER);
    SpriteData* s = self(slots);
    // A sprite without a body is never on the ground.
    return make_bool(s->body && s->body->onGround);
}

Value sp_next_frame(int argc, Value* slots) {
    if (argc != 0) return bare(ERR_INVALID_ARG_NUMBER);
    SpriteData* s = self(slots);
    // The sum is an int, so frame 255 gives 256 and is compared correctly before it is narrowed.
    // With 8 frames, 7 goes to 0; loop, yoyo and dir play no part in this step.
    const int next = s->frame + 1;
    s->frame = next >= s->frames ? 0 : static_cast<uint8_t>(next);
    return NIL_VAL;
}

// The checks the force methods share: count, numbers, an existing body.
Value force_args(int argc, Value* slots, int wanted, double* out) {
    if (argc != wanted) return bare(ERR_INVALID_ARG_NUMBER);
    for (int i = 0; i < wanted; ++i) {
        if (!is_number(slots[i + 1])) return bare(ERR_TYPE_MISMATCH);
        out[i] = as_number(slots[i + 1]);
    }
    if (!self(slots)->body) return bare(ERR_INVALID_VALUE);
    return NIL_VAL;
}

Value sp_apply_force(int argc, Value* slots) {
    double a[2];
    Value misuse = force_args(argc, slots, 2, a);
    if (!is_nil(misuse)) return misuse;
    SpriteBody* b = self(slots)->body;
    // Adds to the force already gathered, so several calls sum up; writing the force property
    // replaces it.
    b->forceX += static_cast<float>(a[0]);
    b->forceY += static_cast<float>(a[1]);
    return TRUE_VAL;
}

Value sp_apply_impulse(int argc, Value* slots) {
    double a[2];
    Value misuse = force_args(argc, slots, 2, a);
    if (!is_nil(misuse)) return misuse;
    SpriteBody* b = self(slots)->body;
    // An impulse changes the velocity at once, scaled by the inverse mass: 20 on a body of mass 4
    // adds 5. The force fields are not touched.
    b->vx += b->invMass * static_cast<float>(a[0]);
    b->vy += b->invMass * static_cast<float>(a[1]);
    return TRUE_VAL;
}

Value sp_apply_torque(int argc, Value* slots) {
    double a[1];
    Value misuse = force_args(argc, slots, 1, a);
    if (!is_nil(misuse)) return misuse;
    // The argument is in degree-based units: 180 adds about 3.14 to the torque.
    self(slots)->body->torque += static_cast<float>(a[0]) * kDegToRad;
    return TRUE_VAL;
}

// The collider's centre in world coordinates; false when the collider is not valid.
bool collider_centre(SpriteData* s, float* cx, float* cy) {
    float fx = 0, fy = 0;
    if (s->colliderType == COLLIDER_RECTANGLE && s->colliderW > 0 && s->colliderH > 0) {
        fx = s->colliderX + s->colliderW * 0.5f;
        fy = s->colliderY + s->colliderH * 0.5f;
    } else if (s->colliderType == COLLIDER_CIRCLE && s->colliderW > 0) {
        // A circle's stored position is already its centre, whereas a rectangle's is a corner and
        // needs half the size added.
        fx = static_cast<float>(s->colliderX);
        fy = static_cast<float>(s->colliderY);
    } else {
        return false;
    }
    // In a frame 32 wide, a centre at 10 moves to 22 when flipped.
    if (s->flipX) fx = s->width - fx;
    if (s->flipY) fy = s->height - fy;
    const float rx = fx - s->pivotX, ry = fy - s->pivotY;
    // Must run before cosCache and sinCache are read, or a changed angle would be missed. At 90
    // degrees a centre 10 to the right of the pivot lands 10 along positive y from the sprite
    // position.
    sprite_refresh_rotation(s);
    *cx = s->x + rx * s->cosCache - ry * s->sinCache;
    *cy = s->y + rx * s->sinCache + ry * s->cosCache;
    return true;
}

Value sp_apply_force_at(int argc, Value* slots) {
    double a[4];
    Value misuse = force_args(argc, slots, 4, a);
    if (!is_nil(misuse)) return misuse;
    SpriteData* s = self(slots);
    SpriteBody* b = s->body;
    const float fx = static_cast<float>(a[0]), fy = static_cast<float>(a[1]);
    b->forceX += fx;
    b->forceY += fy;
    float cx = 0, cy = 0;
    // Torque is the cross product of the arm from the collider's centre and the force: a force of
    // (0, 5) at a point 10 to the right adds 50. No degree factor is applied, unlike in
    // applyTorque. Without a valid collider the push still counts but turns nothing.
    if (collider_centre(s, &cx, &cy))
        b->torque += (static_cast<float>(a[2]) - cx) * fy - (static_cast<float>(a[3]) - cy) * fx;
    return TRUE_VAL;
}

Value sp_on_collision(int argc, Value* slots) {
    if (argc != 1 && argc != 2)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "onCollision() expects 1 or 2 arguments (callback [, minImpulse]).");
    Value callback = slots[1];
    // Nil is allowed and removes the callback; its threshold then goes to 0 whatever was passed.
    if (!is_nil(callback) && !is_string(callback) && !is_obj_kind(ObjType::Closure, callback) &&
        !is_obj_kind(ObjType::BoundMethod, callback))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Callback must be a function, method or string.");
    float minimum = 0;
    if (argc == 2) {
        if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "minImpulse must be a number.");
        minimum = number_of(slots[2]);
        // A negative threshold is taken as 0 rather than refused.
        if (minimum < 0) minimum = 0;
    }
    SpriteData* s = self(slots);
    // trace_sprite marks this value, so a closure held only by the sprite stays alive.
    s->collisionCallback = callback;
    s->minImpulse = is_nil(callback) ? 0 : minimum;
    return TRUE_VAL;
}

Value sp_hits(int argc, Value* slots) { return sprite_hits_native(argc, slots); }
Value sp_contacts(int argc, Value* slots) { return sprite_contacts_native(argc, slots); }
Value sp_hits_grid(int argc, Value* slots) { return sprite_hits_grid_native(argc, slots); }

// ---- the module -------------------------------------------------------------

Value sprite_new(int argc, Value* slots) {
    if (argc != 1 && argc != 3)
        return vm_runtime_error(ERR_INVALID_ARG_NUMBER,
                                "Sprite.new() expects 1 or 3 arguments: (bitmap|sprite) or (x, y, bitmap|sprite).");
    float x = 0, y = 0;
    if (argc == 3) {
        if (!is_number(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "X coordinate must be a number.");
        if (!is_number(slots[2])) return vm_runtime_error(ERR_TYPE_MISMATCH, "Y coordinate must be a number.");
        x = number_of(slots[1]);
        y = number_of(slots[2]);
    }
    // The source is the last argument in both forms, so its slot is 1 or 3.
    Value source = slots[argc];
    SpriteData* from = sprite_of(source);
    if (!from && !is_obj_kind(ObjType::Bitmap, source))
        return vm_runtime_error(ERR_TYPE_MISMATCH, "Argument must be a bitmap or a sprite.");
    // The bitmap list is copied below, so an empty source is refused before anything is allocated.
    if (from && from->imageCount == 0) return vm_runtime_error(ERR_INVALID_VALUE, "Source sprite has no frames.");
    ObjAbstract* object = new_sprite_object(x, y);
    // Stays on the stack until the sprite is filled, because adding an image or growing the array
    // may collect.
    push(make_obj(object));
    auto* s = static_cast<SpriteData*>(object->data);
    if (!from) {
        Sprite_Add_Image(s, as<ObjBitmap>(source));
        // Has to follow Sprite_Add_Image, since width and height are zero until an image is in.
        // The default collider then covers the whole frame.
        sprite_set_rect_collider(s, 0, 0, s->width, s->height);
        pop();
        return make_obj(object);
    }
    s->images = grow_array<ObjBitmap*>(nullptr, 0, from->imageCount);
    from = sprite_of(source);  // the allocation may have collected; the source is still in its slot
    // Raised only once the array exists, because trace_sprite walks imageCount entries. The
    // capacity must equal the number allocated, since free_sprite hands it back.
    s->imageCapacity = s->imageCount = from->imageCount;
    // Only the pointers are copied; both sprites then share the bitmaps, and each marks them for
    // the collector.
    std::memcpy(s->images, from->images, sizeof(ObjBitmap*) * from->imageCount);
    // A sheet holds several frames in its image, so its own count is taken: one image with 8
    // frames gives 8. Otherwise each image is one frame.
    s->frames = from->sheetFrames ? from->frames : static_cast<uint8_t>(from->imageCount);
    // Only looks, playback settings and collider are copied. Angle, spin, current frame, active
    // state, body and callback keep the values of a fresh sprite, and the position comes from the
    // arguments.
    s->sheetFrames = from->sheetFrames;
    s->sheetFrameHeight = from->sheetFrameHeight;
    s->width = from->width;
    s->height = from->height;
    s->pivotX = from->pivotX;
    s->pivotY = from->pivotY;
    s->frameRate = from->frameRate;
    s->loop = from->loop;
    s->yoyo = from->yoyo;
    s->flipX = from->flipX;
    s->flipY = from->flipY;
    s->colliderType = from->colliderType;
    s->colliderX = from->colliderX;
    s->colliderY = from->colliderY;
    s->colliderW = from->colliderW;
    s->colliderH = from->colliderH;
    s->boundRadius = from->boundRadius;
    pop();
    return make_obj(object);
}

}  // namespace

Value sprite_load_native(int argc, Value* slots);
Value sprite_add_image_native(int argc, Value* slots);

// Doubles as a type test: any other value gives null, which sprite_new uses to tell a sprite from
// a bitmap.
SpriteData* sprite_of(Value value) {
    if (!is_obj_kind(ObjType::Abstract, value)) return nullptr;
    ObjAbstract* a = as<ObjAbstract>(value);
    return a->subkind == AbstractKind::Sprite ? static_cast<SpriteData*>(a->data) : nullptr;
}

// Neither checks the size nor raises transformVersion; sp_collider does both around its call.
void sprite_set_rect_collider(SpriteData* s, int32_t x, int32_t y, int32_t w, int32_t h) {
    s->colliderType = COLLIDER_RECTANGLE;
    s->colliderX = x;
    s->colliderY = y;
    s->colliderW = w;
    s->colliderH = h;
    // Half the diagonal, the farthest a corner lies from the centre: a 30 by 40 box gives 25.
    // Halving in double avoids both integer rounding and overflow.
    s->boundRadius = static_cast<float>(std::sqrt((w * 0.5) * (w * 0.5) + (h * 0.5) * (h * 0.5)));
}

ObjAbstract* new_sprite_object(float x, float y) {
    ObjAbstract* object = new_abstract(AbstractKind::Sprite);
    object->free_fn = free_sprite;
    object->to_text_fn = sprite_text;
    // Keeps the object reachable while its record is allocated; callers have to root the returned
    // object themselves before they allocate again.
    push(make_obj(object));
    auto* s = static_cast<SpriteData*>(ReallocAlloc(nullptr, 0, sizeof(SpriteData)));
    // Zeroing leaves the sprite with no images, no body and a collider of no size, which
    // collider_centre reports as not valid. Only fields with another starting value are set below.
    std::memset(s, 0, sizeof *s);
    // The previous position starts equal to the current one, so a new sprite shows no movement.
    s->x = s->prevX = x;
    s->y = s->prevY = y;
    s->transformVersion = 1;
    s->frameRate = 25;
    s->dir = 1;
    s->active = 1;
    s->isCollidable = 1;
    s->loop = 1;
    s->colliderType = COLLIDER_RECTANGLE;
    // With sinCache zeroed, this is the rotation for angle 0.
    s->cosCache = 1;
    s->collisionCallback = NIL_VAL;
    object->data = s;
    pop();
    return object;
}

// The one place bodies are made. It does not change bodyType, so a body can exist on a sprite
// whose type was never set. The pointer holds until the type goes back to VISUAL or the sprite is
// freed.
SpriteBody* sprite_get_body(SpriteData* s) {
    if (s->body) return s->body;
    auto* b = static_cast<SpriteBody*>(ReallocAlloc(nullptr, 0, sizeof(SpriteBody)));
    *b = body_defaults();
    // The sync position starts at the sprite's present place, not at the zero from the defaults.
    b->syncX = s->x;
    b->syncY = s->y;
    s->body = b;
    return b;
}

void trace_sprite(ObjAbstract* object) {
    auto* s = static_cast<SpriteData*>(object->data);
    mark_value(s->collisionCallback);
    // Goes by imageCount, not imageCapacity, since entries past the count may not hold bitmaps
    // yet.
    for (uint16_t i = 0; i < s->imageCount; ++i) mark_object(s->images[i]);
}

// Fills two tables: the one all sprites share for their members, and the module's own for load,
// new and the constants. The name and the module stay on the stack throughout, since the
// definitions may allocate.
ObjModule* register_sprite_module() {
    ObjString* name = copy_string("Sprite");
    push(make_obj(name));
    ObjModule* module = new_module(name);
    push(make_obj(module));
    // Sprites share this table's slots, so it is complete before the first sprite.
    Table* t = abstract_member_table(AbstractKind::Sprite);
    struct Member {
        const char* name;
        NativeFn fn;
    };
    // Each accessor serves as both getter and setter and tells them apart by argc: 0 reads, 1
    // writes. The names force and acceleration lead to the same function and the same field.
    static const Member accessors[] = {
        {"angle", sp_angle}, {"x", sp_x}, {"y", sp_y}, {"pos", sp_pos}, {"prevX", sp_prev_x}, {"prevY", sp_prev_y},
        {"active", sp_active}, {"width", sp_width}, {"height", sp_height}, {"collider", sp_collider},
        {"colliderType", sp_collider_type}, {"pivot", sp_pivot}, {"spin", sp_spin}, {"frameRate", sp_frame_rate},
        {"loop", sp_loop}, {"frame", sp_frame}, {"frames", sp_frames}, {"dir", sp_dir}, {"yoyo", sp_yoyo},
        {"flipX", sp_flip_x}, {"flipY", sp_flip_y}, {"bodyType", sp_body_type}, {"velocity", sp_velocity},
        {"vx", sp_vx}, {"vy", sp_vy}, {"force", sp_force}, {"acceleration", sp_force}, {"friction", sp_friction},
        {"rotates", sp_rotates}, {"angularVel", sp_angular_vel}, {"angularDamping", sp_angular_damping},
        {"mass", sp_mass}, {"elasticity", sp_elasticity}, {"gravityScale", sp_gravity_scale},
        {"damping", sp_damping}, {"category", sp_category}, {"collideWith", sp_collide_with}, {"bullet", sp_bullet},
    };
    // Kept apart from the accessors because these go through define_native and are called, not
    // read or assigned.
    static const Member methods[] = {
        {"mem", sp_mem}, {"onGround", sp_on_ground}, {"nextFrame", sp_next_frame},
        {"addImage", sprite_add_image_native}, {"hits", sp_hits}, {"contacts", sp_contacts},
        {"hitsGrid", sp_hits_grid}, {"applyForce", sp_apply_force}, {"applyImpulse", sp_apply_impulse},
        {"applyTorque", sp_apply_torque}, {"applyForceAt", sp_apply_force_at}, {"onCollision", sp_on_collision},
    };
    for (const Member& m : accessors) define_native_property(t, m.name, m.fn);
    for (const Member& m : methods) define_native(t, m.name, m.fn);
    Table* own = &module->members;
    define_native(own, "load", sprite_load_native);
    define_native(own, "new", sprite_new);
    define_native_constant(own, "VISUAL", make_int(BODY_VISUAL));
    define_native_constant(own, "DYNAMIC", make_int(BODY_DYNAMIC));
    define_native_constant(own, "STATIC", make_int(BODY_STATIC));
    define_native_constant(own, "KINEMATIC", make_int(BODY_KINEMATIC));
    define_native_constant(own, "RECTANGLE", make_int(COLLIDER_RECTANGLE));
    define_native_constant(own, "CIRCLE", make_int(COLLIDER_CIRCLE));
    // Registration also points the draw hooks at the sprite drawing functions, so it does more
    // than fill tables.
    draw_sprite_hook = draw_sprite_value;
    draw_sprite_in_camera_hook = draw_sprite_in_camera;
    // Matches the two pushes above. The module is then no longer rooted here, so the caller must
    // make it reachable before allocating.
    drop(2);
    return module;
}
