// The music tools' row text on any bytes: the first byte is the song's ticks
// per row, the rest a rows file, split as the tools split it and each row
// parsed. Every row gives either a row object or a message, never both, and
// nothing crashes or throws.
#include "ai/uMcpResources.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int rowTicks = 1 + data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    QStringList rows;
    std::vector<int> lines;
    SplitRowsText(bytes, rows, lines);
    if (static_cast<size_t>(rows.size()) != lines.size()) std::abort();
    int last = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (lines[size_t(i)] <= last) std::abort();  // line numbers rise
        last = lines[size_t(i)];
        QString message;
        const auto row = ParseMusicRow(rows[i], rowTicks, message);
        if (row.has_value() == !message.isEmpty()) std::abort();
        if (row && !row->is_object()) std::abort();
        int note = 0;
        if (ParseNote(rows[i], note) && (note < 0 || note > 127)) std::abort();
    }
    return 0;
}
