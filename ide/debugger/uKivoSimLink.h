// The simulator's side of the shared block: it opens a block that KivoVM
// made (never creates one), accepts it only with the magic, and reads and
// writes single bytes and 16-bit words through the layout's accessors.
#pragma once

#include "platform/shared_memory.h"

#include <QString>
#include <cstdint>
#include <string>

class TKivoSimLink {
public:
    TKivoSimLink() = default;
    ~TKivoSimLink();
    TKivoSimLink(const TKivoSimLink&) = delete;
    TKivoSimLink& operator=(const TKivoSimLink&) = delete;

    // Opens the block under the platform's name when not connected; a block
    // missing, of another user, of another size or without the magic leaves
    // the link disconnected.
    bool Connect();
    void Disconnect();
    bool Connected() const { return view != nullptr; }
    // The alive byte; false while not connected.
    bool Alive() const;
    // The mapped block (null while not connected).
    std::uint8_t* View() const { return view; }

    std::uint8_t PinByte(int gpio, std::size_t field) const;
    // Writes need the link and a pin in 0..48; false when nothing was written.
    bool WriteLevel(int gpio, std::uint8_t level);
    bool WriteAnalog(int gpio, std::uint16_t value);
    // Inverts the level byte (0 becomes 1, anything else 0); -1 when not written.
    int ToggleLevel(int gpio);

private:
    kivo::SharedMemory memory;
    std::uint8_t* view = nullptr;
};

// What the poll does on one tick.
enum class TSimTick { Waiting, JustConnected, Refresh, VmClosed };
TSimTick PollSimLink(TKivoSimLink& link);

inline const char* const SimStatusDisconnected = "Status: Disconnected";
inline const char* const SimStatusConnected = "Status: CONNECTED TO VM";
inline const char* const SimStatusClosed = "Status: VM CLOSED (Disconnecting...)";
