// The output window's fixed texts and its message-list icons, without a window.
#pragma once

#include "shell/IdeServices.h"

#include <QStringList>

namespace uOutputLog {
// The icon of a message-list entry for the caller's raw colour value.
int ImageIndexForColor(TColor raw);
// The console header of start-up: rule, "Output Console", rule.
QStringList ConsoleHeaderLines();
constexpr TColor ConsoleHeaderColor = 0xFFC257;
// The build title block: a rule, five lines of the product name in large
// letters, the rule again; with their colours (not mapped by the theme).
QString TitleRule();
QStringList TitleArtLines();
constexpr TColor TitleRuleColor = 0xFF0000;
constexpr TColor TitleArtColor = 0x00A5FF;
// Lines the log keeps at least: the AI tools read the last 1000.
constexpr int MaxLogLines = 20000;
}  // namespace uOutputLog
