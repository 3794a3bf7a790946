// kivo-music: the music editor's window-free pieces from the command line,
// as the editor itself uses them.
//   commands [--row-ticks N] TEXT   the command objects (or null) and the check's message
//   command-text [--timed] JSON     one command object as the command column shows it
//   hz TEXT | hz --format N         frequency text to milli-hertz and back
//   check-cell COLUMN TEXT          a tracker cell's message (1..20 channels, 21 Cmd)
//   resave IN OUT                   what saving the unedited tab of IN writes
//   row-ms FILE ROW                 start time of a song row in milliseconds
//   template N                      the text of a new-music template
//   import-midi [options] IN.mid OUT.kms   a MIDI file as a tracker document
//   analyse IN.mid                  a MIDI file's counts and channel rows
//   render [--rate R] [--max-seconds S] IN.kms OUT.raw   the preview's samples
// Exit status: 0 done, 1 refused input, 2 usage.
#include "music/MusicText.h"
#include "music/TrackerCells.h"
#include "music/TrackerSheet.h"
#include "shell/JsonReader.h"
#include "music/uKmuPlayer.h"
#include "music/uMidiImporter.h"
#include "music/uMusicTemplates.h"
#include "shell/IdeServices.h"
#include "shell/uAtomicWrite.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {
// Writes by byte count, so a NUL inside the text does not cut the output short, as it would with
// fputs.
void Out(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
}

// Hands back status 2, so a command can leave with "return Usage();" at the point where its
// arguments fail.
int Usage() {
    std::fputs("usage: kivo-music commands [--row-ticks N] TEXT | command-text [--timed] JSON | hz TEXT | "
               "hz --format N | check-cell COLUMN TEXT | resave IN OUT | row-ms FILE ROW | template N |\n"
               "  import-midi [--quantization 0|1|2] [--strategy 0|1|2] [--no-drums] [--no-sustain] [--no-bends]\n"
               "    [--no-vibrato] [--no-loop] [--volume N] [--target CHANNEL=TARGET]... [--name NAME] IN.mid OUT.kms |\n"
               "  analyse IN.mid | render [--rate 22050|44100] [--max-seconds S] IN.kms OUT.raw\n",
               stderr);
    return 2;
}

bool Number(const QString& text, std::int32_t& value) { return MusicText::TryParseInt(text, value); }

// A refusal: "error: " and the message on standard error.
int Refused(const QString& message) {
    // The temporary byte array lives until the end of this statement, which keeps constData()
    // valid while fputs reads it.
    std::fputs(("error: " + message + "\n").toUtf8().constData(), stderr);
    return 1;
}

// Options and file names may be mixed in any order; the first name is read and the second is
// written. A repeated option overrides the earlier one, except that --target adds up over
// different channels.
int ImportMidi(const QStringList& a) {
    TMidiImportOptions options = DefaultMidiImportOptions();
    QString name;
    QStringList files;
    std::int32_t n = 0;
    for (int i = 0; i < a.size(); ++i) {
        const QString& o = a[i];
        const bool hasValue = i + 1 < a.size();
        // n is range-checked before it is stored, and ++i then steps over the value. A missing or
        // bad value fails the whole condition and falls through to the "--" test below, so
        // "--volume 300" ends as a usage error and 300 is not taken for a file name.
        if (o == "--quantization" && hasValue && Number(a[i + 1], n) && n >= 0 && n <= 2) options.Quantization = n, ++i;
        else if (o == "--strategy" && hasValue && Number(a[i + 1], n) && n >= 0 && n <= 2) options.Strategy = n, ++i;
        else if (o == "--volume" && hasValue && Number(a[i + 1], n) && n >= 0 && n <= 255) options.MasterVolume = n, ++i;
        else if (o == "--name" && hasValue) name = a[++i];
        else if (o == "--target" && hasValue) {
            // Channels count from 1 on the command line and from 0 in the array: "10=3" stores 3
            // in entry 9. The range check must come before the index is formed.
            const QStringList pair = a[++i].split('=');
            std::int32_t channel = 0, target = 0;
            if (pair.size() != 2 || !Number(pair[0], channel) || !Number(pair[1], target) || channel < 1 || channel > 16 ||
                target < 0 || target > 6)
                return Usage();
            options.ChannelTargets[size_t(channel - 1)] = target;
        } else if (o == "--no-drums") options.ImportDrums = false;
        else if (o == "--no-sustain") options.SustainPedal = false;
        else if (o == "--no-bends") options.PitchBendSlides = false;
        else if (o == "--no-vibrato") options.ModulationVibrato = false;
        else if (o == "--no-loop") options.Loop = false;
        else if (o.startsWith("--")) return Usage();
        else files << o;
    }
    if (files.size() != 2) return Usage();
    // completeBaseName drops just the last suffix, so "song.v2.mid" gives "song.v2". An empty
    // --name ends up here too.
    if (name.isEmpty()) name = QFileInfo(files[0]).completeBaseName();
    QString json, summary, error;
    if (!ImportMidiFile(files[0], name, options, json, summary, error)) return Refused(error);
    // Reached only after the conversion succeeded, so a refused MIDI file leaves the output path
    // alone.
    if (!TryWriteFileAtomically(files[1], json.toUtf8(), error)) return Refused(error);
    Out(summary + "\n");
    return 0;
}

