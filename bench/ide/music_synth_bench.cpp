// The music preview's hot paths, each as "NAME VALUE ms": a minute of a busy
// song through the preview synthesiser at both rates, the longest audio
// callback of a running preview on SDL's dummy driver, the analysis and the
// import of a generated 16-track MIDI file of 100,000 notes, one paint of the
// on-screen keyboard and the instrument dialog up to its first paint.
#include "music/uKmuPlayer.h"
#include "music/uMidiImporter.h"
#include "music/uMusicPreview.h"
#include "music/widgets/uMusicInstrumentDialog.h"
#include "music/widgets/uVirtualKeyboard.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {
constexpr int kRounds = 5;

void print(const char* name, double ms) { std::printf("%s %.3f ms\n", name, ms); }

// All five channels busy: every wave with an envelope, vibrato, PWM and
// tremolo, tone and noise slides, and the noise channel in every mode.
std::unique_ptr<TSongDef> BusySong() {
    auto song = std::make_unique<TSongDef>();
    song->tickMs = 20;
    song->rowTicks = 4;
    song->loop = true;
    for (int i = 0; i < 5; ++i) {
        TSongInstrument in;
        in.wave = i;
        in.duty = 20 + 5 * i;
        in.volume = 150 + 10 * i;
        in.attackMs = 10 * i, in.decayMs = 40, in.sustain = 120, in.releaseMs = 60;
        in.vibratoDepth = 40, in.vibratoRate = 60 + i, in.vibratoDelay = 20;
        in.pwmDepth = i == 3 ? 80 : 0, in.pwmRate = 40;
        in.tremoloDepth = 60, in.tremoloRate = 50;
        song->instruments.push_back(in);
    }
    for (int m = 0; m < 4; ++m) {
        TSongInstrument noise;
        noise.isNoise = true;
        noise.noiseMode = m;
        noise.volume = 170;
        noise.decayTicks = 3;
        noise.slideTargetPeriod = m % 2 ? 30 : 0, noise.slideTicks = 4;
        song->instruments.push_back(noise);
    }
    song->rows.resize(64);
    for (int r = 0; r < 64; ++r) {
        TSongRow& row = song->rows[size_t(r)];
        for (int c = 0; c < 4; ++c) {
            TSongCell& cell = row.cells[c];
            cell.hasNote = true;
            cell.note = 40 + (r * 5 + c * 7) % 48;
            cell.inst = (r + c) % 5;
        }
        row.cells[4].hasNote = true;
        row.cells[4].period = 1 + r % 12;
        row.cells[4].inst = 5 + r % 4;
        if (r % 4 == 1) row.commands.push_back({1, 8, r % 4, 440000 + 1000 * r, 3});  // a tone slide
    }
    return song;
}

double RenderMinute(int rate) {
    std::vector<double> times;
    std::vector<std::int16_t> block(2 * 1024);
    for (int round = 0; round < kRounds; ++round) {
        TKmuPlayer player(BusySong(), rate);
        player.Restart();
        times.push_back(timed_ms([&] {
            for (int left = 60 * rate; left > 0; left -= 1024) player.Render(block.data(), 1024);
        }));
    }
    return median(times);
}

// The body of the audio callback, on an open dummy device whose own thread
// is paused, so that only the callback's work is timed.
double LongestCallback() {
    qputenv("SDL_AUDIODRIVER", "dummy");
    SetPreviewSampleRate(22050);
    TMusicPreview out;
    if (!out.Open()) return -1;
    out.Play(std::make_shared<TKmuPlayer>(BusySong(), 22050));
    out.Pause();
    std::vector<std::uint8_t> buffer(2048 * 4);
    double longest = 0;
    for (int i = 0; i < 500; ++i)
        longest = std::max(longest, timed_ms([&] { out.FillBuffer(buffer.data(), int(buffer.size())); }));
    out.Stop();
    return longest;
}

