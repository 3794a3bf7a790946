/*
 * Supplies the output log's fixed header and title lines and picks a list icon by colour value.
 */
#include "shell/uOutputLog.h"

namespace uOutputLog {
// Only exact values match; a slightly different shade gets icon 0.
int ImageIndexForColor(TColor raw) {
    switch (raw) {
        case 0x0000FF: return 2;
        case 0x00A5FF: return 5;
        case 0x00FFFF: return 1;
        case 0xFF0000: return 4;
        case 0xFFFFFF: return 3;
        default: return 0;
    }
}

QStringList ConsoleHeaderLines() {
    const QString rule(69, '-');
    return {rule, "                        Output Console                               ", rule};
}

QString TitleRule() { return QString(69, '_'); }

QStringList TitleArtLines() {
    static const char* const k[] = {" _   __", "| | / /", "| |/ / ", "| |\\ \\ ", "|_| \\_\\"};
    static const char* const i[] = {" _____ ", "|_   _|", "  | |  ", " _| |_ ", "|_____|"};
    static const char* const v[] = {"__    __", "\\ \\  / /", " \\ \\/ / ", "  \\  /  ", "   \\/   "};
    static const char* const o[] = {" ____ ", "/ __ \\", "||  ||", "||__||", "\\____/"};
    QStringList lines;
    // Each row is 17 spaces plus one slice per letter, 7 + 7 + 8 + 6 characters. All slices of a
    // letter need the same width, or the letters after it shift.
    for (int row = 0; row < 5; ++row) {
        lines << (QString(17, ' ') + k[row] + i[row] + v[row] + o[row]);
    }
    return lines;
}
}  // namespace uOutputLog
