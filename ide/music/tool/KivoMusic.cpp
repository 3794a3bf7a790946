// kivo-music: the music editor's window-free pieces from the command line,
// as the editor itself uses them.
//   commands [--row-ticks N] TEXT   the command objects (or null) and the check's message
//   command-text [--timed] JSON     one command object as the command column shows it
//   hz TEXT | hz --format N         frequency text to milli-hertz and back
//   check-cell COLUMN TEXT          a tracker cell's message (1..20 channels, 21 Cmd)
//   resave IN OUT                   what saving the unedited tab of IN writes
//   row-ms FILE ROW                 start time of a song row in milliseconds
//   template N                      the text of a new-music template
// Exit status: 0 done, 1 refused input, 2 usage.
#include "music/MusicText.h"
#include "music/TrackerCells.h"
#include "music/TrackerSheet.h"
#include "music/uMusicTemplates.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <cstdio>

namespace {
void Out(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
}

int Usage() {
    std::fputs("usage: kivo-music commands [--row-ticks N] TEXT | command-text [--timed] JSON | hz TEXT | "
               "hz --format N | check-cell COLUMN TEXT | resave IN OUT | row-ms FILE ROW | template N\n",
               stderr);
    return 2;
}

bool Number(const QString& text, std::int32_t& value) { return MusicText::TryParseInt(text, value); }

bool ReadSheet(const QString& path, TTrackerSheet& sheet) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Out(QString("cannot read %1: %2\n").arg(path, file.errorString()));
        return false;
    }
    QString error;
    if (!sheet.LoadTrackerText(file.readAll(), error)) {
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
        if (rest.size() == 3 && rest[0] == "--row-ticks") {
            if (!Number(rest[1], n)) return Usage();
            rowTicks = n;
            rest = rest.mid(2);
        }
        if (rest.size() != 1) return Usage();
        const auto list = TrackerCells::CommandCellToJson(rest[0]);
        QString error;
        MusicText::CheckCommandsText(error, rest[0], rowTicks, TrackerCells::FrequencyParser());
        Out(QString::fromStdString(list ? list->dump(-1, ' ', false, MusicText::Json::error_handler_t::replace) : "null") +
            "\n" + error + "\n");
        return 0;
    }
    if (command == "command-text") {
        const bool timed = a.size() == 3 && a[1] == "--timed";
        if (a.size() != (timed ? 3 : 2)) return Usage();
        const auto j = MusicText::Json::parse(a.last().toStdString(), nullptr, false);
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
            const qlonglong v = a[2].toLongLong(&ok);
            if (!ok) return Usage();
            Out(MusicText::FormatMilliHz(v) + "\n");
            return 0;
        }
        if (a.size() != 2) return Usage();
        std::int64_t mHz = 0;
        if (!MusicText::ParseMilliHz(a[1], mHz)) return 1;
        Out(QString::number(mHz) + "\n");
        return 0;
    }
    if (command == "check-cell") {
        if (a.size() != 3 || !Number(a[1], n) || n < 1 || n > TrackerCells::kCommandColumn) return Usage();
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
        QSaveFile out(a[2]);
        if (!out.open(QIODevice::WriteOnly) || out.write(sheet.TrackerToJson()) < 0 || !out.commit()) {
            Out(QString("cannot write %1: %2\n").arg(a[2], out.errorString()));
            return 1;
        }
        return 0;
    }
    if (command == "row-ms") {
        if (a.size() != 3 || !Number(a[2], n) || n < 0) return Usage();
        TTrackerSheet sheet;
        if (!ReadSheet(a[1], sheet)) return 1;
        Out(QString::number(sheet.RowStartMs(n + TrackerCells::kHeaderRows)) + "\n");
        return 0;
    }
    if (command == "template") {
        if (a.size() != 2 || !Number(a[1], n) || n < 0 || n >= uMusicTemplates::TemplateCount) return Usage();
        Out(uMusicTemplates::MusicTemplateText(n));
        return 0;
    }
    return Usage();
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return Run(app.arguments().mid(1));
}