int Analyse(const QStringList& a) {
    if (a.size() != 1) return Usage();
    std::array<TMidiChannelStats, 16> channels{};
    int format = 0, tracks = 0, ppq = 0, notes = 0, tempos = 0, sustains = 0;
    QString error;
    if (!AnalyseMidiFile(a[0], channels, format, tracks, ppq, notes, tempos, sustains, error)) return Refused(error);
    Out(QString("format %1\ntracks %2\nppq %3\nnotes %4\ntempo events %5\nsustain events %6\n")
            .arg(format).arg(tracks).arg(ppq).arg(notes).arg(tempos).arg(sustains));
    // c is passed from 0, unlike the channel numbers of --target. Each channel makes one line of
    // five cells parted by tabs, used or not.
    for (int c = 0; c < 16; ++c) {
        const std::array<QString, 5> cells = MidiChannelCells(channels[size_t(c)], c);
        Out(QStringList(cells.begin(), cells.end()).join('\t') + "\n");
    }
    return 0;
}

// Loads the song, plays it block by block into memory and writes the samples in one go at the end.
// Without options it runs at 22050 frames a second for at most 600 seconds.
int Render(const QStringList& a) {
    int rate = 22050;
    double seconds = 600;
    QStringList files;
    for (int i = 0; i < a.size(); ++i) {
        bool ok = false;
        if (a[i] == "--rate" && i + 1 < a.size()) {
            rate = a[++i].toInt(&ok);
            if (!ok || (rate != 22050 && rate != 44100)) return Usage();
        } else if (a[i] == "--max-seconds" && i + 1 < a.size()) {
            seconds = a[++i].toDouble(&ok);
            if (!ok || !(seconds >= 0) || seconds > 86400) return Usage();
        } else if (a[i].startsWith("--")) return Usage();
        else files << a[i];
    }
    if (files.size() != 2) return Usage();
    // As a tab's preview gets it: the editor's reader, then its writer.
    TTrackerSheet sheet;
    QString error;
    QString reason;
    const auto text = JsonReader::TryReadFile(files[0], JsonReader::Song, &reason);
    if (!text) return Refused(QString("cannot read %1: %2").arg(files[0], reason));
    if (!sheet.LoadTrackerText(*text, error)) return Refused(error);
    std::unique_ptr<TSongDef> song;
    try {
        song = MusicText::SongFromJson(sheet.TrackerToJson());
    } catch (const EIdeError& e) {
        return Refused(e.Message);
    }
    // The player takes over the song; the local pointer is null from here on.
    TKmuPlayer player(std::move(song), rate);
    player.Restart();
    // The limit counts frames, not samples: 0.5 seconds at 22050 give 11025. With 0 seconds the
    // loop never runs and an empty file is written.
    const std::int64_t limit = static_cast<std::int64_t>(seconds * rate);
    constexpr int kBlock = 1024;
    QByteArray samples;
    std::int64_t frames = 0;
    // Two samples per frame, hence twice the block size here and in the copying loop.
    std::int16_t block[2 * kBlock];
    while (frames < limit) {
        // The last block shrinks to fit the limit: 1500 frames are asked for as 1024 and then 476.
        const int want = static_cast<int>(std::min<std::int64_t>(kBlock, limit - frames));
        const int got = player.Render(block, want);
        for (int i = 0; i < 2 * got; ++i) {
            // Going through an unsigned type makes the shift bring in zeros, and the low byte goes
            // first whatever the machine's byte order: -2 is stored as FE FF.
            const auto v = static_cast<std::uint16_t>(block[i]);
            samples.append(char(v & 0xFF)).append(char(v >> 8));
        }
        frames += got;
        // A short block is taken as the end of the song. Without this, a player that returns 0
        // frames would keep the loop running for ever.
        if (got < want) break;
    }
    if (!TryWriteFileAtomically(files[1], samples, error)) return Refused(error);
    Out(QString("frames %1\n").arg(frames));
    return 0;
}

// Prints its own message on standard output, so callers just return 1. After false the sheet may
// be half filled and must not be used.
bool ReadSheet(const QString& path, TTrackerSheet& sheet) {
    QString reason;
    const auto text = JsonReader::TryReadFile(path, JsonReader::Song, &reason);
    if (!text) {
        Out(QString("cannot read %1: %2\n").arg(path, reason));
        return false;
    }
    QString error;
    if (!sheet.LoadTrackerText(*text, error)) {
        Out(error + "\n");
        return false;
    }
    return true;
}

