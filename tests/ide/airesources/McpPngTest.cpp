// The PNG bytes of the AI's pictures decode to exactly the pixels given,
// whichever row filter each row gets.
#include "ai/uMcpPng.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

namespace {

QImage decoded(const QImage& image) {
    return QImage::fromData(McpPngBytes(image), "PNG").convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(McpPngTest, DecodesToTheSamePixels) {
    QRandomGenerator random(7);
    QImage noise(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, 0xFF000000u | (random.generate() & 0xFFFFFF));
    // Enlarged pixels (rows equal to the one above), a gradient (Sub wins),
    // a single column and a single pixel.
    const QImage blocks = noise.scaled(37 * 4, 23 * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QImage gradient(300, 7, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x) gradient.setPixel(x, y, qRgb(x & 255, (x * 3 + y) & 255, 255 - (x & 255)));
    QImage column(1, 9, QImage::Format_RGB32);
    for (int y = 0; y < 9; ++y) column.setPixel(0, y, qRgb(y * 20, 255 - y, 3));
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(qRgb(96, 96, 96));
    for (const QImage* image : std::initializer_list<const QImage*>{&noise, &blocks, &gradient, &column, &one}) {
        const QImage back = decoded(*image);
        ASSERT_EQ(back.size(), image->size());
        EXPECT_EQ(back, *image) << image->width() << " x " << image->height();
    }
    // Other formats are read through their colours; alpha is dropped.
    QImage rgb888 = gradient.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(decoded(rgb888), gradient);
    EXPECT_TRUE(McpPngBytes(QImage()).isEmpty());
}
