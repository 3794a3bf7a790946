/*
 * Records drawing calls as small operations that point into one pool of numbers and into tables of
 * pens, brushes, fonts, texts, images and colours. Pen, brush and font changes are operations in
 * the same stream, so their order among the shapes matters as it does with a painter. Replay walks
 * the stream and reads the numbers back in the order they were stored.
 */
#include "scenes/editor/uScenePaintList.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>

// First is the pool's size before the numbers go in, so it must be taken ahead of the insert.
// Callers store the referenced item first and pass its index.
void TScenePaintList::add(TKind kind, std::initializer_list<double> numbers, std::uint32_t ref) {
    Ops.push_back({kind, static_cast<std::uint32_t>(Numbers.size()), static_cast<std::uint32_t>(numbers.size()), ref});
    Numbers.insert(Numbers.end(), numbers);
}

void TScenePaintList::setPen(const QPen& pen) {
    Pens.push_back(pen);
    add(pkPen, {}, static_cast<std::uint32_t>(Pens.size() - 1));
}

void TScenePaintList::setBrush(const QBrush& brush) {
    Brushes.push_back(brush);
    add(pkBrush, {}, static_cast<std::uint32_t>(Brushes.size() - 1));
}

void TScenePaintList::setFont(const QFont& font) {
    // Fonts change between a few: each is kept once.
    auto it = std::find(Fonts.begin(), Fonts.end(), font);
    // The insert may move the table, so the iterator it returns is used from here on. Fonts A, B,
    // A give references 0, 1, 0 and two stored fonts.
    if (it == Fonts.end()) it = Fonts.insert(Fonts.end(), font);
    add(pkFont, {}, static_cast<std::uint32_t>(it - Fonts.begin()));
}

void TScenePaintList::drawEllipse(QPointF c, double rx, double ry) { add(pkEllipse, {c.x(), c.y(), rx, ry}); }

void TScenePaintList::drawLine(QPointF a, QPointF b) { add(pkLine, {a.x(), a.y(), b.x(), b.y()}); }

void TScenePaintList::drawPolyline(const QPointF* points, int count) {
    // The length is known only at run time, so this does not use add. Count is in numbers, not
    // points: 3 points give 6, and a negative count gives 0.
    Ops.push_back({pkPolyline, static_cast<std::uint32_t>(Numbers.size()), static_cast<std::uint32_t>(2 * std::max(0, count)), 0});
    for (int i = 0; i < count; ++i) {
        Numbers.push_back(points[i].x());
        Numbers.push_back(points[i].y());
    }
}

void TScenePaintList::drawRoundedRect(const QRectF& r, double rx, double ry) {
    add(pkRoundedRect, {r.x(), r.y(), r.width(), r.height(), rx, ry});
}

void TScenePaintList::drawText(QPointF baseline, const QString& text) {
    Texts.push_back(text);
    add(pkText, {baseline.x(), baseline.y()}, static_cast<std::uint32_t>(Texts.size() - 1));
}

void TScenePaintList::drawImage(QPointF topLeft, const QImage& image) {
    // Copying a QImage shares its pixels and keeps its cache key, which the comparison relies on.
    Images.push_back(image);
    add(pkImage, {topLeft.x(), topLeft.y()}, static_cast<std::uint32_t>(Images.size() - 1));
}

void TScenePaintList::fillRect(const QRectF& r, const QColor& colour) {
    Colours.push_back(colour.rgba());
    add(pkFill, {r.x(), r.y(), r.width(), r.height()}, static_cast<std::uint32_t>(Colours.size() - 1));
}

// Nothing is reset at either end: shapes before the first pen, brush or font change use what the
// painter already has, and the last ones set stay on it.
void TScenePaintList::Replay(QPainter& p) const {
    QPolygonF line;
    for (const TOp& op : Ops) {
        const double* n = Numbers.data() + op.First;
        switch (op.Kind) {
            case pkPen: p.setPen(Pens[op.Ref]); break;
            case pkBrush: p.setBrush(Brushes[op.Ref]); break;
            case pkFont: p.setFont(Fonts[op.Ref]); break;
            case pkEllipse: p.drawEllipse(QPointF(n[0], n[1]), n[2], n[3]); break;
            case pkLine: p.drawLine(QPointF(n[0], n[1]), QPointF(n[2], n[3])); break;
            case pkPolyline:
                // The polygon is reused, and resizing it to this line's length drops points left
                // from a longer one.
                line.resize(static_cast<qsizetype>(op.Count / 2));
                for (std::uint32_t i = 0; i < op.Count / 2; ++i) line[i] = QPointF(n[2 * i], n[2 * i + 1]);
                p.drawPolyline(line);
                break;
            case pkRoundedRect: p.drawRoundedRect(QRectF(n[0], n[1], n[2], n[3]), n[4], n[5]); break;
            case pkText: p.drawText(QPointF(n[0], n[1]), Texts[op.Ref]); break;
            case pkImage: p.drawImage(QPointF(n[0], n[1]), Images[op.Ref]); break;
            case pkFill: p.fillRect(QRectF(n[0], n[1], n[2], n[3]), QColor::fromRgba(Colours[op.Ref])); break;
        }
    }
}

bool TScenePaintList::operator==(const TScenePaintList& o) const {
    if (Ops != o.Ops || Numbers != o.Numbers || Pens != o.Pens || Brushes != o.Brushes || Fonts != o.Fonts ||
        Texts != o.Texts || Colours != o.Colours || Images.size() != o.Images.size())
        return false;
    // The same image, not one that looks alike: a stamp drawn anew is drawn again.
    for (size_t i = 0; i < Images.size(); ++i)
        if (Images[i].cacheKey() != o.Images[i].cacheKey()) return false;
    return true;
}
