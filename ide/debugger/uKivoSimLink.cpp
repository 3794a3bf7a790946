/*
 * Maps the VM's simulator block and reads and changes the pin records in it. PollSimLink drives
 * the connection one tick at a time: it tries to open the block while none is mapped, asks for a
 * refresh while the alive byte is set, and unmaps the block once that byte is zero. The pin
 * accessors check the mapping and the pin number first, so they may be called while disconnected.
 */
#include "debugger/uKivoSimLink.h"

#include "platform/sim_memory_layout.h"

TKivoSimLink::~TKivoSimLink() { Disconnect(); }

bool TKivoSimLink::Connect() {
    if (view) return true;
    kivo::SharedMemory opened;
    if (!kivo::shared_memory_open(sim::memory_name(), sim::kSize, &opened, /*create=*/false).ok()) return false;
    auto* bytes = static_cast<std::uint8_t*>(opened.view);
    // The mapping is still held by the local variable alone, so a refused block must be closed
    // here.
    if (!bytes || sim::get32(bytes, 0) != sim::kMagic) {
        kivo::shared_memory_close(&opened);
        return false;
    }
    memory = opened;
    view = bytes;
    return true;
}

void TKivoSimLink::Disconnect() {
    if (memory.view) kivo::shared_memory_close(&memory);
    memory = {};
    view = nullptr;
}

bool TKivoSimLink::Alive() const { return view && sim::get8(view, sim::kVersion) != 0; }

std::uint8_t TKivoSimLink::PinByte(int gpio, std::size_t field) const {
    if (!view || gpio < 0 || gpio >= sim::kPins) return 0;
    return sim::get8(view, sim::pin_at(gpio) + field);
}

bool TKivoSimLink::WriteLevel(int gpio, std::uint8_t level) {
    if (!view || gpio < 0 || gpio >= sim::kPins) return false;
    sim::put8(view, sim::pin_at(gpio) + sim::kPinLevel, level);
    return true;
}

bool TKivoSimLink::WriteAnalog(int gpio, std::uint16_t value) {
    if (!view || gpio < 0 || gpio >= sim::kPins) return false;
    sim::put16(view, sim::pin_at(gpio) + sim::kPinAnalog, value);
    return true;
}

int TKivoSimLink::ToggleLevel(int gpio) {
    if (!view || gpio < 0 || gpio >= sim::kPins) return -1;
    const std::uint8_t level = PinByte(gpio, sim::kPinLevel) == 0 ? 1 : 0;
    WriteLevel(gpio, level);
    return level;
}

TSimTick PollSimLink(TKivoSimLink& link) {
    // The alive byte is first looked at on the tick after connecting.
    if (!link.Connected()) return link.Connect() ? TSimTick::JustConnected : TSimTick::Waiting;
    if (link.Alive()) return TSimTick::Refresh;
    link.Disconnect();
    return TSimTick::VmClosed;
}
