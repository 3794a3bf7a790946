// The board library inside the test process: a VM with the board subsystem
// registered, its block under a name of this process's own, and a second
// mapping of the block standing in for the IDE's simulator.
#pragma once

#include "../natives/module_calls.h"

#include "board/board_modules.h"
#include "board/board_subsystem.h"
#include "board/sim_bridge.h"
#include "platform/shared_memory.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

inline std::string test_memory_name(const char* tag) {
    return std::string("/kivo-test-") + tag + "-" + std::to_string(getpid());
}

class BoardTest : public ModuleTest {
protected:
    void SetUp() override {
        name_ = test_memory_name("board");
        setenv("KIVO_SIM_MEMORY", name_.c_str(), 1);
        register_subsystem(&board_subsystem());
        ModuleTest::SetUp();
    }
    void TearDown() override {
        ModuleTest::TearDown();
        board_subsystem().shutdown();
        clear_subsystems();
        kivo::shared_memory_close(&peer_);
    }

    // The simulator's view of the block (after a module opened it).
    uint8_t* peer() {
        if (!peer_.view) {
            kivo::SharedMemoryResult r = kivo::shared_memory_open(name_, sim::kSize, &peer_);
            EXPECT_TRUE(r.ok()) << "the block is not there";
            EXPECT_FALSE(peer_.created);
        }
        return static_cast<uint8_t*>(peer_.view);
    }
    uint8_t pin_byte(int pin, std::size_t field) { return sim::get8(peer(), sim::pin_at(pin) + field); }
    uint16_t pin_analog(int pin) { return sim::get16(peer(), sim::pin_at(pin) + sim::kPinAnalog); }
    uint8_t channel_byte(int channel, std::size_t field) { return sim::get8(peer(), sim::channel_at(channel) + field); }
    uint32_t channel_frequency(int channel) { return sim::get32(peer(), sim::channel_at(channel)); }
    uint16_t channel_duty(int channel) { return sim::get16(peer(), sim::channel_at(channel) + sim::kChanDuty); }
    void set_level(int pin, uint8_t level) { sim::put8(peer(), sim::pin_at(pin) + sim::kPinLevel, level); }

    // The events on the ring, oldest first, taken off it: (pin, level).
    std::vector<std::pair<int, int>> take_events() {
        std::vector<std::pair<int, int>> out;
        std::lock_guard<std::mutex> guard(event_ring.lock);
        while (event_ring.tail != event_ring.head) {
            const VmEvent& e = event_ring.slots[event_ring.tail];
            if (e.type == EVENT_GPIO) out.emplace_back(static_cast<int>(e.word1), static_cast<int>(e.word2));
            event_ring.tail = (event_ring.tail + 1) % kEventRingSize;
        }
        return out;
    }

    std::string name_;
    kivo::SharedMemory peer_;
};
