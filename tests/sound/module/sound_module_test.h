// The Sound module in a running VM: natives called as the interpreter calls
// them, the module's engine rendered into buffers while the device is closed.
#pragma once

#include "../../natives/module_calls.h"

#include "core/subsystem.h"
#include "natives/bytes_module.h"
#include "sound/audio_engine.h"
#include "sound/sound_subsystem.h"

#include <vector>

class SoundModuleTest : public ModuleTest {
protected:
    void SetUp() override {
        // Registration comes before the base SetUp and is cleared after the base TearDown, so the
        // subsystem stays registered for as long as the base fixture is up.
        register_subsystem(&sound_subsystem());
        ModuleTest::SetUp();
        sound = use("Sound");
        ASSERT_NE(sound, nullptr);
    }
    void TearDown() override {
        ModuleTest::TearDown();
        clear_subsystems();
    }

    Value snd(const char* name, std::initializer_list<Value> args = {}) { return call(sound, name, args); }

    // Makes a Bytes object exactly as long as data and copies the bytes straight into its buffer,
    // without calling the module's own write.
    Value bytes(const std::vector<uint8_t>& data) {
        ObjAbstract* object = new_bytes_object(static_cast<uint32_t>(data.size()));
        Value v = keep(make_obj(object));
        BytesBuffer* b = bytes_buffer_of(v);
        for (size_t i = 0; i < data.size(); ++i) b->data[i] = data[i];
        return v;
    }

    // Fills the buffer in consecutive blocks of at most 512 samples: render(1300) asks the engine
    // for 512, 512 and 276. A count of 0 gives an empty vector and never calls the engine.
    std::vector<int16_t> render(int count) {
        std::vector<int16_t> out(static_cast<size_t>(count));
        for (int at = 0; at < count; at += 512) sound_engine().fill(out.data() + at, count - at < 512 ? count - at : 512);
        return out;
    }

    ObjModule* sound = nullptr;
};

// Short names keep argument lists readable, as in snd("tone", {I(2), F(659.25), I(180)}), while
// still choosing each value's type explicitly.
inline Value I(int32_t i) { return make_int(i); }
inline Value F(double d) { return make_float(d); }
inline Value B(bool b) { return make_bool(b); }
inline Value E(int code) { return make_error(code); }
