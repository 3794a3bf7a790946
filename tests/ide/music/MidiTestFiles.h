// Small Standard MIDI Files built byte by byte for the importer's tests.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace midi_files {
using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, highest first: 480 in two bytes becomes 01 E0.
inline void Be(Bytes& b, uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}

// Gives 14 bytes; the length field is 6 for the three 16-bit values after it.
inline Bytes Header(int format, int tracks, int division) {
    Bytes b = {'M', 'T', 'h', 'd'};
    Be(b, 6, 4);
    Be(b, uint32_t(format), 2);
    Be(b, uint32_t(tracks), 2);
    Be(b, uint32_t(division) & 0xFFFF, 2);
    return b;
}

// The id must have at least four characters, since exactly four are copied.
inline void Chunk(Bytes& file, const char* id, const Bytes& body) {
    file.insert(file.end(), id, id + 4);
    Be(file, uint32_t(body.size()), 4);
    file.insert(file.end(), body.begin(), body.end());
}

// The header's track count follows from the list, so it matches the chunks written.
inline Bytes File(const std::vector<Bytes>& tracks, int format = 1, int division = 480) {
    Bytes f = Header(format, int(tracks.size()), division);
    for (const Bytes& t : tracks) Chunk(f, "MTrk", t);
    return f;
}

inline QByteArray Q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }

}  // namespace midi_files
