// PNG bytes of the pictures sent to an AI client. The pictures are large and
// made on every call, and the general image writer spends most of its time
// trying every row filter: this one picks between two, which keeps a map's
// picture a few times quicker at about the same size.
#pragma once

#include <QByteArray>
#include <QImage>

// An 8-bit RGB PNG of the image's colours (alpha is dropped: the pictures
// are painted opaque first); empty for a null image.
QByteArray McpPngBytes(const QImage& image);
