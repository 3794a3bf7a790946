// The preview sounds like the game: songs written through the editor's writer
// are compiled and played by the real KivoVM (SDL's disk driver captures what
// it plays) and rendered by the preview synthesiser from the same text, at
// both rates. Each note of the two recordings is found from the sound alone
// (a note starts where the signal rises above a fortieth of the recording's
// peak after a silent gap); after the first onsets are aligned, the onsets,
// ends, fundamentals and relative levels of the notes must agree, and the
// preview must be silent wherever the game is.
//
// Differences made by design, not measured here: the VM mixes mono and the
// preview stereo (the left channel is compared), and the two mixers scale
// differently (levels are taken relative to each recording's loudest note).
//
// A tone slide steps once a music tick in the preview and some 240 times a
// second in the VM; the slide song's note is held long after its slide, so
// that its pitch (taken over the middle three fifths) is the slide's target.
//
// Measured on these songs (worst over all songs and both rates) and the
// tolerances checked, each with a small margin:
//   onset 0.36 ms, end 1.77 ms (the envelope song)   -> 2.5 ms
//   fundamental 0.067 % (pulse width modulation)     -> 0.1 %
//   level 0.14 dB (the envelope song)                -> 0.25 dB
//   the preview where the VM is silent: -73.5 dB     -> at most -65 dB
#include "music/MusicText.h"
#include "music/TrackerSheet.h"
#include "music/uKmuPlayer.h"
#include "music/uMusicResourceCompiler.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kOnsetMs = 2.5;  // onset and end
constexpr double kPitchPercent = 0.1;
constexpr double kLevelDb = 0.25;
constexpr double kSilenceDb = -65;

struct TCase {
    const char* name;
    std::string text;  // the document as typed, before the editor's writer
    int ms;            // how much of the song both recordings cover
    bool noise = false;
};

std::string Doc(const std::string& instruments, const std::string& rows, const std::string& extra = "") {
    return R"({"version": 1, "format": "tracker", "tickMs": 20, "volume": 200, "rowTicks": 4, "loop": false, )" + extra +
           R"("instruments": )" + instruments + R"(, "rows": )" + rows + "}";
}

std::string Tone(const std::string& fields) { return R"([{"id": 0, "type": "tone", )" + fields + "}]"; }
std::string NoiseInst(const std::string& fields) { return R"([{"id": 0, "type": "noise", )" + fields + "}]"; }

// Three notes (three rows each, then a row off): loud, middle, soft; on
// channel 0 by note number, on the noise channel by period.
std::string ThreeNotes(bool noise, int a, int b, int c) {
    const std::string channel = noise ? "noise" : "ch0", key = noise ? "period" : "note";
    auto note = [&](int n, int v) {
        return R"({")" + channel + R"(": {"inst": 0, ")" + key + R"(": )" + std::to_string(n) + R"(, "volume": )" +
               std::to_string(v) + "}}";
    };
    const std::string off = R"({")" + channel + R"(": {"off": true}})";
    return "[" + note(a, 255) + ", {}, {}, " + off + ", " + note(b, 170) + ", {}, {}, " + off + ", " + note(c, 100) +
           ", {}, {}, " + off + ", {}, {}]";
}

