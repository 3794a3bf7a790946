/*
 * Turns the captured output of a run and the log of the Output window into report text of limited
 * length. Files are split into lines as bytes and decoded line by line, then the VM's own start-up
 * and closing lines are taken off and the last lines are kept. ReadCaptureFile has one path for
 * files that fit in MaxTailBytes and another for larger ones, and both must count lines alike.
 * ProgramOutputReport reads both capture files through it and sorts the error lines into those of
 * the program and those of system libraries.
 */
#include "ai/uMcpOutput.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace uMcpOutput {

namespace {

// Windows-1252's 0x80..0x9F; the rest of the page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A line feed at the end opens no further line, so "a\nb\n" gives two lines, while an empty line
// in the middle is kept. One carriage return before the line feed is dropped.
std::vector<QByteArray> SplitLines(const QByteArray& data) {
    std::vector<QByteArray> lines;
    qsizetype from = 0;
    while (from < data.size()) {
        qsizetype nl = data.indexOf('\n', from);
        qsizetype end = nl < 0 ? data.size() : nl;
        QByteArray line = data.mid(from, end - from);
        if (line.endsWith('\r')) line.chop(1);
        lines.push_back(std::move(line));
        if (nl < 0) break;
        from = nl + 1;
    }
    return lines;
}

QStringList Decoded(const std::vector<QByteArray>& lines) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(lines.size()));
    for (const auto& line : lines) out << DecodeLine(line);
    return out;
}

// Used from the last line backwards, so blank lines inside the output stay. Blank lines the
// program printed at its very end go too and are not counted.
bool IsTrailer(const QString& line) { return line.trimmed().isEmpty() || line.contains("KIVO VM execution ended."); }

QString Joined(const QStringList& lines, qsizetype from) {
    QString text;
    for (qsizetype i = from; i < lines.size(); ++i) text += lines[i] + '\n';
    return text;
}

// What the audio and display libraries print when this machine lacks the
// device (no sound card, no sound server): not errors of the program.
bool IsDeviceMessage(const QString& line) {
    static const char* const prefixes[] = {"ALSA lib ", "ALSA: ", "alsa: ", "Cannot connect to server",
                                           "jack server is not running", "JackShm", "Jack: ", "pulseaudio",
                                           "PulseAudio", "Fontconfig ", "libEGL ", "MESA-LOADER", "XDG_RUNTIME_DIR"};
    const QString trimmed = line.trimmed();
    return std::any_of(std::begin(prefixes), std::end(prefixes),
                       [&](const char* p) { return trimmed.startsWith(QLatin1String(p)); });
}

}  // namespace

// The choice is made for the whole line: one byte sequence that is not UTF-8 has all its bytes
// read again as Windows-1252. Other lines are not affected.
QString DecodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    text.clear();
    text.reserve(bytes.size());
    for (char c : bytes) {
        // char may be signed, and 0x93 would then be negative and miss the range. As unsigned it
        // gives index 0x13 and the quote U+201C.
        auto b = static_cast<unsigned char>(c);
        text += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return text;
}

// A checksum line ends the report wherever it stands. Without one, the report must open with the
// VM's parameter line, and it runs through the loading line and the known header lines after it.
// If the loading line never came, everything counts as start-up.
int SkipVmStartup(const QStringList& lines) {
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].trimmed() == "Checksum verified successfully" ||
            lines[i].startsWith("Warning: Checksum does not match"))
            return i + 1;
    }
    if (lines.isEmpty() || !lines[0].startsWith("VM: Processing parameters")) return 0;
    int i = 0;
    while (i < lines.size() && lines[i].trimmed() != "VM: Loading program...") ++i;
    if (i == lines.size()) return static_cast<int>(lines.size());
    static const char* const prefixes[] = {"Loading program: ", "Valid KIVO program", "Compilation date:", "Functions:",
                                           "Program SHA-256:"};
    // The first step passes the loading line itself. The loop then stops at the first line with
    // none of the prefixes, which is the program's own.
    for (++i; i < lines.size(); ++i) {
        bool isPrefix = std::any_of(std::begin(prefixes), std::end(prefixes),
                                    [&](const char* p) { return lines[i].startsWith(QLatin1String(p)); });
        if (!isPrefix) break;
    }
    return i;
}

