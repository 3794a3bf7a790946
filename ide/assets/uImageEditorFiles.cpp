/*
 * Decodes pictures to ARGB32, prepares and encodes what a save writes, and puts the bytes on disk.
 * OutputPicture asks GetCropRect for the part to keep. WritePicture has EncodeForPath pick the
 * encoder by extension and then replaces the target, while WriteNewFile takes finished bytes and
 * refuses a name already in use. Both writers obey the failWrites switch; the palette strip
 * functions stand apart and touch no file.
 */
#include "assets/uImageEditorFiles.h"

#include "assets/uBmpWriter.h"
#include "assets/uGifWriter.h"
#include "shell/IdeServices.h"
#include "shell/UtilsIDE.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unordered_map>

namespace uImageEditorFiles {
namespace {
bool failWrites = false;

QImage decode(QImageReader& reader, QString& reason) {
    QImage picture = reader.read();
    if (picture.isNull()) {
        reason = reader.errorString();
        return picture;
    }
    // In place where Qt can (a 24-bit picture only changes its format): a
    // large picture is not copied once more.
    picture.convertTo(QImage::Format_ARGB32);
    return picture;
}
}  // namespace

void SetWriteFailureForTests(bool fail) { failWrites = fail; }

QImage DecodeFile(const QString& path, QString& reason) {
    QImageReader reader(path);
    // The content decides, not the name, so a PNG named .bmp still opens.
    reader.setDecideFormatFromContent(true);
    return decode(reader, reason);
}

QImage DecodeBytes(const QByteArray& bytes, QString& reason) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader, reason);
}

bool GetCropRect(const QImage& image, const QRect& crop, QRect& r) {
    if (image.isNull()) return false;
    const int w = image.width(), h = image.height();
    // Keeps the start on the picture. On a picture 100 wide, a left of -10 with width 30 becomes 0
    // to 20, and a crop starting at 150 becomes the last column, 99 to 100. The null check above
    // keeps w - 1 from falling below 0, which std::clamp does not allow.
    const int left = std::clamp(crop.left(), 0, w - 1), top = std::clamp(crop.top(), 0, h - 1);
    // crop holds (left, top, right, bottom) with right and bottom exclusive.
    const int right = std::min(std::max(crop.left() + crop.width(), left + 1), w);
    const int bottom = std::min(std::max(crop.top() + crop.height(), top + 1), h);
    r = QRect(left, top, right - left, bottom - top);
    return left < right && top < bottom;
}

QImage OutputPicture(const QImage& image, QSize outSize, bool cropMode, const QRect& crop, bool& cropped) {
    QSize target(std::max(outSize.width(), 1), std::max(outSize.height(), 1));
    QRect r;
    cropped = cropMode && GetCropRect(image, crop, r);
    QImage source = cropped ? image.copy(r) : image;
    // A crop keeps its own size and ignores outSize.
    if (cropped) target = r.size();
    if (source.size() == target) return source.convertToFormat(QImage::Format_ARGB32);
    // The limit is 268435456 pixels, 1 GiB at four bytes each: 16384x16384 passes, 16385x16384
    // does not. The product is formed in 64 bits because two large ints would overflow.
    if (std::int64_t(target.width()) * target.height() > 256LL * 1024 * 1024) {
        throw EIdeError(QString("A picture of %1x%2 pixels is too large to make.").arg(target.width()).arg(target.height()));
    }
    QImage out = source.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (out.isNull()) throw EIdeError("Not enough memory for the picture.");
    return out.convertToFormat(QImage::Format_ARGB32);
}

QByteArray EncodeForPath(const QImage& image, const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == "bmp") return uBmpWriter::EncodeBmp(image);
    if (ext == "gif") return uGifWriter::EncodeGif(image);
    const char* format = ext == "png" ? "png" : (ext == "jpg" || ext == "jpeg") ? "jpeg" : nullptr;
    if (!format) throw EIdeError("The image format is unknown");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // JPEG has no alpha: the picture goes in as opaque colour.
    const QImage picture = std::strcmp(format, "jpeg") == 0 ? image.convertToFormat(QImage::Format_RGB32) : image;
    if (!writer.write(picture)) throw EIdeError(writer.errorString());
    return bytes;
}

void WritePicture(const QImage& image, const QString& path) {
    // Encoding comes first, so a picture that cannot be encoded leaves the file on disk untouched.
    const QByteArray bytes = EncodeForPath(image, path);
    if (failWrites) throw EIdeError("Could not write " + path + ": the disk is full");
    WriteFileAtomically(path, bytes);
}

void WriteNewFile(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // The temporary file sits in the target's folder because a rename cannot cross file systems.
    QTemporaryFile temp(target.absolutePath() + "/.kivo-XXXXXX");
    temp.setAutoRemove(true);
    if (!temp.open() || temp.write(bytes) != bytes.size() || !temp.flush() || failWrites) {
        throw EIdeError("Could not write " + path + ": " + (failWrites ? QString("the disk is full") : temp.errorString()));
    }
    temp.close();
    // QTemporaryFile creates its file for the owner alone; this gives the new file mode 0644.
    QFile::setPermissions(temp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                               QFileDevice::ReadOther);
    const QByteArray from = QFile::encodeName(temp.fileName()), to = QFile::encodeName(target.absoluteFilePath());
    // The kernel checks for the name and renames in one step, so a file that appears just before
    // is not replaced.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        // Saved at once, as the calls that build the message may change errno.
        const int e = errno;
        if (e == EEXIST) {
            throw EIdeError(QString("The file \"%1\" already exists in the destination folder.").arg(target.fileName()));
        }
        throw EIdeError("Could not write " + path + ": " + QString::fromLocal8Bit(std::strerror(e)));
    }
    // Only after the rename: until here a throw lets temp delete its file.
    temp.setAutoRemove(false);
}

std::vector<std::uint32_t> PaletteStripColors(const QImage& image) {
    std::vector<std::uint32_t> colors;
    if (image.isNull()) return colors;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::unordered_map<std::uint32_t, std::uint32_t> counts;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            // Alpha is dropped, so one colour at different opacities is counted together.
            const std::uint32_t key = row[x] & 0x00FFFFFFu;
            auto it = counts.find(key);
            if (it != counts.end()) {
                ++it->second;
            } else if (counts.size() < 4096) {
                // Once 4096 colours are held, new ones are ignored but known ones go on counting.
                counts.emplace(key, 1);
            }
        }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries(counts.begin(), counts.end());
    const std::size_t n = std::min<std::size_t>(15, entries.size());
    // The key breaks ties because the order of an unordered_map is not fixed; without it equal
    // counts could change places.
    auto better = [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; };
    std::partial_sort(entries.begin(), entries.begin() + std::ptrdiff_t(n), entries.end(), better);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t key = entries[i].first;
        // Swaps red and blue: 0x00FF8000 becomes 0x000080FF.
        colors.push_back((key >> 16) | (key & 0xFF00) | (key & 0xFF) << 16);
    }
    return colors;
}

int PaletteStripIndexAt(int x, int count) {
    // Squares are 14 wide and start 18 apart: x = 20 lies in square 1, x = 15 in the gap after
    // square 0.
    if (x < 0 || x % 18 >= 14) return -1;
    const int index = x / 18;
    return index < count ? index : -1;
}
}  // namespace uImageEditorFiles
