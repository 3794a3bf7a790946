// The file side of the image editor without its window: decoding pictures,
// the picture a save writes (crop, output size), the writers by extension,
// the import's conversion to BMP and the palette strip's colour count.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

namespace uImageEditorFiles {
// The picture in a file or in bytes, ARGB32; null with the decoder's reason
// (Qt's allocation limit stays on, so a huge picture is refused).
QImage DecodeFile(const QString& path, QString& reason);
QImage DecodeBytes(const QByteArray& bytes, QString& reason);

// The crop rectangle cut to the picture; false when it leaves nothing.
bool GetCropRect(const QImage& image, const QRect& crop, QRect& r);
// What a save writes: the cropped part when cropping, else the picture at the
// output size (smooth resampling when it differs). Raises EIdeError when the
// picture cannot be made.
QImage OutputPicture(const QImage& image, QSize outSize, bool cropMode, const QRect& crop, bool& cropped);

// The file's bytes for the extension of path: BMP (24 bits when opaque, else
// 32 with alpha), PNG, JPEG, GIF (see uGifWriter). Raises EIdeError "The image format is unknown"
// for any other extension.
QByteArray EncodeForPath(const QImage& image, const QString& path);
// Writes through a temporary file renamed over the target, keeping its mode.
void WritePicture(const QImage& image, const QString& path);
// Writes a new file through a temporary one whose final rename never replaces
// an existing file; raises EIdeError "The file \"NAME\" already exists in the
// destination folder." when one appeared meanwhile.
void WriteNewFile(const QString& path, const QByteArray& bytes);
// Test seam: a write that fails after its temporary file was written.
void SetWriteFailureForTests(bool fail);

// The 15 colours of the palette strip (0x00BBGGRR): the most used opaque-ish
// colours, ties by the smaller RGB key; at most 4096 distinct colours counted.
std::vector<std::uint32_t> PaletteStripColors(const QImage& image);
// The strip's square under x, or -1 between squares or beyond them.
int PaletteStripIndexAt(int x, int count);
}  // namespace uImageEditorFiles
