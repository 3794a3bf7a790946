/*
 * Encodes an image as a whole PNG in memory. Each row is unpacked to RGB bytes and filtered
 * against its left neighbour or the row above, all filtered rows are compressed as one stream, and
 * the signature and three chunks are put round it. Two row buffers swap roles after each row, so
 * the row just written is the reference for the next one.
 */
#include "ai/uMcpPng.h"

#include <QtEndian>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The CRC-32 remainder of each byte value, lowest bit first, so that appendChunk can take a byte
// per step instead of a bit.
constexpr std::array<quint32, 256> crcTable() {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> kCrc = crcTable();

void appendBigEndian(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The length counts the data alone, while the checksum covers the type and the data: start is
// therefore taken after the length was appended. With size 0, as for IEND, the checksum runs over
// the four type letters.
void appendChunk(QByteArray& out, const char* type, const char* data, qsizetype size) {
    appendBigEndian(out, quint32(size));
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data, size);
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = start; i < out.size(); ++i) crc = kCrc[(crc ^ quint8(out[i])) & 0xFF] ^ (crc >> 8);
    appendBigEndian(out, crc ^ 0xFFFFFFFFu);
}

// The byte is read as signed, so a small step down is as cheap as a small step up: 255 is -1 and
// costs 1, 200 is -56 and costs 56.
int cost(quint8 filtered) { return std::abs(int(qint8(filtered))); }

}  // namespace

QByteArray McpPngBytes(const QImage& source) {
    if (source.isNull()) return {};
    // The loop below reads each row as 32-bit QRgb values, so other formats are converted first.
    const QImage image = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                             ? source
                             : source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Each row has one filter byte in front: 100 pixels give n = 300 and stride = 301.
    const qsizetype n = qsizetype(w) * 3, stride = n + 1;
    QByteArray filtered(stride * h, Qt::Uninitialized);
    std::vector<quint8> rows(size_t(2 * n), 0);
    quint8* prev = rows.data();
    quint8* cur = rows.data() + n;
    auto* out = reinterpret_cast<quint8*>(filtered.data());
    for (int y = 0; y < h; ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            cur[3 * x] = quint8(qRed(pixels[x]));
            cur[3 * x + 1] = quint8(qGreen(pixels[x]));
            cur[3 * x + 2] = quint8(qBlue(pixels[x]));
        }
        quint8* row = out + y * stride;
        if (y > 0 && std::memcmp(cur, prev, size_t(n)) == 0) {
            // The rows of an enlarged pixel: "Up" leaves nothing but zeros.
            row[0] = 2;
            std::memset(row + 1, 0, size_t(n));
            std::swap(prev, cur);
            continue;
        }
        // "Sub" suits runs along a row, "Up" a row like the one above: the
        // one with the smaller bytes packs best.
        long sub = 0, up = 0;
        for (qsizetype i = 0; i < n; ++i) {
            sub += cost(quint8(cur[i] - (i >= 3 ? cur[i - 3] : 0)));
            up += cost(quint8(cur[i] - prev[i]));
        }
        // The first row has nothing above it and takes "Sub"; later a tie goes to "Up".
        if (y > 0 && up <= sub) {
            row[0] = 2;
            for (qsizetype i = 0; i < n; ++i) row[1 + i] = quint8(cur[i] - prev[i]);
        } else {
            row[0] = 1;
            for (qsizetype i = 0; i < n; ++i) row[1 + i] = quint8(cur[i] - (i >= 3 ? cur[i - 3] : 0));
        }
        std::swap(prev, cur);
    }
    // qCompress gives a zlib stream, as IDAT holds, after a 4-byte length.
    const QByteArray packed = qCompress(filtered, 1);
    if (packed.size() <= 4) return {};
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The last three bytes stay zero: deflate, the standard filter set, no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(w), header.data());
    qToBigEndian(quint32(h), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // RGB
    appendChunk(png, "IHDR", header.constData(), header.size());
    appendChunk(png, "IDAT", packed.constData() + 4, packed.size() - 4);
    appendChunk(png, "IEND", "", 0);
    return png;
}