std::vector<TCase> Cases() {
    const std::string three = ThreeNotes(false, 57, 64, 69), noises = ThreeNotes(true, 4, 12, 30);
    return {
        {"square", Doc(Tone(R"("wave": "square")"), three), 1100},
        {"triangle", Doc(Tone(R"("wave": "triangle")"), three), 1100},
        {"saw", Doc(Tone(R"("wave": "saw")"), three), 1100},
        {"pulse", Doc(Tone(R"("wave": "pulse", "duty": 25)"), three), 1100},
        {"sine", Doc(Tone(R"("wave": "sine")"), three), 1100},
        {"noise_white", Doc(NoiseInst(R"("noiseMode": "white")"), noises), 1100, true},
        {"noise_periodic", Doc(NoiseInst(R"("noiseMode": "periodic")"), noises), 1100, true},
        {"noise_short", Doc(NoiseInst(R"("noiseMode": "short")"), noises), 1100, true},
        {"noise_dark", Doc(NoiseInst(R"("noiseMode": "dark")"), noises), 1100, true},
        {"adsr", Doc(Tone(R"("wave": "square", "attackMs": 40, "decayMs": 60, "sustain": 120, "releaseMs": 50)"), three), 1200},
        {"vibrato", Doc(Tone(R"("wave": "sine", "vibratoDepth": 60, "vibratoRate": 80, "vibratoDelay": 20)"), three), 1100},
        {"pwm", Doc(Tone(R"("wave": "pulse", "duty": 30, "pwmDepth": 80, "pwmRate": 50)"), three), 1100},
        {"tremolo", Doc(Tone(R"("wave": "square", "tremoloDepth": 120, "tremoloRate": 70)"), three), 1100},
        {"tone_slide",
         Doc(Tone(R"("wave": "triangle")"),
             R"([{"ch0": {"inst": 0, "note": 60}, "cmds": [{"type": "toneSlide", "ch": 0, "targetNote": 67, "ticks": 3, "tick": 1}]},
                 {}, {}, {}, {}, {}, {"ch0": {"off": true}}, {"ch0": {"inst": 0, "note": 64, "volume": 150}}, {}, {"ch0": {"off": true}},
                 {}, {}])"),
         1100},
        {"noise_slide",
         Doc(R"([{"id": 0, "type": "noise", "noiseMode": "white", "slideTargetPeriod": 40, "slideTicks": 8}])",
             R"([{"noise": {"inst": 0, "period": 2}}, {}, {}, {"noise": {"off": true}},
                 {"noise": {"inst": 0, "period": 10, "volume": 150}}, {"cmds": [{"type": "noiseSlide", "targetPeriod": 1, "ticks": 4}]}, {},
                 {"noise": {"off": true}}, {}, {}])"),
         1000, true},
        {"tempo",
         Doc(Tone(R"("wave": "square")"),
             R"([{"ch0": {"inst": 0, "note": 60}}, {}, {"ch0": {"off": true}},
                 {"cmd": {"type": "tempo", "tickMs": 35}, "ch0": {"inst": 0, "note": 65, "volume": 160}}, {}, {"ch0": {"off": true}},
                 {"ch0": {"inst": 0, "note": 70, "volume": 110}, "cmds": [{"type": "tempo", "tickMs": 15, "tick": 2}]}, {},
                 {"ch0": {"off": true}}, {"ch0": {"inst": 0, "note": 72, "volume": 200}}, {}, {"ch0": {"off": true}}, {}, {}])"),
         1400},
        {"transpose",
         Doc(Tone(R"("wave": "saw")"),
             R"([{"ch0": {"inst": 0, "note": 60}}, {}, {"ch0": {"off": true}},
                 {"cmd": {"type": "transpose", "value": 5}, "ch0": {"inst": 0, "note": 60, "volume": 180}}, {}, {"ch0": {"off": true}},
                 {"cmd": {"type": "transpose", "value": -7}, "ch0": {"inst": 0, "note": 72, "volume": 120}}, {}, {"ch0": {"off": true}},
                 {}, {}])"),
         1100},
        {"loop",
         Doc(Tone(R"("wave": "pulse", "duty": 40)"),
             R"([{"ch0": {"inst": 0, "note": 62}}, {}, {"ch0": {"off": true}}, {"ch0": {"inst": 0, "note": 69, "volume": 150}}, {},
                 {"ch0": {"off": true}}, {}])",
             R"("loop": true, "loopStartRow": 3, )"),
         1500},
    };
}

std::vector<int> ReadMono(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    std::vector<int> out(static_cast<size_t>(raw.size() / 2));
    for (size_t i = 0; i < out.size(); ++i) {
        std::int16_t s;
        std::memcpy(&s, raw.constData() + 2 * i, 2);
        out[i] = s;
    }
    return out;
}

// The preview's left channel, as the output pulls it.
std::vector<int> RenderPreview(const QByteArray& text, int rate, size_t frames) {
    auto song = MusicText::SongFromJson(text);
    TKmuPlayer player(std::move(song), rate);
    player.Restart();
    std::vector<int> out;
    std::vector<std::int16_t> block(2 * 1024);
    while (out.size() < frames) {
        const int n = player.Render(block.data(), 1024);
        for (int i = 0; i < n; ++i) out.push_back(block[2 * i]);
        if (n < 1024) break;
    }
    out.resize(frames, 0);
    return out;
}

struct TNote {
    double onsetMs = 0, endMs = 0, hz = 0, db = 0;
};

// Notes found from the sound: runs above the threshold separated by more than
// 12 ms below it.
std::vector<TNote> FindNotes(const std::vector<int>& x, int rate, bool noise) {
    int peak = 1;
    for (int s : x) peak = std::max(peak, std::abs(s));
    const int threshold = peak / 40;
    const size_t gap = static_cast<size_t>(rate * 12 / 1000);
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < x.size(); ++i) {
        if (std::abs(x[i]) <= threshold) continue;
        if (runs.empty() || i - runs.back().second > gap) runs.push_back({i, i});
        else runs.back().second = i;
    }
    std::vector<TNote> notes;
    double loudest = 0;
    for (auto [from, to] : runs) {
        if (to - from < gap) continue;  // a click, not a note
        TNote n;
        n.onsetMs = 1000.0 * static_cast<double>(from) / rate;
        n.endMs = 1000.0 * static_cast<double>(to) / rate;
        double sum = 0;
        for (size_t i = from; i <= to; ++i) sum += double(x[i]) * x[i];
        n.db = 10 * std::log10(sum / static_cast<double>(to - from + 1));
        loudest = std::max(loudest, n.db);
        if (!noise) {
            // Rising zero crossings over the middle of the note, interpolated.
            const size_t a = from + (to - from) / 5, b = to - (to - from) / 5;
            double first = -1, last = -1;
            int count = 0;
            for (size_t i = a + 1; i <= b; ++i)
                if (x[i - 1] < 0 && x[i] >= 0) {
                    const double t = static_cast<double>(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
                    if (first < 0) first = t;
                    last = t;
                    ++count;
                }
            if (count > 1) n.hz = (count - 1) * double(rate) / (last - first);
        }
        notes.push_back(n);
    }
    for (TNote& n : notes) n.db -= loudest;
    return notes;
}

