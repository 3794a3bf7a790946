/*
 * Writes small generated pictures through the image file functions and reads them back, comparing
 * pixels, sizes and header bytes instead of stored samples. Each test that needs files makes its
 * own temporary directory, so the tests share nothing on disk. Failures come in two forms:
 * encoding and writing throw EIdeError, while decoding returns a null image and fills a reason.
 * Cropping, resampling and the palette strip are checked in memory alone.
 */
#include "assets/uGifWriter.h"
#include "assets/uImageEditorFiles.h"
#include "shell/IdeServices.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>

using namespace uImageEditorFiles;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers must
// not index the result before they know it holds data.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the 16-bit little-endian bit count at offset 28 of a BMP header; bytes 24 and 0 give 24.
// The array must hold at least 30 bytes. The quint8 casts keep a byte above 127 from becoming
// negative.
int bitsPerPixel(const QByteArray& bmp) { return quint8(bmp[28]) | quint8(bmp[29]) << 8; }

TEST(ImageFilesTest, BmpDepthFollowsAlphaAndOtherFormatsByExtension) {
    QTemporaryDir dir;
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(qRgb(10, 20, 30));
    WritePicture(img, dir.filePath("a.bmp"));
    EXPECT_EQ(bitsPerPixel(readAll(dir.filePath("a.bmp"))), 24);
    // A single transparent pixel is enough to move the file from 24 to 32 bits. The second write
    // goes to the same path, so WritePicture has to replace an existing file.
    img.setPixel(1, 1, qRgba(0, 0, 0, 0));
    WritePicture(img, dir.filePath("a.bmp"));
    EXPECT_EQ(bitsPerPixel(readAll(dir.filePath("a.bmp"))), 32);
    QString reason;
    const QImage back = DecodeFile(dir.filePath("a.bmp"), reason);
    ASSERT_FALSE(back.isNull()) << reason.toStdString();
    EXPECT_EQ(back.pixel(1, 1), qRgba(0, 0, 0, 0));
    EXPECT_EQ(back.pixel(0, 0), qRgb(10, 20, 30));

    // PNG is lossless, so the whole image can be compared. The capital extension checks that the
    // format is chosen without regard to case.
    WritePicture(img, dir.filePath("b.PNG"));
    EXPECT_EQ(DecodeFile(dir.filePath("b.PNG"), reason), img);
    // JPEG is lossy and has no alpha channel, so only the size can be expected to survive.
    WritePicture(img, dir.filePath("c.jpeg"));
    EXPECT_EQ(DecodeFile(dir.filePath("c.jpeg"), reason).size(), QSize(3, 2));
    try {
        WritePicture(img, dir.filePath("d.txt"));
        FAIL();
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "The image format is unknown");
    }
    // The refusal must not leave an empty or partial file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("d.txt")));
    EXPECT_TRUE(DecodeBytes("not a picture", reason).isNull());
    EXPECT_FALSE(reason.isEmpty());
}

// GIF keeps no partial alpha: what a pixel reads back as.
QRgb asGif(QRgb pixel) { return qAlpha(pixel) == 0 ? 0u : pixel | 0xFF000000u; }

TEST(ImageFilesTest, GifRoundTripsFewColoursExactlyAndReducesMany) {
    struct Case {
        const char* name;
        QSize size;
        std::function<QRgb(int x, int y)> pixel;
        bool exact;  // at most 256 colours, the transparent one counted
    };
    // The grids sit on both sides of the 256-entry limit. 16 x 16 pixels give 256 opaque colours;
    // making the last corner transparent gives 255 + 1, which still fits; a 17th, transparent
    // column gives 256 + 1 = 257, so colours must be merged. In the last case the channels peak at
    // 234, 232 and 204, so no value overflows.
    const Case cases[] = {
        {"four colours, a transparent and a half-transparent pixel", {5, 3},
         [](int x, int y) {
             if (x == 2 && y == 1) return qRgba(0, 0, 0, 0);
             // Alpha 128 is not zero, so this pixel is expected back as opaque (10, 20, 30).
             if (x == 4 && y == 2) return qRgba(10, 20, 30, 128);
             return qRgb(x % 2 ? 255 : 0, y * 100, 7);
         },
         true},
        {"256 opaque colours", {16, 16}, [](int x, int y) { return qRgb(x * 16, y * 16, 99); }, true},
        {"255 colours and the transparent one", {16, 16},
         [](int x, int y) { return x == 15 && y == 15 ? qRgba(1, 2, 3, 0) : qRgb(x * 16, y * 16, 99); }, true},
        {"every pixel transparent", {3, 3}, [](int, int) { return qRgba(50, 60, 70, 0); }, true},
        {"256 colours and the transparent one", {17, 16},
         [](int x, int y) { return x == 16 ? qRgba(0, 0, 0, 0) : qRgb(x * 16, y * 16, 99); }, false},
        {"1200 colours", {40, 30}, [](int x, int y) { return qRgb(x * 6, y * 8, (x + y) * 3); }, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage img(c.size, QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, c.pixel(x, y));
        const QString path = dir.filePath("picture.gif");
        WritePicture(img, path);
        EXPECT_TRUE(readAll(path).startsWith("GIF89a"));
        QString reason;
        const QImage back = DecodeFile(path, reason);
        ASSERT_FALSE(back.isNull()) << reason.toStdString();
        ASSERT_EQ(back.size(), img.size());
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                // Both sides pass through asGif, so the colour hidden under a transparent pixel
                // does not matter: (50, 60, 70, 0) and (0, 0, 0, 0) both become 0.
                const QRgb want = asGif(img.pixel(x, y)), got = asGif(back.pixel(x, y));
                colours.insert(got);
                if (c.exact) {
                    ASSERT_EQ(got, want) << x << "," << y;
                } else {
                    // Transparency is kept; a reduced colour stays near its source.
                    ASSERT_EQ(qAlpha(got), qAlpha(want)) << x << "," << y;
                    // Shifts 0, 8 and 16 pick blue, green and red. Each channel is cast to int
                    // before subtracting, since an unsigned difference would wrap when got is the
                    // smaller.
                    for (int shift : {0, 8, 16}) {
                        ASSERT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 32)
                            << x << "," << y;
                    }
                }
            }
        }
        // Transparent pixels enter the set as the single value 0, so they take one of the 256
        // places.
        EXPECT_LE(colours.size(), 256);
    }
    // The second image is one pixel wider than the encoder's limit, and its pixels are never set,
    // so the size alone must cause the throw.
    for (const QImage& bad : {QImage(), QImage(uGifWriter::MaxSide + 1, 1, QImage::Format_ARGB32)}) {
        EXPECT_THROW(EncodeForPath(bad, "x.gif"), EIdeError);
    }
}

