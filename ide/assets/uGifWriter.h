// GIF89a pictures for the image editor's save (Qt reads GIF but writes none).
// A picture of at most 256 colours keeps them exactly, every fully transparent
// pixel counting as one transparent colour; a picture of more is reduced by
// TColorQuantizer to 255 colours beside the transparent one. GIF has no partial
// alpha: a pixel that is not fully transparent keeps its colour, opaque.
#pragma once

#include <QByteArray>
#include <QImage>

namespace uGifWriter {
// GIF keeps a picture's sides in 16 bits.
constexpr int MaxSide = 65535;

// The file's bytes; raises EIdeError for an empty image, a side above MaxSide
// or a failure of the encoder.
QByteArray EncodeGif(const QImage& image);
}  // namespace uGifWriter