void Var(QByteArray& out, std::uint32_t v) {
    std::uint8_t bytes[5];
    int n = 0;
    do {
        bytes[n++] = v & 0x7F;
        v >>= 7;
    } while (v);
    while (n--) out.append(char(bytes[n] | (n ? 0x80 : 0)));
}

void Be(QByteArray& out, std::uint32_t v, int bytes) {
    while (bytes--) out.append(char((v >> (8 * bytes)) & 0xFF));
}

// 16 tracks of 6,250 notes one sixteenth apart at PPQ 96 (some 6,300 rows),
// 1,250 volume changes, 1,250 bends and 10 program changes each.
QByteArray BigMidi() {
    QByteArray file("MThd");
    Be(file, 6, 4), Be(file, 1, 2), Be(file, 16, 2), Be(file, 96, 2);
    for (int t = 0; t < 16; ++t) {
        QByteArray events;
        const int ch = t;
        if (t == 0) {
            Var(events, 0), events.append("\xFF\x51\x03", 3), Be(events, 500000, 3);
        }
        for (int n = 0; n < 6250; ++n) {
            Var(events, n ? 4 : 0);
            if (n % 625 == 0) events.append(char(0xC0 | ch)).append(char((t * 8 + n / 625) % 128)), Var(events, 0);
            if (n % 5 == 0) events.append(char(0xB0 | ch)).append(char(n % 10 ? 7 : 11)).append(char(40 + n % 80)), Var(events, 0);
            if (n % 5 == 2) events.append(char(0xE0 | ch)).append(char(n % 128)).append(char(32 + n % 64)), Var(events, 0);
            events.append(char(0x90 | ch)).append(char(36 + (n * 7 + t) % 60)).append(char(64 + n % 60));
            Var(events, 20);
            events.append(char(0x80 | ch)).append(char(36 + (n * 7 + t) % 60)).append(char(0));
        }
        Var(events, 0), events.append("\xFF\x2F\x00", 3);
        file.append("MTrk");
        Be(file, std::uint32_t(events.size()), 4);
        file.append(events);
    }
    return file;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    print("synth.render_60s_22k", RenderMinute(22050));
    print("synth.render_60s_44k", RenderMinute(44100));
    print("audio.callback_max", LongestCallback());

    QTemporaryDir dir;
    const QString path = dir.filePath("big.mid");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(BigMidi());
    }
    std::vector<double> analyse, import;
    for (int round = 0; round < kRounds; ++round) {
        std::array<TMidiChannelStats, 16> channels{};
        int format, tracks, ppq, notes, tempos, sustains;
        QString error, json, summary;
        analyse.push_back(timed_ms([&] {
            if (!AnalyseMidiFile(path, channels, format, tracks, ppq, notes, tempos, sustains, error)) std::abort();
        }));
        import.push_back(timed_ms([&] {
            if (!ImportMidiFile(path, "big", DefaultMidiImportOptions(), json, summary, error)) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                std::abort();
            }
        }));
    }
    print("midi.analyse_100k", median(analyse));
    print("midi.import_100k", median(import));

    TVirtualKeyboardCtrl keyboard;
    keyboard.resize(1200, 80);
    keyboard.SetOctave(3);
    for (int n = 0; n < 10; ++n) keyboard.SetKeyPressed(48 + 3 * n, true);
    keyboard.show();
    app.processEvents();
    std::vector<double> paint;
    for (int round = 0; round < 20; ++round) paint.push_back(timed_ms([&] { keyboard.repaint(); }));
    print("keyboard.paint", median(paint));

    std::vector<double> dialog;
    InstrumentEditorHook() = [](TInstrumentEditorForm& form) {
        form.show();
        form.repaint();
        return false;
    };
    for (int round = 0; round < kRounds; ++round) {
        InstrumentJson::TInstrumentRecord instrument = InstrumentJson::DefaultInstrument();
        instrument.id = 0;
        QString name = "Lead";
        dialog.push_back(timed_ms([&] { ShowInstrumentEditorDialog(nullptr, instrument, name, {}, {}); }));
    }
    print("instrument_dialog.open", median(dialog));
    return 0;
}
