// The BMP files the resource build writes for KivoVM's Bitmap module: 24 bits
// per pixel when every pixel is opaque, else 32 bits with colour and alpha
// masks (a version-4 header), bottom-up rows. Qt writes BMP at 24 bits only.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace uBmpWriter {
// The VM keeps a bitmap's sides in 16 bits.
constexpr int MaxSide = 65535;

// True when a pixel of the image is not fully opaque.
bool HasTransparency(const QImage& image);
// The file's bytes; raises EIdeError for an empty image or a side above MaxSide.
QByteArray EncodeBmp(const QImage& image);
// Writes the file through a temporary one; raises EIdeError with the reason.
void SaveBmp(const QImage& image, const QString& path);
}  // namespace uBmpWriter
