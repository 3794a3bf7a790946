// The music editor's painted status bar: the status line on the left, the
// five channel meters, the validation indicator on the right.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QFontMetrics;
class QPainter;

namespace uMusicStatusBar {
// Cut from the end until the text and "…" fit (never below 4 characters);
// the text as it is when it fits.
QString ShortenText(const QFontMetrics& metrics, const QString& text, int width);
QColor MeterColour(int level);
void Paint(QPainter& painter, int width, int height, const QString& status, const QString& validation,
           std::uint32_t validationColour, const int levels[5]);
}  // namespace uMusicStatusBar

class TMusicStatusBar : public QWidget {
public:
    explicit TMusicStatusBar(QWidget* parent = nullptr);
    QString status = "Ready", validation;
    std::uint32_t validationColour = 0x9AA0AE;
    int levels[5] = {};

protected:
    void paintEvent(QPaintEvent*) override;
};
