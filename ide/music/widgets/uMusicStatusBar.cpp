/*
 * Paints the bar from the widget's public fields: paintEvent passes them to the free function
 * Paint, which works from its arguments alone and keeps no state. Paint fits both texts through
 * ShortenText and colours the meters through MeterColour. Nothing here asks for a repaint when a
 * field changes, so new values show at the next one.
 */
#include "music/widgets/uMusicStatusBar.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace uMusicStatusBar {
namespace {
QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); }
}  // namespace

QString ShortenText(const QFontMetrics& metrics, const QString& text, int width) {
    if (metrics.horizontalAdvance(text) <= width) return text;
    QString t = text;
    while (t.size() > 4 && metrics.horizontalAdvance(t + "…") > width) t.chop(1);
    return t + "…";
}

QColor MeterColour(int level) {
    if (level > 216) return Rgb(0xE85F5F);
    if (level > 152) return Rgb(0xFFE066);
    return Rgb(0x66FF66);
}

void Paint(QPainter& p, int w, int h, const QString& status, const QString& validation, std::uint32_t validationColour,
           const int levels[5]) {
    p.fillRect(0, 0, w, h, Rgb(0x32281F));
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(12);
    p.setFont(mono);
    QFontMetrics fm(mono);
    const int textY = (h - fm.height()) / 2;
    // A width of 800 puts the meters at 406; at 406 or less they start at 12 and the status text
    // gets a negative width.
    const int left = std::max(12, w - 394);
    p.setPen(Rgb(0xB5C8DA));
    p.drawText(12, textY + fm.ascent(), ShortenText(fm, status, left - 24));

    QFont small("DejaVu Sans");
    small.setPixelSize(9);
    const QFontMetrics sm(small);
    // At 800 wide this is 176 / 5 = 35, so the meters end at 406 + 5 * 35 + 4 * 6 = 605, left of
    // the validation text, which starts at 618 at its full 170.
    const int m = std::max(12, (w - 194 - left - 24) / 5);
    const int bottom = h - sm.height() - 1;
    static const char* const labels[5] = {"CH0", "CH1", "CH2", "CH3", "NSE"};
    p.setFont(small);
    for (int i = 0; i < 5; ++i) {
        const int x = left + i * (m + 6);
        p.fillRect(x, 2, m, bottom - 2, Rgb(0x19140F));
        const int v = std::clamp(levels[i], 0, 255);
        if (v > 0) {
            // The floor of 1 keeps a very quiet channel visible; 255 fills the whole trough.
            const int bar = std::max(1, v * (bottom - 2) / 255);
            p.fillRect(x + 1, bottom - bar, m - 2, bar, MeterColour(v));
        }
        p.setPen(Rgb(0xB5A89A));
        p.drawText(QRect(x, bottom + 1, m, sm.height()), Qt::AlignHCenter | Qt::AlignTop, labels[i]);
    }

    p.setFont(mono);
    p.setPen(Rgb(validationColour));
    const QString right = ShortenText(fm, validation, 170);
    p.drawText(w - 12 - fm.horizontalAdvance(right), textY + fm.ascent(), right);
}
}  // namespace uMusicStatusBar

TMusicStatusBar::TMusicStatusBar(QWidget* parent) : QWidget(parent) { setFixedHeight(36); }

void TMusicStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    uMusicStatusBar::Paint(p, width(), height(), status, validation, validationColour, levels);
}
