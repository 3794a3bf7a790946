// The texts of the tracker grid's cells: what each column may hold, the
// message a wrong text gets, and the conversions between a cell's four texts
// and its JSON object. Grid column 0 is the row number, 1 + 4c .. 4 + 4c the
// Note, Inst, Vol and Dur of channel c (4 is the noise channel), 21 the
// row's commands.
#pragma once

#include "music/MusicText.h"

#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace TrackerCells {
using Json = nlohmann::ordered_json;
constexpr int kColumns = 22;
constexpr int kCommandColumn = 21;
constexpr int kHeaderRows = 2;
constexpr int kNoiseChannel = 4;

inline int ChannelOf(int column) { return (column - 1) / 4; }
inline int SubColumnOf(int column) { return (column - 1) % 4; }
inline bool IsChannelColumn(int column) { return column >= 1 && column <= 20; }

// "---" outside 0..127.
QString NoteToText(int note);
// The note-name rule on the upper-cased text, untrimmed: " C-4" is no name.
bool ParseNoteText(const QString& text, int& note);
// "440hz", "27.5hz", a note name or a MIDI note 0..127.
bool ParseFrequencyText(const QString& text, std::int64_t& milliHz);
const MusicText::TTargetParser& FrequencyParser();

// Empty when the text is valid for that sub-column (0 Note .. 3 Dur).
QString CheckCellText(bool noise, int subColumn, const QString& text);
QString CheckCommandCell(const QString& text, int rowTicks);
std::optional<Json> CommandCellToJson(const QString& text);

std::optional<Json> CellTextsToJson(const QString& note, const QString& inst, const QString& volume,
                                    const QString& duration, bool noise);
// texts: note, inst, volume, duration.
void JsonCellToTexts(const Json& cell, bool noise, QString texts[4]);

QString ColumnTitle(int column);
QString EmptyCellText(int column);

// "d:r:dly" with colons or blanks between; missing or unreadable parts are 0.
void ParseTriple(const QString& text, std::int32_t& a, std::int32_t& b, std::int32_t& c);
QString FormatTriple(std::int32_t a, std::int32_t b, std::int32_t c);
QString IntCellText(std::int32_t value);
}  // namespace TrackerCells
