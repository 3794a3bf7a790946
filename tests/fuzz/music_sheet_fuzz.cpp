// Arbitrary bytes as a .kms file through the music editor's reader and
// writer and the preview's song builder, and as a command cell and a
// clipboard text through the checks and Paste. Nothing may crash, leak or
// grow beyond the editor's bounds; saving again must give the same file.
#include "music/MusicText.h"
#include "music/TrackerCells.h"
#include "music/TrackerSheet.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    if (size > 200000) return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    TTrackerSheet sheet;
    QString error;
    if (sheet.LoadTrackerText(bytes, error)) {
        sheet.ValidateSong();
        // Texts the reader cannot show (a period "NXX") go at the first save;
        // from the second on, saving is stable.
        auto resave = [&](const QByteArray& text) {
            TTrackerSheet s;
            if (!s.LoadTrackerText(text, error)) std::abort();
            return s.TrackerToJson();
        };
        const QByteArray saved = resave(sheet.TrackerToJson());
        if (resave(saved) != saved) std::abort();
        try {
            const auto song = MusicText::SongFromJson(saved);
            if (song->instruments.size() > 256) std::abort();
        } catch (const EIdeError&) {
            std::abort();  // the writer's text is always an object
        }
        sheet.RowStartMs(sheet.RowCount());
    } else if (error.isEmpty()) {
        std::abort();
    }
    try {
        const auto song = MusicText::SongFromJson(bytes);
        if (song->instruments.size() > 256) std::abort();
    } catch (const EIdeError&) {
    }

    const QString text = QString::fromUtf8(bytes);
    MusicText::CommandsFromText(text, TrackerCells::FrequencyParser());
    QString message;
    MusicText::CheckCommandsText(message, text, 8, TrackerCells::FrequencyParser());
    for (int sub = 0; sub < 4; ++sub) {
        TrackerCells::CheckCellText(false, sub, text);
        TrackerCells::CheckCellText(true, sub, text);
    }
    TTrackerSheet pasted;
    pasted.ResetUndo();
    pasted.SetCursor(1 + static_cast<int>(size % 21), 2 + static_cast<int>(size % 4));
    pasted.Paste(text);
    if (pasted.SongRows() > TTrackerSheet::kMaxSongRows) std::abort();
    pasted.Undo();
    return 0;
}