struct TWorst {
    double onset = 0, end = 0, pitch = 0, level = 0, silence = -200;
};

class PreviewMatchesVm : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Writes the document through the editor's writer, as a tab's preview gets it.
    static QByteArray Written(const std::string& typed) {
        TTrackerSheet sheet;
        QString error;
        EXPECT_TRUE(sheet.LoadTrackerText(QByteArray::fromStdString(typed), error)) << error.toStdString();
        return sheet.TrackerToJson();
    }
};

TEST_F(PreviewMatchesVm, NotesOnsetsPitchesAndLevelsAreTheGames) {
    ASSERT_TRUE(dir.isValid());
    const std::vector<TCase> cases = Cases();
    const int rates[2] = {22050, 44100};
    struct TRun {
        const TCase* song;
        int rate;
        QString folder;
        QByteArray text;
        std::unique_ptr<QProcess> vm;
    };
    // One program plays every song: the disk driver writes some four times
    // faster than real time, so its pause covers the longest song.
    {
        QFile program(dir.path() + "/main.kvo");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        // Sound.init comes last so that the tune starts with the first buffer.
        program.write("use Sound\nprintln(Sound.loadMusic(\"song.kmu\"));\nprintln(Sound.playMusic());\n"
                      "println(Sound.init());\npause(1500);\nprintln(Sound.close());\n");
        program.close();
        QProcess compiler;
        compiler.setWorkingDirectory(dir.path());
        compiler.setProcessChannelMode(QProcess::MergedChannels);
        compiler.start(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"});
        ASSERT_TRUE(compiler.waitForFinished(60000));
        ASSERT_EQ(compiler.exitCode(), 0) << compiler.readAll().toStdString();
    }
    std::vector<TRun> runs;
    // A failed check leaves no VM behind.
    struct TReaper {
        std::vector<TRun>& runs;
        ~TReaper() {
            for (TRun& r : runs)
                if (r.vm && r.vm->state() != QProcess::NotRunning) r.vm->kill(), r.vm->waitForFinished(5000);
        }
    } reaper{runs};
    for (const TCase& c : cases) {
        const QByteArray text = Written(c.text);
        for (int rate : rates) {
            TRun r{&c, rate, dir.path() + "/" + c.name + "_" + QString::number(rate), text, nullptr};
            ASSERT_TRUE(QDir().mkpath(r.folder));
            QString error;
            ASSERT_TRUE(uMusicResourceCompiler::CompileMusicText(QString::fromUtf8(text), r.folder + "/song.kmu", error))
                << c.name << ": " << error.toStdString();
            ASSERT_TRUE(QFile::copy(dir.path() + "/main.kxr", r.folder + "/main.kxr"));
            runs.push_back(std::move(r));
        }
    }
    // The VMs play in parallel, a few at a time.
    constexpr size_t kAtOnce = 12;
    for (size_t first = 0; first < runs.size(); first += kAtOnce) {
        const size_t last = std::min(runs.size(), first + kAtOnce);
        for (size_t i = first; i < last; ++i) {
            TRun& r = runs[i];
            r.vm = std::make_unique<QProcess>();
            r.vm->setWorkingDirectory(r.folder);
            r.vm->setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("SDL_AUDIODRIVER", "disk");
            env.insert("SDL_DISKAUDIOFILE", r.folder + "/vm.raw");
            env.insert("SDL_DISKAUDIODELAY", "5");
            env.insert("KIVO_AUDIO_SAMPLE_RATE", QString::number(r.rate));
            r.vm->setProcessEnvironment(env);
            r.vm->start(KIVO_VM_BINARY, {"main.kxr"});
        }
        for (size_t i = first; i < last; ++i) {
            ASSERT_TRUE(runs[i].vm->waitForFinished(60000));
            const QString out = QString::fromUtf8(runs[i].vm->readAll());
            ASSERT_EQ(runs[i].vm->exitCode(), 0) << out.toStdString();
            // Every Sound call succeeded.
            const QString printed = out.mid(out.indexOf("Checksum verified successfully"));
            ASSERT_EQ(printed.count("true\n"), 4) << runs[i].song->name << ": " << printed.toStdString();
        }
    }

    TWorst worst;
    for (const TRun& r : runs) {
        const std::string label = std::string(r.song->name) + " @" + std::to_string(r.rate);
        std::vector<int> vm = ReadMono(r.folder + "/vm.raw");
        // The device may run a few silent buffers (512 frames) before the VM
        // unpauses it; the tune starts with the first buffer after them.
        size_t lead = 0;
        while (lead + 512 <= vm.size() && std::all_of(vm.begin() + long(lead), vm.begin() + long(lead + 512), [](int s) { return s == 0; }))
            lead += 512;
        vm.erase(vm.begin(), vm.begin() + long(lead));
        const size_t frames = static_cast<size_t>(r.song->ms) * static_cast<size_t>(r.rate) / 1000;
        ASSERT_GE(vm.size(), frames) << label << ": the VM wrote too little";
        vm.resize(frames);
        const std::vector<int> preview = RenderPreview(r.text, r.rate, frames);
        const std::vector<TNote> a = FindNotes(vm, r.rate, r.song->noise);
        const std::vector<TNote> b = FindNotes(preview, r.rate, r.song->noise);
        ASSERT_FALSE(a.empty()) << label << ": the VM played nothing";
        auto list = [](const std::vector<TNote>& notes) {
            std::string s;
            for (const TNote& n : notes)
                s += " [" + std::to_string(n.onsetMs) + ".." + std::to_string(n.endMs) + " ms, " + std::to_string(n.db) + " dB]";
            return s;
        };
        ASSERT_EQ(a.size(), b.size()) << label << ": notes in the VM" << list(a) << "\n and in the preview" << list(b);
        const double shift = b[0].onsetMs - a[0].onsetMs;
        for (size_t i = 0; i < a.size(); ++i) {
            const double onset = b[i].onsetMs - shift - a[i].onsetMs, end = b[i].endMs - shift - a[i].endMs;
            const double pitch = r.song->noise ? 0 : 100.0 * (b[i].hz - a[i].hz) / a[i].hz;
            const double level = b[i].db - a[i].db;
            std::printf("%-16s %5d note %zu: onset %+7.2f ms, end %+7.2f ms, pitch %+6.3f %% (%.1f Hz), level %+5.2f dB\n",
                        r.song->name, r.rate, i, onset, end, pitch, a[i].hz, level);
            worst.onset = std::max(worst.onset, std::abs(onset));
            worst.end = std::max(worst.end, std::abs(end));
            worst.pitch = std::max(worst.pitch, std::abs(pitch));
            worst.level = std::max(worst.level, std::abs(level));
            EXPECT_LE(std::abs(onset), kOnsetMs) << label << " note " << i;
            EXPECT_LE(std::abs(end), kOnsetMs) << label << " note " << i;
            EXPECT_LE(std::abs(pitch), kPitchPercent) << label << " note " << i;
            EXPECT_LE(std::abs(level), kLevelDb) << label << " note " << i;
        }
        // Silent wherever the game is: in every stretch of 10 ms or more of
        // exact silence in the VM, less the onset tolerance at both ends, the
        // preview stays quiet.
        int peak = 1;
        for (int s : preview) peak = std::max(peak, std::abs(s));
        const long offset = std::lround(shift * r.rate / 1000.0);
        const size_t window = static_cast<size_t>(r.rate / 100), margin = static_cast<size_t>(kOnsetMs * r.rate / 1000);
        for (size_t from = 0; from < vm.size();) {
            size_t to = from;
            while (to < vm.size() && vm[to] == 0) ++to;
            if (to - from >= window) {
                int loud = 0;
                for (size_t i = from == 0 ? 0 : from + margin; i + (to == vm.size() ? 0 : margin) < to; ++i) {
                    const long j = long(i) + offset;
                    if (j >= 0 && size_t(j) < preview.size()) loud = std::max(loud, std::abs(preview[size_t(j)]));
                }
                const double db = 20 * std::log10(std::max(loud, 1) / double(peak));
                worst.silence = std::max(worst.silence, db);
                EXPECT_LE(db, kSilenceDb) << label << ": the preview sounds at " << 1000.0 * double(from) / r.rate << " ms";
            }
            from = to + 1;
        }
    }
    if (HasFailure()) {
        dir.setAutoRemove(false);
        std::printf("the recordings are kept in %s\n", qPrintable(dir.path()));
    }
    std::printf("worst: onset %.2f ms, end %.2f ms, pitch %.3f %%, level %.2f dB, silence %.1f dB\n", worst.onset,
                worst.end, worst.pitch, worst.level, worst.silence);
}

}  // namespace
