/*
 * Formats and reads the panel's numbers independently of the user's locale, and checks a node
 * combo against the project.
 */
#include "scenes/editor/uSceneFields.h"

#include "shell/uProjectManager.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace uSceneFields {
QString FloatText(double value) { return QLocale::c().toString(value, 'g', 7); }

double ParseFloatOr(const QString& text, double fallback) {
    QString t = text.trimmed();
    // "1,5" reads as 1.5, but "1,234.5" becomes "1.234.5" and gives the fallback.
    t.replace(',', '.');
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok && std::isfinite(v) ? v : fallback;
}

int SmoothPercent(double smooth) {
    // clamp lets NaN through, and casting it to int is undefined.
    if (std::isnan(smooth)) return 0;
    return static_cast<int>(std::clamp(std::nearbyint(smooth * 100.0), 0.0, 100.0));
}

bool ComboNodesStale(const QList<std::int32_t>& ids, const QStringList& texts, const QList<TProjectNode*>& nodes) {
    const qsizetype want = nodes.size() + 1;
    if (ids.size() != want || texts.size() != want) return true;
    for (qsizetype i = 0; i < nodes.size(); ++i)
        if (ids[i + 1] != nodes[i]->ID || texts[i + 1] != nodes[i]->Name) return true;
    return false;
}
}  // namespace uSceneFields
