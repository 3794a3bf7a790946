// SimBridge: the shared-memory block the IDE's GPIO simulator maps, and the
// little process-wide object that creates, fills and releases it.
//
// Layout (6606 bytes, little-endian, unaligned): magic u32 at 0; version at 4
// (1 while the VM holds the block, 0 after); 49 pin records of 5 bytes from
// 5; 4 reserved bytes; 16 PWM-channel records of 8 bytes from 254; 8
// LED-strip records of 10 bytes from 382; the 6144-byte pixel pool from 462.
//
// The block is shared with another process without a lock: every access
// here is a byte at a time (relaxed atomics, since the GPIO poll thread reads
// level bytes while the natives write), and each side tolerates stale values.
// The simulator may write anything into it: readers check what they take.
#pragma once

#include "platform/console_control.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

constexpr std::size_t kSize = 6606;
constexpr uint32_t kMagic = 0x4B49564F;
constexpr std::size_t kVersion = 4;

constexpr int kPins = 49;
constexpr std::size_t kPinBase = 5;
constexpr std::size_t kPinRecord = 5;
constexpr std::size_t kPinMode = 0, kPinLevel = 1, kPinAnalog = 2, kPinChannel = 4;

constexpr int kChannels = 16;
constexpr std::size_t kChannelBase = 254;
constexpr std::size_t kChannelRecord = 8;
constexpr std::size_t kChanFrequency = 0, kChanResolution = 4, kChanDuty = 5, kChanPin = 7;

constexpr int kStrips = 8;
constexpr std::size_t kStripBase = 382;
constexpr std::size_t kStripRecord = 10;
constexpr std::size_t kStripActive = 0, kStripPin = 1, kStripCount = 2, kStripBrightness = 4, kStripChanged = 5,
                      kStripMatrixWidth = 6, kStripMatrixHeight = 7, kStripOffset = 8;

constexpr std::size_t kPoolBase = 462;
constexpr std::size_t kPoolSize = 6144;

constexpr uint8_t kNone = 255;   // no channel / no pin

constexpr std::size_t pin_at(int pin) { return kPinBase + kPinRecord * static_cast<std::size_t>(pin); }
constexpr std::size_t channel_at(int channel) { return kChannelBase + kChannelRecord * static_cast<std::size_t>(channel); }
constexpr std::size_t strip_at(int slot) { return kStripBase + kStripRecord * static_cast<std::size_t>(slot); }

inline uint8_t get8(const uint8_t* view, std::size_t at) { return __atomic_load_n(view + at, __ATOMIC_RELAXED); }
inline void put8(uint8_t* view, std::size_t at, uint8_t v) { __atomic_store_n(view + at, v, __ATOMIC_RELAXED); }
// A flag the other side reads before what was written ahead of it.
inline void publish8(uint8_t* view, std::size_t at, uint8_t v) { __atomic_store_n(view + at, v, __ATOMIC_RELEASE); }
inline uint16_t get16(const uint8_t* view, std::size_t at) {
    return static_cast<uint16_t>(get8(view, at) | get8(view, at + 1) << 8);
}
inline void put16(uint8_t* view, std::size_t at, uint16_t v) {
    put8(view, at, static_cast<uint8_t>(v));
    put8(view, at + 1, static_cast<uint8_t>(v >> 8));
}
inline uint32_t get32(const uint8_t* view, std::size_t at) {
    return get16(view, at) | static_cast<uint32_t>(get16(view, at + 2)) << 16;
}
inline void put32(uint8_t* view, std::size_t at, uint32_t v) {
    put16(view, at, static_cast<uint16_t>(v));
    put16(view, at + 2, static_cast<uint16_t>(v >> 16));
}

// The block's name: "/KivoEsp32SimMem-<uid>". The environment variable
// KIVO_SIM_MEMORY replaces it with a name of its own (a testing aid, so that
// tests running side by side never share one block).
std::string memory_name();

}  // namespace sim

// The mapped block, or null when there is none (never opened, failed, or
// released): natives then write nothing and read 0.
uint8_t* sim_view();

namespace SimBridge {

// Creates or opens the block and resets its contents; true when it is mapped.
// A second call while the block is held and carries the magic changes
// nothing. After Ctrl+C released the block, the rest of the run goes without.
bool open();

// The console control handler that open installs. Every event prints
// "[SimBridge] Cerrando limpiamente..." first. Ctrl+C with the block mapped
// releases it and the program runs on (true); Ctrl+C with nothing mapped
// leaves the event to the next handler, so it ends the program (false). The
// terminal closing or a request to end releases the block and ends it too.
bool on_console_close(kivo::ConsoleControl event);

// At every end of the program (after free_vm, whose LED finalizers still
// write into the block): version 0, the name removed, the view unmapped. The
// next open starts afresh.
void shutdown();

}  // namespace SimBridge
