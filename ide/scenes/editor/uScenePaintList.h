#pragma once
// Drawing calls kept as a list instead of drawn: a picture that is painted
// again on every repaint (the state overlay) records what it would draw,
// and only when the list differs from the one that made the picture is the
// picture drawn anew. Two lists are equal when they draw the same pixels:
// the same calls in the same order, with equal pens, brushes, fonts, texts
// and the very same images.
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <vector>

class QPainter;

class TScenePaintList {
public:
    void setPen(const QPen& pen);
    void setPen(Qt::PenStyle style) { setPen(QPen(style)); }
    void setPen(const QColor& colour) { setPen(QPen(colour)); }
    void setBrush(const QBrush& brush);
    void setBrush(Qt::BrushStyle style) { setBrush(QBrush(style)); }
    void setFont(const QFont& font);
    void drawEllipse(QPointF centre, double rx, double ry);
    void drawLine(QPointF a, QPointF b);
    void drawPolyline(const QPointF* points, int count);
    void drawRoundedRect(const QRectF& rect, double rx, double ry);
    void drawText(QPointF baseline, const QString& text);
    void drawImage(QPointF topLeft, const QImage& image);
    void fillRect(const QRectF& rect, const QColor& colour);

    // Draws the calls, in order, with painter.
    void Replay(QPainter& painter) const;
    bool operator==(const TScenePaintList& other) const;

private:
    enum TKind : std::uint8_t { pkPen, pkBrush, pkFont, pkEllipse, pkLine, pkPolyline, pkRoundedRect, pkText, pkImage, pkFill };
    struct TOp {
        TKind Kind;
        std::uint32_t First;  // its numbers start here
        std::uint32_t Count;  // how many numbers
        std::uint32_t Ref;    // its pen, brush, font, text, image or colour
        bool operator==(const TOp&) const = default;
    };
    void add(TKind kind, std::initializer_list<double> numbers, std::uint32_t ref = 0);
    std::vector<TOp> Ops;
    std::vector<double> Numbers;
    std::vector<QPen> Pens;
    std::vector<QBrush> Brushes;
    std::vector<QFont> Fonts;
    std::vector<QString> Texts;
    std::vector<QImage> Images;
    std::vector<QRgb> Colours;
};
