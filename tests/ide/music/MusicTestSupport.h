// Compiling small documents and playing the result in KivoVM's music player:
// the events it takes (waits left out), each with the music tick it was taken
// at, as text ("8 ch0 off"), so that a test reads like the document.
#pragma once

#include "../IdeTestSupport.h"
#include "music/uMusicResourceCompiler.h"
#include "sound/audio_engine.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A version-1 tracker document around its rows; extra holds root members,
// each followed by a comma.
inline std::string Song(const std::string& rows, const std::string& extra = "",
                        const std::string& instruments = R"([{"id": 0, "type": "tone"}])") {
    // The arguments are pasted in unescaped, so rows and instruments must each be a complete JSON
    // value. The version and format members come first, then extra, whose trailing comma keeps the
    // text valid before "instruments".
    return R"({"version": 1, "format": "tracker", )" + extra + R"("instruments": )" + instruments +
           R"(, "rows": )" + rows + "}";
}

// ok is the compiler's own return value; bytes and error are what the call left in them, so look
// at ok before using bytes.
struct Compiled {
    bool ok = false;
    QByteArray bytes;
    QString error;
};

inline Compiled CompileSong(const std::string& json) {
    Compiled c;
    c.ok = uMusicResourceCompiler::CompileMusicBytes(QByteArray::fromStdString(json), c.bytes, c.error);
    return c;
}