int Run(const QStringList& a) {
    if (a.isEmpty()) return Usage();
    const QString command = a[0];
    std::int32_t n = 0;
    if (command == "commands") {
        int rowTicks = 8;
        QStringList rest = a.mid(1);
        // The option counts only in front of the text, and the text must be a single argument, so
        // commands with spaces need quoting in the shell.
        if (rest.size() == 3 && rest[0] == "--row-ticks") {
            if (!Number(rest[1], n)) return Usage();
            rowTicks = n;
            rest = rest.mid(2);
        }
        if (rest.size() != 1) return Usage();
        const auto list = TrackerCells::CommandCellToJson(rest[0]);
        QString error;
        // The check runs even when the parse gave nothing, since both results are printed. A
        // faulty text is still an answered question and ends with status 0.
        MusicText::CheckCommandsText(error, rest[0], rowTicks, TrackerCells::FrequencyParser());
        // Indent -1 keeps the JSON on one line, so the message is on the line after it. The
        // replace handler swaps invalid UTF-8 for a replacement character where dump would
        // otherwise throw.
        Out(QString::fromStdString(list ? list->dump(-1, ' ', false, MusicText::Json::error_handler_t::replace) : "null") +
            "\n" + error + "\n");
        return 0;
    }
    if (command == "command-text") {
        const bool timed = a.size() == 3 && a[1] == "--timed";
        if (a.size() != (timed ? 3 : 2)) return Usage();
        const auto j = JsonReader::ParseOrDiscarded<MusicText::Json>(a.last().toUtf8(), JsonReader::Message);
        if (j.is_discarded()) {
            Out("not JSON\n");
            return 1;
        }
        Out((timed ? MusicText::TimedCommandToText(&j) : MusicText::CommandToText(&j)) + "\n");
        return 0;
    }
    if (command == "hz") {
        if (a.size() == 3 && a[1] == "--format") {
            bool ok = false;
            // Read as 64 bits, because Number stops at 32 and milli-hertz values grow a thousand
            // times faster than hertz.
            const qlonglong v = a[2].toLongLong(&ok);
            if (!ok) return Usage();
            Out(MusicText::FormatMilliHz(v) + "\n");
            return 0;
        }
        if (a.size() != 2) return Usage();
        std::int64_t mHz = 0;
        // Refused text prints nothing; status 1 is the whole answer.
        if (!MusicText::ParseMilliHz(a[1], mHz)) return 1;
        Out(QString::number(mHz) + "\n");
        return 0;
    }
    if (command == "check-cell") {
        if (a.size() != 3 || !Number(a[1], n) || n < 1 || n > TrackerCells::kCommandColumn) return Usage();
        // The command column has a checker of its own, given 8 ticks per row, the same default as
        // a new sheet. Other columns are split into channel and sub-column, and the noise channel
        // is checked by different rules.
        const QString message = n == TrackerCells::kCommandColumn
                                    ? TrackerCells::CheckCommandCell(a[2], 8)
                                    : TrackerCells::CheckCellText(TrackerCells::ChannelOf(n) == TrackerCells::kNoiseChannel,
                                                                  TrackerCells::SubColumnOf(n), a[2]);
        Out(message + "\n");
        return 0;
    }
    if (command == "resave") {
        if (a.size() != 3) return Usage();
        TTrackerSheet sheet;
        if (!ReadSheet(a[1], sheet)) return 1;
        QString error;
        if (!TryWriteFileAtomically(a[2], sheet.TrackerToJson(), error)) return Refused(error);
        return 0;
    }
    if (command == "row-ms") {
        if (a.size() != 3 || !Number(a[2], n) || n < 0) return Usage();
        TTrackerSheet sheet;
        if (!ReadSheet(a[1], sheet)) return 1;
        // ROW counts song rows from 0, while RowStartMs expects a grid row, so the header rows are
        // added.
        Out(QString::number(sheet.RowStartMs(n + TrackerCells::kHeaderRows)) + "\n");
        return 0;
    }
    if (command == "template") {
        if (a.size() != 2 || !Number(a[1], n) || n < 0 || n >= uMusicTemplates::TemplateCount) return Usage();
        // Printed without an added line break, so redirected output holds exactly the template
        // text.
        Out(uMusicTemplates::MusicTemplateText(n));
        return 0;
    }
    if (command == "import-midi") return ImportMidi(a.mid(1));
    if (command == "analyse") return Analyse(a.mid(1));
    if (command == "render") return Render(a.mid(1));
    return Usage();
}
}  // namespace

int main(int argc, char** argv) {
    // Supplies the decoded argument list; no event loop is started, as the commands run straight
    // through.
    QCoreApplication app(argc, argv);
    return Run(app.arguments().mid(1));
}