TEST(ImageFilesTest, OutputPictureCropsOrResamples) {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(qRgb(0, 0, 0));
    for (int y = 0; y < 32; ++y)
        for (int x = 16; x < 32; ++x) img.setPixel(x, y, qRgb(255, 255, 255));
    // Starts as true so that the check below proves OutputPicture writes false when it resamples.
    bool cropped = true;
    const QImage big = OutputPicture(img, {64, 64}, false, {}, cropped);
    EXPECT_FALSE(cropped);
    ASSERT_EQ(big.size(), QSize(64, 64));
    // Smoothed: the edge between black and white gets a grey in between.
    const int edge = qRed(big.pixel(31, 10));
    // Doubling the width puts the centre of output column 31 at source position 15.25, between
    // black column 15 and white column 16. Plain pixel repetition would give pure black here.
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    // With cropping on, the requested 64 x 64 is ignored and the area's own size counts. The area
    // starts at column 12, so output columns 3 and 4 are source columns 15 and 16, the two sides
    // of the edge.
    const QImage part = OutputPicture(img, {64, 64}, true, QRect(12, 4, 8, 8), cropped);
    EXPECT_TRUE(cropped);
    ASSERT_EQ(part.size(), QSize(8, 8));
    EXPECT_EQ(part.pixel(3, 0), qRgb(0, 0, 0));
    EXPECT_EQ(part.pixel(4, 0), qRgb(255, 255, 255));
    // An empty crop area or width 0 still crops at least one pixel.
    QRect r;
    EXPECT_TRUE(GetCropRect(img, QRect(5, 5, 0, 0), r));
    EXPECT_EQ(r, QRect(5, 5, 1, 1));
    // The left edge 40 is pulled back to the last column, 31, leaving width 1. Rows -3 to 6 are
    // cut to 0 to 6, which is height 7.
    EXPECT_TRUE(GetCropRect(img, QRect(40, -3, 10, 10), r));
    EXPECT_EQ(r, QRect(31, 0, 1, 7));
}

TEST(ImageFilesTest, NewFilesNeverReplaceAndFailedWritesKeepTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.bmp");
    WriteNewFile(path, "first");
    try {
        WriteNewFile(path, "second");
        FAIL();
    } catch (const EIdeError& e) {
        EXPECT_EQ(e.Message, "The file \"photo.bmp\" already exists in the destination folder.");
    }
    EXPECT_EQ(readAll(path), "first");
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    SetWriteFailureForTests(true);
    // EXPECT_THROW lets the test go on after a failure, so the switch below is always turned off
    // again; an ASSERT could leave it on for later tests.
    EXPECT_THROW(WritePicture(img, path), EIdeError);
    SetWriteFailureForTests(false);
    EXPECT_EQ(readAll(path), "first");
    // Only photo.bmp may remain. Hidden files are listed too, so a leftover temporary file with a
    // leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ImageFilesTest, PaletteStripCountsTheMostUsedColours) {
    QImage img(20, 2, QImage::Format_ARGB32);
    img.fill(qRgba(0, 0, 0, 0));  // transparent pixels are not counted
    // Row 0 holds twenty reds once each. The three pixels set below raise red 19 to three uses and
    // red 7 to two, which fixes the first two places; the others tie at one use.
    for (int i = 0; i < 20; ++i) img.setPixel(i, 0, qRgb(i, 0, 0));
    img.setPixel(0, 1, qRgb(19, 0, 0));
    img.setPixel(1, 1, qRgb(19, 0, 0));
    img.setPixel(2, 1, qRgb(7, 0, 0));
    const auto colors = PaletteStripColors(img);
    // Twenty colours are present, so the strip is cut to its limit of 15.
    ASSERT_EQ(colors.size(), 15u);
    EXPECT_EQ(colors[0], 19u);  // 0x00BBGGRR: red in the low byte
    EXPECT_EQ(colors[1], 7u);
    EXPECT_EQ(colors[2], 0u);   // ties: the smaller key first
    EXPECT_EQ(colors[3], 1u);
    EXPECT_EQ(PaletteStripIndexAt(0, 15), 0);
    EXPECT_EQ(PaletteStripIndexAt(13, 15), 0);
    EXPECT_EQ(PaletteStripIndexAt(15, 15), -1);  // between two squares
    EXPECT_EQ(PaletteStripIndexAt(18, 15), 1);
    // Squares repeat every 18 pixels, so with 15 of them position 270 would be index 15, one past
    // the last.
    EXPECT_EQ(PaletteStripIndexAt(18 * 15, 15), -1);
    EXPECT_TRUE(PaletteStripColors(QImage()).empty());
}

}  // namespace