// A file that cannot be opened gives the same empty result as an empty one. maxLines limits Text
// only, and Total still counts the program's lines that are not shown.
TCapture ReadCaptureFile(const QString& path, int maxLines, bool dropStartup) {
    TCapture out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return out;
    const qint64 size = file.size();
    if (size <= MaxTailBytes) {
        QStringList lines = Decoded(SplitLines(file.readAll()));
        qsizetype start = dropStartup ? SkipVmStartup(lines) : 0;
        if (dropStartup)
            while (lines.size() > start && IsTrailer(lines.back())) lines.removeLast();
        out.Total = lines.size() - start;
        // With 120 lines, 20 of them start-up, and maxLines 30, Total is 100 and start moves from
        // 20 to 90.
        if (out.Total > maxLines) start = lines.size() - maxLines;
        out.Text = Joined(lines, start);
        return out;
    }
    // A large file: the start-up report from its head, the lines shown from
    // its tail, and the count in blocks.
    qsizetype start = 0;
    if (dropStartup) {
        std::vector<QByteArray> head = SplitLines(file.read(64 * 1024));
        // The read may have ended inside a line, and half a line could fail to match the start-up
        // texts.
        if (!head.empty()) head.pop_back();  // cut through
        start = SkipVmStartup(Decoded(head));
    }
    // The head read has moved the position, and the count must cover the whole file.
    file.seek(0);
    qint64 lineCount = 0;
    char last = '\n';
    for (;;) {
        QByteArray block = file.read(1024 * 1024);
        if (block.isEmpty()) break;
        lineCount += block.count('\n');
        last = block.back();
    }
    // A last line without a line feed counts as well, as it does in SplitLines.
    if (last != '\n') ++lineCount;
    file.seek(size - MaxTailBytes);
    QByteArray tail = file.read(MaxTailBytes);
    // The tail most likely begins inside a line, perhaps inside a character, so all up to the
    // first line feed goes. A tail without one leaves nothing to show.
    qsizetype firstBreak = tail.indexOf('\n');
    tail.remove(0, firstBreak < 0 ? tail.size() : firstBreak + 1);
    QStringList lines = Decoded(SplitLines(tail));
    qint64 removed = 0;
    if (dropStartup)
        while (!lines.isEmpty() && IsTrailer(lines.back())) {
            lines.removeLast();
            ++removed;
        }
    // start comes from the head and removed from the tail, and the count covers both: 100000 lines
    // with 12 of start-up and 1 trailer give 99987.
    out.Total = std::max<qint64>(0, lineCount - start - removed);
    // Long lines can leave fewer than maxLines in the tail, so its own size is a limit too.
    qint64 shown = std::min<qint64>({out.Total, maxLines, lines.size()});
    out.Text = Joined(lines, lines.size() - static_cast<qsizetype>(shown));
    return out;
}

QString ProgramOutputReport(const QString& outFile, const QString& errFile, int maxLines) {
    TCapture output = ReadCaptureFile(outFile, maxLines, true);
    // More than the 100 errors shown: the libraries' lines are counted apart.
    TCapture errors = ReadCaptureFile(errFile, 1000, false);
    QString report;
    if (output.Total > 0) {
        report = (maxLines < output.Total
                      ? QString("## What it printed (the last %1 of %2 lines)").arg(maxLines).arg(output.Total)
                      : QString("## What it printed (%1 lines)").arg(output.Total)) +
                 '\n' + output.Text;
    } else {
        report = "## What it printed\n(nothing)\n";
    }
    QStringList runtime, device;
    for (const QString& line : errors.Text.split('\n'))
        (IsDeviceMessage(line) ? device : runtime) << line;
    // The text ends with a line feed, so the split leaves an empty last piece, which lands in
    // runtime. 101 pieces are thus 100 lines and the piece that makes the joined text end with a
    // line feed.
    if (runtime.size() > 101) runtime = runtime.mid(runtime.size() - 101);
    const QString runtimeText = runtime.join('\n');
    if (!runtimeText.trimmed().isEmpty()) report += "\n## Runtime errors\n" + runtimeText + (runtimeText.endsWith('\n') ? "" : "\n");
    if (!device.isEmpty()) {
        report += QString("\n## Messages of the system's libraries (%1 lines, about a device this machine lacks, such as "
                          "a sound card: not errors of the program)\n")
                      .arg(device.size());
        // Three lines serve as a sample and the rest become a number: of 10, three are shown and 7
        // counted.
        for (qsizetype i = 0; i < std::min<qsizetype>(3, device.size()); ++i) report += device[i] + '\n';
        if (device.size() > 3) report += QString("(%1 more like them)\n").arg(device.size() - 3);
    }
    return report;
}

QString OutputWindowTail(const QStringList* logLines, int maxLines) {
    const QString nothing = "## Output window of KIVO IDE\n(nothing)\n";
    if (!logLines) return nothing;
    qsizetype n = logLines->size();
    while (n > 0 && (*logLines)[n - 1].trimmed().isEmpty()) --n;
    if (n == 0) return nothing;
    // n no longer includes the blank lines at the end. With 250 lines and maxLines 100, first is
    // 150 and the heading says the last 100 of 250.
    qsizetype first = std::max<qsizetype>(0, n - maxLines);
    QString text = first == 0 ? QString("## Output window of KIVO IDE (%1 lines)").arg(n)
                              : QString("## Output window of KIVO IDE (the last %1 of %2 lines)").arg(n - first).arg(n);
    text += '\n';
    for (qsizetype i = first; i < n; ++i) text += (*logLines)[i] + '\n';
    return text;
}

}  // namespace uMcpOutput
