/*
 * Gathers independent helpers for colours, file names, list updates, file copies, message texts,
 * baud rates and window placement. They share no state, apart from the baud-rate table that both
 * rate functions index by enumerator. Most report failure by a bool; BaudTextToRate throws
 * instead.
 */
#include "shell/UtilsIDE.h"

#include <QDir>
#include <QFile>

namespace {
// 0x123456 becomes 0x563412. Swapping twice gives the low three bytes back, so one function serves
// both directions.
std::uint32_t swapRedBlue(std::uint32_t value) {
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}
}  // namespace

std::uint32_t RGBValueToTColor(std::uint32_t rgb) { return swapRedBlue(rgb); }
std::uint32_t TColorToRGBValue(std::uint32_t colour) { return swapRedBlue(colour); }

bool ContainsIgnoringAsciiCase(const QString& text, const QString& part) {
    // Only a to z are folded, so "ä" and "Ä" stay different, unlike with Qt's own case-insensitive
    // search.
    auto upper = [](QString s) {
        for (QChar& c : s)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
        return s;
    };
    return upper(text).contains(upper(part));
}

bool IsValidFileName(const QString& name) {
    // Trimmed as the runtime trims: spaces and control characters at both ends.
    qsizetype first = 0, last = name.size();
    while (first < last && name[first].unicode() <= ' ') ++first;
    while (last > first && name[last - 1].unicode() <= ' ') --last;
    if (first == last) return false;
    // The limit counts UTF-8 bytes, not characters: 131 times "ä" is 262 bytes and is refused.
    if (name.toUtf8().size() > 260) return false;
    for (QChar c : name) {
        // A NUL would cut the path short at the system call.
        if (c == QChar(0) || QStringLiteral("\"*/:<>?\\|").contains(c)) return false;
    }
    // "." and ".." name the folder itself and its parent, never a file.
    if (name == "." || name == "..") return false;
    for (const char* reserved : {"CON", "AUX", "NUL", "PRN"}) {
        // Compares the whole name, so "con" is refused and "con.txt" is accepted.
        if (name.compare(QLatin1String(reserved), Qt::CaseInsensitive) == 0) return false;
    }
    return true;
}

void EnsureExtension(QString& name, const QString& extension) {
    if (!name.contains(extension, Qt::CaseSensitive)) name += extension;
}

bool AssignItemsIfChanged(QStringList& destination, const QStringList& source, QVariantList* destinationObjects,
                          const QVariantList* sourceObjects) {
    const QVariantList none;
    const QVariantList& from = sourceObjects ? *sourceObjects : none;
    const QVariantList& to = destinationObjects ? *destinationObjects : none;
    bool differ = destination.size() != source.size();
    for (qsizetype i = 0; !differ && i < source.size(); ++i) {
        // value(i) gives an invalid QVariant past the end, so an object list may be absent or
        // shorter than the texts.
        differ = destination[i] != source[i] || from.value(i) != to.value(i);
    }
    if (!differ) return false;
    destination = source;
    // Without source objects this empties the destination's list, so no old object stays beside a
    // new text.
    if (destinationObjects) *destinationObjects = from;
    return true;
}

QString GetTempFolder() {
    QString folder = QDir::tempPath();
    if (!folder.endsWith('/')) folder += '/';
    return folder;
}

bool CopyFileOverwrite(const QString& source, const QString& destination) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    // readAll() returns what it got even after a failure; without this check a partial read would
    // replace the destination as if complete.
    if (in.error() != QFileDevice::NoError) return false;
    QString error;
    return TryWriteFileAtomically(destination, bytes, error);
}

QString AskSaveChangesText(const QString& kindNoun, const QStringList& names) {
    if (names.size() == 1) {
        return "There are unsaved changes in \"" + names[0] + "\".\r\n\r\nDo you want to save before closing?";
    }
    QString text = QString("There are unsaved changes in %1 %2:").arg(names.size()).arg(kindNoun);
    // Ten names give eight lines and then "...and 2 more".
    for (qsizetype i = 0; i < names.size() && i < 8; ++i) text += "\r\n    " + names[i];
    if (names.size() > 8) text += QString("\r\n    ...and %1 more").arg(names.size() - 8);
    return text + "\r\n\r\nDo you want to save them before closing?";
}

namespace {
// Must keep the order and length of TBaudRate, whose values are indexes here: br9600 is 6, and
// entry 6 is 9600.
constexpr std::int32_t kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,   14400,  19200,
                                       38400, 56000, 57600, 115200, 128000, 230400, 256000, 460800, 921600};
}

TBaudRate BaudTextToRate(const QString& text) {
    for (int i = 0; i < int(std::size(kBaudRates)); ++i) {
        // The text must match exactly: " 9600" or "09600" finds no entry and ends in the
        // exception.
        if (text == QString::number(kBaudRates[i])) return TBaudRate(i);
    }
    throw EIdeError("Unsupported baud rate");
}

std::int32_t BaudRateValue(TBaudRate rate) { return kBaudRates[int(rate)]; }

// Shrinks first, then moves. A 400x300 client at (1800,100) with a 416x339 frame in a 1920x1040
// area at the origin has 16 extra in width; 1800+400+16 passes 1920, so left becomes 1504 and the
// size stays.
QRect FitBoundsToWorkArea(const QRect& bounds, const QSize& frame, const QRect& workArea) {
    const int frameW = std::max(0, frame.width() - bounds.width());
    const int frameH = std::max(0, frame.height() - bounds.height());
    const int width = std::min(bounds.width(), workArea.width() - frameW);
    const int height = std::min(bounds.height(), workArea.height() - frameH);
    int left = bounds.left(), top = bounds.top();
    // QRect::right() and bottom() are one less than left plus width and top plus height, so the
    // edges are computed here.
    const int right = workArea.left() + workArea.width(), bottom = workArea.top() + workArea.height();
    if (left + width + frameW > right) left = right - width - frameW;
    if (top + height + frameH > bottom) top = bottom - height - frameH;
    // The size already fits, so pulling the window in from the left or top cannot push it past the
    // opposite edge.
    left = std::max(left, workArea.left());
    top = std::max(top, workArea.top());
    return QRect(left, top, width, height);
}
