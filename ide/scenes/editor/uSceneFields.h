// The side panel's number fields and resource combos, window-free: the
// seven-digit number text and its lenient reading, the smoothing percentage,
// and whether a combo of project nodes still matches the project.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TProjectNode;

namespace uSceneFields {
// General format, 7 significant digits, "." whatever the locale.
QString FloatText(double value);
// Trimmed, "," read as ".", the default for anything but a finite number.
double ParseFloatOr(const QString& text, double fallback);
// The camera smoothing (0..1 in the room) as the panel's whole percent.
int SmoothPercent(double smooth);

// A combo lists a "none" item (id -1) and then the nodes; `ids` is its
// companion, `texts` its items.
bool ComboNodesStale(const QList<std::int32_t>& ids, const QStringList& texts, const QList<TProjectNode*>& nodes);
}  // namespace uSceneFields