// Bytes from..to (exclusive; -1 the end) as "11 48 B9".
inline std::string Hex(const QByteArray& bytes, int from = 0, int to = -1) {
    std::string s;
    static const char* digits = "0123456789ABCDEF";
    for (int i = from; i < (to < 0 ? bytes.size() : to); ++i) {
        // Through an unsigned byte, because a plain char may be negative and its shift would then
        // index before digits. 0xB9 gives digits[11] and digits[9], "B9".
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (!s.empty()) s += ' ';
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

// Finds the first event byte by walking the header: the count byte sits at 3, moved by 2 if flag
// bit 0 is set and by 15 if bit 1 is, and is followed by that many 26-byte records. Flags 3 and a
// count of 2 give countAt 20 and a start of 20 + 1 + 52 = 73. The bytes must hold a whole header,
// as no length is checked.
inline int StreamStart(const QByteArray& kmu) {
    const auto flags = static_cast<std::uint8_t>(kmu[0]);
    const int countAt = 3 + ((flags & 1) ? 2 : 0) + ((flags & 2) ? 15 : 0);
    return countAt + 1 + 26 * static_cast<std::uint8_t>(kmu[countAt]);
}

// The event stream alone, as hex.
inline std::string StreamHex(const QByteArray& kmu) { return Hex(kmu, StreamStart(kmu)); }

// Turns the player's observer calls into text. It borrows the resource through kmu, which must
// outlive it, and Play has to set start and samplesPerTick before the first event arrives.
struct PlayLog {
    const QByteArray* kmu = nullptr;
    int start = 0;
    std::uint32_t rate = 22050;
    // The sample and tick from which the current tempo counts; ticks are measured from here and
    // not from the start of the song.
    std::uint64_t baseSample = 0, baseTick = 0, samplesPerTick = 1;
    std::vector<std::string> events;
    int ends = 0, wantEnds = 1;
    bool misaligned = false;

    std::uint8_t at(std::uint32_t offset) const { return static_cast<std::uint8_t>((*kmu)[start + static_cast<int>(offset)]); }
    static std::uint64_t Spt(std::uint32_t rate, unsigned ms) {
        // Rounds to the nearest sample: 72 ms at 22050 Hz is 1587.6, so 1588. The minimum of 1
        // keeps Take from dividing by zero.
        const std::uint64_t s = (ms * rate + 500) / 1000;
        return s < 1 ? 1 : s;
    }
    void Take(std::uint32_t sample, std::uint32_t offset, std::uint8_t code) {
        if (ends == wantEnds) return;  // what the same chunk takes after the last end
        // Only noted here and checked by Play at the end. Waits pass this line too, so a misplaced
        // wait counts although it is not logged.
        if ((sample - baseSample) % samplesPerTick) misaligned = true;
        const std::uint64_t tick = baseTick + (sample - baseSample) / samplesPerTick;
        auto o = [&](int i) { return std::to_string(at(offset + i)); };
        // Codes from 0xE0 carry their channel in the first operand, where 4 means noise.
        const std::string ch = code >= 0xE0 ? (at(offset + 1) == 4 ? "noise" : "ch" + o(1)) : "";
        std::string text;
        if (code < 0x50) {
            // Below 0x40 the high four bits are the channel, so 0x23 is ch2; 0x40 to 0x4F is
            // noise. A zero operand is a note off.
            text = (code < 0x40 ? "ch" + std::to_string(code >> 4) : "noise") + " " + (at(offset + 1) ? o(1) : "off");
        } else if (code >= 0x80 && code < 0xC0) {
            return;  // a wait
        } else if (code == 0xC0) {
            text = "end";
            ++ends;
        } else if (code == 0xC1) text = "vol " + o(1);
        else if (code == 0xC2) {
            text = "tempo " + o(1);
            // The tempo event keeps the tick reckoned at the old tempo, and counting restarts from
            // it. A change to 60 ms at sample 6352, tick 4, makes a tick 1323 samples, so sample
            // 7675 is tick 5.
            baseSample = sample;
            baseTick = tick;
            samplesPerTick = Spt(rate, at(offset + 1));
        } else if (code == 0xC3) text = "jump " + std::to_string(at(offset + 1) | (at(offset + 2) << 8));
        else if (code == 0xC4) text = "stopall";
        else if (code == 0xC5) text = "transpose " + std::to_string(static_cast<std::int8_t>(at(offset + 1)));
        else if (code == 0xE1) text = ch + " vol " + o(2);
        else if (code == 0xE2) text = ch + " duty " + o(2);
        else if (code == 0xE3) text = ch + " stop";
        else if (code == 0xE4) text = ch + " transpose " + std::to_string(static_cast<std::int8_t>(at(offset + 2)));
        else if (code == 0xE5) text = "noise mode " + o(2);
        else if (code == 0xE6) text = "noise env " + o(2);
        else if (code == 0xE7) text = "noise slide " + o(2) + " " + o(3);
        else if (code == 0xE8) text = "noise period " + o(2);
        else if (code == 0xE9) {
            const std::uint32_t mHz = at(offset + 2) | (at(offset + 3) << 8) | (at(offset + 4) << 16) |
                                      (static_cast<std::uint32_t>(at(offset + 5)) << 24);
            // The target is four bytes, lowest first: C0 B6 06 00 reads as 440000.
            text = ch + " slide " + std::to_string(mHz) + " " + o(6);
        } else if (code == 0xEC) text = ch + " inst " + o(2);
        else text = "code " + std::to_string(code);
        events.push_back(std::to_string(tick) + " " + text);
    }
};

// Loads the resource into KivoVM's player and plays it until it stops or has
// passed its end `ends` times (a looping song), within a bound of samples.
inline std::vector<std::string> Play(const QByteArray& kmu, int ends = 1, std::uint64_t maxSamples = 4000000) {
    auto engine = std::make_unique<AudioEngine>();
    engine->set_rate(22050);
    engine->reset();
    PlayLog log;
    log.kmu = &kmu;
    log.wantEnds = ends;
    log.start = StreamStart(kmu);
    // Must use the rate given to set_rate and held in PlayLog::rate, or events would seem to fall
    // between ticks.
    log.samplesPerTick = PlayLog::Spt(22050, static_cast<std::uint8_t>(kmu[1]));
    engine->set_music_observer([](void* user, std::uint32_t sample, std::uint32_t offset, std::uint8_t code) {
        static_cast<PlayLog*>(user)->Take(sample, offset, code);
    }, &log);
    auto* copy = new std::uint8_t[static_cast<size_t>(kmu.size())];
    std::copy(kmu.begin(), kmu.end(), copy);
    if (!engine->install_music(copy, static_cast<std::uint32_t>(kmu.size()), [](const std::uint8_t* p) { delete[] p; })) {
        // A refused buffer is still ours to free; an accepted one is released through the deleter
        // passed along with it.
        delete[] copy;
        ADD_FAILURE() << "the music player refuses the resource";
        return {};
    }
    engine->play_music(-1);
    std::vector<std::int16_t> buffer(512);
    // A looping song leaves by the count of ends, and maxSamples, about 181 seconds by default,
    // stops one that reaches neither an end nor a stop.
    for (std::uint64_t done = 0; engine->music_playing() && log.ends < ends && done < maxSamples; done += 512)
        engine->fill(buffer.data(), 512);
    EXPECT_FALSE(log.misaligned) << "an event fell between two music ticks";
    engine->reset();
    return log.events;
}

using Events = std::vector<std::string>;
