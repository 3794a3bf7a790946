// The base of the simulator's drawn controls: each renders into a cached
// image, rebuilt only when a property, a resize or new data made it stale;
// painting fills the parent's colour and copies the image. A control that
// paints every pixel itself is drawn straight into the window's backing
// store instead, when that is a plain 32-bit image and the control is wholly
// visible: no buffer of its own and no copy.
#pragma once

#include "debugger/uSimColors.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QHash>
#include <QImage>
#include <QStaticText>
#include <QWidget>
#include <algorithm>
#include <initializer_list>
#include <vector>

inline QColor SimQColor(TSimColor c) { return QColor(SimRed(c), SimGreen(c), SimBlue(c)); }
inline TSimColor SimFromQColor(const QColor& c) { return SimRgb(c.red(), c.green(), c.blue()); }

class TSimDrawnWidget : public QWidget {
    Q_OBJECT
public:
    explicit TSimDrawnWidget(QWidget* parent = nullptr);
    // The picture as it stands (rendered first when stale).
    const QImage& Picture();
    // The colour around the picture: the parent's background.
    TSimColor ParentColor() const;
    // How many times the picture was rebuilt.
    int RenderCount() const { return renders; }

protected:
    void Invalidate();
    // Stale without asking for a paint: the owner paints it with others in
    // one cycle.
    void MarkStale() { valid = spareValid = false; }
    // For a control that flips between two looks (an LED on and off): the
    // picture of the other look is kept, so each is rendered once until
    // the next Invalidate.
    void ToggleLook();
    virtual void Render(QImage& image) = 0;
    // True for a control whose Render paints every pixel itself (a scope
    // over its backdrop): its picture is not filled with the parent's colour
    // first.
    virtual bool RenderCoversAll() const { return false; }
    // What Render drew last is no longer in the image it gets next (drawn
    // straight into the backing store, and since then hidden, moved or
    // drawn through the buffer): the next render starts from nothing.
    virtual void PictureLost() {}
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool PaintStraight(class QPainter& p);
    // The backing store holds the last render drawn straight into it.
    bool straightHolds = false;
    QImage cache, spare;
    bool valid = false, spareValid = false;
    // The parent colour each picture was rendered on.
    TSimColor renderedOn = 0, spareRenderedOn = 0;
    int renders = 0;
};

// A layer under a picture that changes far less often than the picture (a
// scope's grid and scale under a trace redrawn every poll): drawn again only
// when the size or one of the numbers it depends on changed, else copied.
// With an alpha format it is a small overlay drawn over the picture (a
// scope's measure box over its trace).
class TSimBackdrop {
public:
    explicit TSimBackdrop(QImage::Format format = QImage::Format_RGB32) : format(format) {}
    template <class Draw>
    const QImage& Layer(QSize size, std::initializer_list<double> key, Draw draw) {
        if (image.size() != size || !std::equal(key.begin(), key.end(), drawnFor.begin(), drawnFor.end())) {
            if (image.size() != size) image = QImage(size, format);
            drawnFor.assign(key.begin(), key.end());
            draw(image);
            ++generation;
        }
        return image;
    }
    const QImage& Image() const { return image; }
    // Counts the times the layer was drawn.
    int Generation() const { return generation; }

private:
    int generation = 0;
    QImage::Format format;
    QImage image;
    std::vector<double> drawnFor;
};

// Texts in one font that come back again and again (cell texts, readings,
// labels): each is laid out once, then only drawn. At most limit are kept.
// A text all of whose characters the font has is placed glyph by glyph
// with the font's kerned advances (readings change every poll, and full
// shaping costs many times more); any other goes through the text layout.
class TSimText {
public:
    explicit TSimText(const QFont& font, int limit = 512);
    const QFont& Font() const { return font; }
    void SetFont(const QFont& value);
    // The font's line height.
    int Height() const { return height; }
    QSizeF Size(const QString& text) { return Laid(text).size; }
    // Placed in box by the horizontal and vertical flags of alignment
    // (left and top when none), as QPainter::drawText places it.
    void Draw(class QPainter& p, const QRectF& box, int alignment, const QString& text);
    // The same text in colour, drawn once into a picture with alpha and from
    // then on only blended: for a text drawn again on every render over a
    // picture that changed under it (a reading over a trace).
    void DrawStamped(class QPainter& p, const QRectF& box, int alignment, const QString& text, TSimColor colour);
    // How many stamps were drawn.
    int StampCount() const { return stampsDrawn; }

private:
    struct TLaid {
        QGlyphRun glyphs;
        QStaticText layout;   // when the glyphs are not enough
        bool shaped = false;
        QSizeF size;
    };
    const TLaid& Laid(const QString& text);
    // Where a text of size starts in box.
    static QPointF Placed(const QRectF& box, int alignment, QSizeF size);
    QFont font;
    QRawFont raw;
    int limit, height = 0;
    double ascent = 0;
    QHash<QString, TLaid> laid;
    // Each stamp with the offset of its text's origin inside it.
    struct TStamp {
        QImage image;
        QPointF origin;
    };
    QHash<QPair<QString, TSimColor>, TStamp> stamps;
    int stampsDrawn = 0;
};

// The parts a picture redrawn every poll drew over its backdrop, so that the
// next render puts back only those (a scope's trace and readings) instead of
// copying the whole backdrop again.
class TSimRestore {
public:
    // Puts the backdrop under what follows: only the parts drawn last time
    // when picture still holds that render over the same backdrop (true),
    // else all of it.
    bool Begin(class QPainter& p, QImage& picture, const TSimBackdrop& backdrop);
    void Add(const QRect& part) { parts.push_back(part); }
    // Puts the backdrop back in one part now (a reading drawn anew).
    void Put(QImage& picture, const TSimBackdrop& backdrop, const QRect& part) const;
    // The pixels of a SimWidePolyline of width over line, inside clip.
    void AddPolyline(const class QPolygonF& line, int width, const QRect& clip);
    void End(const QImage& picture, const TSimBackdrop& backdrop);
    // The next Begin copies the whole backdrop.
    void Forget() { drawnOn = nullptr; }

private:
    std::vector<QRect> parts;
    const uchar* drawnOn = nullptr;
    QSize drawnSize;
    int drawnOver = -1;
};

// A filled circle of radius r around (x, y).
void SimDisc(class QPainter& p, double x, double y, double r, TSimColor c);
// A one-pixel dotted pen that the rasteriser draws directly (a dash pattern
// on a non-cosmetic pen goes through the path stroker, far slower).
class QPen SimDottedPen(TSimColor c);
// A polyline width pixels wide drawn as thin antialiased lines side by side:
// a wide pen over a jagged trace makes the rasteriser fill a polygon that
// overlaps itself at every point, many times slower. On the controls' own
// pictures (opaque 32-bit, whole-pixel points, an even width) the copies are
// written straight into the image's pixels.
void SimWidePolyline(class QPainter& p, const class QPolygonF& line, TSimColor c, int width, bool smooth = true);
