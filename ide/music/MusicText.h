// Row commands as the one line of text the tracker's command column shows
// ("TEMPO 60; @4 DUTY 0 25"), frequencies as text, and the preview's song
// built from tracker music JSON.
#pragma once

#include "music/TSongDef.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace MusicText {
using Json = nlohmann::ordered_json;
// Turns a tone-slide target word into milli-hertz; false when it is none.
using TTargetParser = std::function<bool(const QString& word, std::int64_t& milliHz)>;

// A decimal integer with an optional sign that fits 32 bits; nothing else
// (no blanks, no wrap-around).
bool TryParseInt(const QString& text, std::int32_t& value);
// Characters below 33 removed at both ends.
QString TrimText(const QString& text);

// The command objects of a text, each with its tick; none when it holds no
// command. Pieces it cannot read are dropped.
std::optional<Json> CommandsFromText(const QString& text, const TTargetParser& parser);
// Empty when the text is good, else the first problem.
void CheckCommandsText(QString& error, const QString& text, int rowTicks, const TTargetParser& parser);
QString CommandToText(const Json* command);
QString TimedCommandToText(const Json* command);
std::optional<Json> CommandFromText(const QString& text, const TTargetParser& parser);
bool ParseTickPrefix(const QString& piece, int& tick, QString& commandText, QString& error);

bool ParseMilliHz(const QString& text, std::int64_t& milliHz);
QString FormatMilliHz(std::int64_t milliHz);

// Raises EIdeError for text that is no JSON object; lenient about the rest.
// Instrument ids outside 0..255 are ignored.
std::unique_ptr<TSongDef> SongFromJson(const QByteArray& utf8);
TSongInstrument DefaultSongInstrument();
TSongInstrument MakeSongInstrument(const QString& typeText, const QString& waveText, const QString& noiseModeText,
                                   std::int32_t volume, std::int32_t duty, std::int32_t decayTicks,
                                   std::int32_t slideTargetPeriod, std::int32_t slideTicks, std::int32_t attackMs,
                                   std::int32_t decayMs, std::int32_t sustain, std::int32_t releaseMs,
                                   std::int32_t vibratoDepth, std::int32_t vibratoRate, std::int32_t vibratoDelay,
                                   std::int32_t pwmDepth, std::int32_t pwmRate, std::int32_t pwmDelay,
                                   std::int32_t tremoloDepth, std::int32_t tremoloRate, std::int32_t tremoloDelay);
}  // namespace MusicText
