// The sprite step: each sprite document's regions cut from its source image
// into frames of one size (optionally trimmed), written as one sheet or one
// file per frame, with the metadata KivoVM's Sprite.load reads.
#include "shell/JsonMembers.h"
#include "shell/ProjectPaths.h"
#include "shell/UtilsIDE.h"
#include "assets/uBmpWriter.h"
#include "shell/uProjectManager.h"
#include "assets/uResourceBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

#include <unistd.h>

using uOutputWin::Log;
using namespace uResourceBuilder;
using Json = nlohmann::ordered_json;

namespace uResourceBuilder {
// Returns one entry for each input region at the same index, so frame numbers still match the
// document after clipping. A region with nothing on the picture keeps a default TFrameRegion
// instead of being dropped. On an image 100 wide, X = -10 with Width = 30 gives x0 = 0 and x1 =
// 20, so a width of 20.
std::vector<TFrameRegion> ClipRegions(const std::vector<TFrameRegion>& regions, int imageWidth, int imageHeight) {
    std::vector<TFrameRegion> out;
    out.reserve(regions.size());
    for (const TFrameRegion& r : regions) {
        const std::int64_t x0 = std::max<std::int64_t>(r.X, 0), y0 = std::max<std::int64_t>(r.Y, 0);
        // The sum is taken in 64 bits, as X plus Width from a document may pass the 32-bit range.
        // A negative width counts as 0, which leaves x1 no greater than x0 and the region empty.
        const std::int64_t x1 = std::min<std::int64_t>(std::int64_t(r.X) + std::max(r.Width, 0), imageWidth);
        const std::int64_t y1 = std::min<std::int64_t>(std::int64_t(r.Y) + std::max(r.Height, 0), imageHeight);
        TFrameRegion c;
        if (x1 > x0 && y1 > y0) c = {std::int32_t(x0), std::int32_t(y0), std::int32_t(x1 - x0), std::int32_t(y1 - y0)};
        out.push_back(c);
    }
    return out;
}

// Centres across, and goes to the top for alignment 1, the bottom for 2 and the middle for any
// other value. With maxH = 40 and h = 25 that is py = 0, 15 or 7. The trim measurement and the
// export both place through here, so the measured box fits the pixels later copied.
void PlaceRegion(int w, int h, int maxW, int maxH, int alignment, int& px, int& py) {
    px = (maxW - w) / 2;
    py = alignment == 1 ? 0 : alignment == 2 ? maxH - h : (maxH - h) / 2;
}

// Finds the box around the drawn pixels of all regions, in coordinates of the padded maxW x maxH
// frame and not of the source. x1 and y1 are exclusive. The source must have 32-bit pixels, as its
// rows are read as QRgb.
void ComputeTrimBounds(const QImage& source, const std::vector<TFrameRegion>& regions, int maxW, int maxH,
                       int alignment, QRgb background, int& x0, int& y0, int& x1, int& y1) {
    // Starts inside out, so that the first drawn pixel sets all four edges through min and max.
    x0 = maxW, y0 = maxH, x1 = 0, y1 = 0;
    const QRgb key = background & 0xFFFFFF;
    bool any = false;
    for (const TFrameRegion& r : regions) {
        // Rows are read through raw pointers below, so a region that is empty or reaches past the
        // source is left out of the measurement.
        if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.X + r.Width > source.width() ||
            r.Y + r.Height > source.height())
            continue;
        int px = 0, py = 0;
        PlaceRegion(r.Width, r.Height, maxW, maxH, alignment, px, py);
        for (int j = 0; j < r.Height; ++j) {
            const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(r.Y + j)) + r.X;
            for (int k = 0; k < r.Width; ++k) {
                // The key is compared without alpha, so a half transparent pixel of the background
                // colour counts as undrawn too.
                if (qAlpha(row[k]) == 0 || (row[k] & 0xFFFFFF) == key) continue;
                any = true;
                x0 = std::min(x0, px + k);
                y0 = std::min(y0, py + j);
                // The + 1 makes the edge exclusive: a lone pixel at column 5 gives x0 = 5, x1 = 6
                // and a width of 1.
                x1 = std::max(x1, px + k + 1);
                y1 = std::max(y1, py + j + 1);
            }
        }
    }
    // Without a drawn pixel the edges would still be inside out and the size negative, so the
    // whole padded frame is used.
    if (!any) x0 = 0, y0 = 0, x1 = maxW, y1 = maxH;
}
}  // namespace uResourceBuilder

namespace {
// Sprite.load refuses more (its frame count is 8 bits).
constexpr int kVmMaxSpriteFrames = 255;

// These initial values apply when the document has no "animation" object, while the fallbacks in
// readSprite apply when single members are absent. The two sets have to agree.
struct TSpriteDocument {
    std::int32_t imageNodeID = -1;
    std::int32_t fps = 15, alignment = 0, backgroundColor = 0;
    bool isTransparent = false, loop = true, yoyo = false, hasPivot = false, trim = false;
    std::int32_t pivotX = 0, pivotY = 0;
    std::int32_t colliderType = 0, colliderX = 0, colliderY = 0, colliderW = 0, colliderH = 0, colliderR = 0;
    std::vector<TFrameRegion> regions;
};

TSpriteDocument readSprite(const Json& doc) {
    using JsonMembers::Bool;
    using JsonMembers::StrictInt;
    TSpriteDocument s;
    s.imageNodeID = StrictInt(doc, "imageNodeID", -1);
    const Json* a = JsonMembers::Member(doc, "animation");
    if (a && a->is_object()) {
        s.fps = StrictInt(*a, "fps", 15);
        s.alignment = StrictInt(*a, "alignment", 0);
        s.isTransparent = Bool(*a, "isTransparent", false);
        s.backgroundColor = StrictInt(*a, "backgroundColor", 0);
        s.loop = Bool(*a, "loop", true);
        s.yoyo = Bool(*a, "yoyo", false);
        s.hasPivot = Bool(*a, "hasPivot", false);
        s.pivotX = StrictInt(*a, "pivotX", 0);
        s.pivotY = StrictInt(*a, "pivotY", 0);
        s.colliderType = StrictInt(*a, "colliderType", 0);
        s.colliderX = StrictInt(*a, "colliderX", 0);
        s.colliderY = StrictInt(*a, "colliderY", 0);
        s.colliderW = StrictInt(*a, "colliderW", 0);
        s.colliderH = StrictInt(*a, "colliderH", 0);
        s.colliderR = StrictInt(*a, "colliderR", 0);
        s.trim = Bool(*a, "trim", false);
    }
    const Json* regions = JsonMembers::Member(doc, "regions");
    if (regions && regions->is_array()) {
        // An entry with missing members becomes a region with zeros there. It is kept, because its
        // position in the list is its frame number.
        for (const Json& r : *regions)
            s.regions.push_back({StrictInt(r, "x", 0), StrictInt(r, "y", 0), StrictInt(r, "width", 0),
                                 StrictInt(r, "height", 0)});
    }
    return s;
}

// Copies the region into the frame at (dx, dy), pixels as they are (no
// blending), cut to the frame.
void copyRegion(const QImage& source, const TFrameRegion& r, QImage& frame, int dx, int dy) {
    for (int j = 0; j < r.Height; ++j) {
        const int fy = dy + j;
        if (fy < 0 || fy >= frame.height()) continue;
        // Just the frame side is bounds checked here. The region has to lie within the source
        // already, which ClipRegions sees to.
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(r.Y + j)) + r.X;
        auto* dst = reinterpret_cast<QRgb*>(frame.scanLine(fy));
        for (int k = 0; k < r.Width; ++k) {
            // After a trim dx can be negative: px = 4 with x0 = 6 gives -2, and the region's first
            // two columns fall off. The trim box left them out because they hold nothing drawn.
            const int fx = dx + k;
            if (fx >= 0 && fx < frame.width()) dst[fx] = src[k];
        }
    }
}

// "Sprites\" of "Sprites\hero.spr"; empty at the project root.
QString folderPart(const QString& relative) {
    // Either separator is accepted and the last one wins. It stays in the result, so that a file
    // name can be appended directly.
    const qsizetype slash = std::max(relative.lastIndexOf('\\'), relative.lastIndexOf('/'));
    return slash < 0 ? QString() : relative.left(slash + 1);
}

// Decides which files ExportSprite deletes, so the match is narrow: for base "hero",
// "hero_007.bmp" passes and "hero_run.bmp" does not. The 7 is three digits plus the four
// characters of ".bmp".
bool isFrameFileName(const QString& name, const QString& base) {
    const QString prefix = base + '_';
    if (!name.startsWith(prefix) || name.size() != prefix.size() + 7) return false;
    // isDigit also accepts digits of other scripts, which the comparison with '9' rules out.
    for (int i = 0; i < 3; ++i)
        if (!name[prefix.size() + i].isDigit() || name[prefix.size() + i].unicode() > '9') return false;
    return name.right(4).compare(".bmp", Qt::CaseInsensitive) == 0;
}
}  // namespace

bool TResourceBuilder::BuildSpritesStep() {
    StartStep("[BUILDING SPRITES]", {"Sprites"}, "sprites", true);
    if (!ProjectManager) return true;
    for (const auto& root : ProjectManager->RootNodes)
        if (!ExportSpriteTree(root.get())) return false;
    return true;
}

// Walks depth first and stops at the first false, which is passed up to BuildSpritesStep. Nodes
// that are neither sprite nor folder count as done.
bool TResourceBuilder::ExportSpriteTree(TProjectNode* node) {
    if (node->NodeType == pntSprite) return ExportSprite(node);
    if (node->NodeType != pntFolder) return true;
    for (const auto& child : node->Children)
        if (!ExportSpriteTree(child.get())) return false;
    return true;
}

// False stops the whole sprite step, while a sprite with nothing to export returns true so that
// the walk goes on. An image that cannot be decoded, or no memory for a frame, leaves by an
// EIdeError. A bitmap that cannot be saved is logged here, and the metadata is still written.
bool TResourceBuilder::ExportSprite(TProjectNode* node) {
    Log("    - Processing sprite: " + node->FileName, clItem);
    CheckCancel();
    Json doc;
    switch (readDocument(node, "      ERROR: .spr file not found at ",
                         "      WARNING: The sprite is empty (it was never saved in the Sprite Editor). Skipping it.",
                         "      ERROR: Invalid JSON in " + node->FileName, JsonReader::Sprite, doc)) {
    case DocumentRead::Skipped: return true;
    case DocumentRead::Failed: return false;
    case DocumentRead::Read: break;
    }
    const TSpriteDocument s = readSprite(doc);
    if (s.imageNodeID == -1 || s.regions.empty()) {
        Log("      WARNING: Sprite has no source image or regions defined. Skipping.", clWarning);
        return true;
    }
    const TProjectNode* imageNode = ProjectManager->FindNodeById(s.imageNodeID);
    const QString imagePath = imageNode ? NodeFile(imageNode) : QString();
    if (imagePath.isEmpty() || !QFileInfo(imagePath).isFile()) {
        // A node that exists but has no file path gets the text naming it; an unknown node id or
        // an absent file gets the general one.
        Log(imageNode && imagePath.isEmpty()
                ? MissingFileText(imageNode, "      ERROR: Source image for sprite not found: ")
                : QString("      ERROR: Source image for sprite not found."),
            clError);
        return false;
    }
    QImageReader reader(imagePath);
    QImage source = reader.read();
    if (source.isNull()) throw EIdeError("Could not read the image " + imagePath + ": " + reader.errorString());
    // The trim and the copying read rows as QRgb, so the picture must have 32-bit pixels whatever
    // its file held.
    source = source.convertToFormat(QImage::Format_ARGB32);

    // Regions are cut to the picture before anything is sized from them.
    const std::vector<TFrameRegion> regions = ClipRegions(s.regions, source.width(), source.height());
    int maxW = 0, maxH = 0;
    // The largest width and the largest height may come from different regions: 10x40 and 30x20
    // give a padded frame of 30x40.
    for (const TFrameRegion& r : regions) maxW = std::max(maxW, r.Width), maxH = std::max(maxH, r.Height);
    // No region has any part on the picture, so neither bitmaps nor metadata are written.
    if (maxW == 0 || maxH == 0) return true;

    const QString metaRelative = ReplaceExtension(node->FilePathRelative, ".json");
    const QString metaPath = ExportFile(metaRelative);
    const QString outDir = QFileInfo(metaPath).path();
    const QString base = QFileInfo(node->FileName).completeBaseName();
    const QString folder = folderPart(node->FilePathRelative);
    // The cast to unsigned keeps the mask well defined for a negative colour, and the alpha is set
    // so that padding is opaque.
    const QRgb background = 0xFF000000u | (std::uint32_t(s.backgroundColor) & 0xFFFFFF);

    int x0 = 0, y0 = 0, x1 = maxW, y1 = maxH;
    if (s.trim) ComputeTrimBounds(source, regions, maxW, maxH, s.alignment, background, x0, y0, x1, y1);
    int frameW = x1 - x0, frameH = y1 - y0;
    if (frameW < 1 || frameH < 1) frameW = maxW, frameH = maxH, x0 = 0, y0 = 0;
    // The saving counts two bytes a pixel: 64x64 trimmed to 40x50 gives (4096 - 2000) * 2 = 4192.
    if (s.trim && (frameW != maxW || frameH != maxH)) {
        Log(QString("      + Trim: %1x%2 -> %3x%4 (%5 fewer bytes per frame)")
                .arg(maxW)
                .arg(maxH)
                .arg(frameW)
                .arg(frameH)
                .arg((std::int64_t(maxW) * maxH - std::int64_t(frameW) * frameH) * 2),
            clResult);
    }

    const int count = int(regions.size());
    const bool asSheet = count < 256;
    // The files are still written (they are what the document asks for), but
    // the game could not load them as one sprite.
    if (count > kVmMaxSpriteFrames)
        Log(QString("      WARNING: %1 frames; KivoVM loads at most %2 frames a sprite.").arg(count).arg(kVmMaxSpriteFrames),
            clWarning);
    const QString sheetName = base + ".bmp";
    QImage sheet;
    // A sheet that cannot be made leaves its reason here. It is thrown inside the save block
    // below, so that it is logged in the same way as a failed save.
    QString sheetProblem;
    if (asSheet) {
        // The height is worked out in 64 bits and checked before the image is made, as QImage
        // takes an int.
        const std::int64_t sheetH = std::int64_t(frameH) * count;
        if (sheetH > uBmpWriter::MaxSide) {
            sheetProblem = QString("The sheet would be %1 pixels high; KivoVM takes at most %2.")
                               .arg(sheetH)
                               .arg(uBmpWriter::MaxSide);
        } else {
            sheet = QImage(frameW, int(sheetH), QImage::Format_ARGB32);
            if (sheet.isNull()) sheetProblem = "Not enough memory for the sheet.";
            else sheet.fill(background);
        }
    }
    QImage frame(frameW, frameH, QImage::Format_ARGB32);
    if (frame.isNull()) throw EIdeError("Not enough memory for a frame of " + ProjectPaths::Shown(node->FilePathRelative));
    for (int i = 0; i < count; ++i) {
        const TFrameRegion& r = regions[std::size_t(i)];
        // The one frame buffer is reused, so without this fill a smaller region would show the
        // rest of the frame before it.
        frame.fill(background);
        int px = 0, py = 0;
        PlaceRegion(r.Width, r.Height, maxW, maxH, s.alignment, px, py);
        // Moves the place in the padded frame into the trimmed one: a region 20 wide in 30 has px
        // = 5, and with x0 = 5 it starts at column 0.
        copyRegion(source, r, frame, px - x0, py - y0);
        if (asSheet) {
            // Frames are stacked downwards, frame i starting at row i * frameH. With no sheet the
            // loop has nothing to store.
            if (!sheet.isNull())
                for (int y = 0; y < frameH; ++y)
                    std::copy_n(reinterpret_cast<const QRgb*>(frame.constScanLine(y)), frameW,
                                reinterpret_cast<QRgb*>(sheet.scanLine(i * frameH + y)));
            continue;
        }
        const QString name = base + '_' + QString("%1").arg(i, 3, 10, QChar('0')) + ".bmp";
        try {
            uBmpWriter::SaveBmp(frame, ExportFile(folder + name));
        } catch (const EIdeError& e) {
            Log("      ERROR: Could not save frame " + name + ". " + e.Message, clError);
        }
    }
    if (asSheet) {
        try {
            if (!sheetProblem.isEmpty()) throw EIdeError(sheetProblem);
            uBmpWriter::SaveBmp(sheet, ExportFile(folder + sheetName));
            Log(QString("      + Sheet: %1 frames %2x%3 -> /flash/%4%5.bmp")
                    .arg(count)
                    .arg(frameW)
                    .arg(frameH)
                    .arg(ProjectPaths::Shown(folder), base),
                clResult);
            // Frame files of an earlier export with 256 frames or more.
            const QStringList entries = QDir(outDir).entryList(QDir::Files | QDir::System | QDir::Hidden);
            // Reached only once the new sheet is saved, so a failed save leaves the earlier frame
            // files in place.
            for (const QString& entry : entries) {
                if (!isFrameFileName(entry, base)) continue;
                if (::unlink(QFile::encodeName(outDir + '/' + entry).constData()) != 0)
                    throw EIdeError("Could not delete " + entry + ".");
            }
        } catch (const EIdeError& e) {
            Log("      ERROR: Could not save sprite sheet " + sheetName + ". " + e.Message, clError);
        }
    }

    Json meta = Json::object();
    meta["frameWidth"] = frameW;
    meta["frameHeight"] = frameH;
    meta["totalFrames"] = count;
    meta["fps"] = s.fps;
    meta["suffix"] = 3;
    if (asSheet) meta["sheet"] = 1;
    if (s.isTransparent) meta["backgroundcolor"] = s.backgroundColor;
    if (!s.loop) meta["loop"] = 0;
    if (s.yoyo) meta["yoyo"] = 1;
    // The document's pivot is in padded coordinates, so the trimmed corner is subtracted. When the
    // trim moved that corner, a pivot is written even if the document sets none: with maxW = 64
    // and x0 = 10 the middle becomes 32 - 10 = 22.
    if (s.hasPivot || x0 != 0 || y0 != 0) {
        meta["pivotX"] = std::int64_t(s.hasPivot ? s.pivotX : maxW / 2) - x0;
        meta["pivotY"] = std::int64_t(s.hasPivot ? s.pivotY : maxH / 2) - y0;
    }
    if (s.colliderType > 0) {
        meta["colliderType"] = s.colliderType;
        // The collider moves with the frame's corner like the pivot, while its size stays. Type 2
        // is described by its radius, other types by width and height.
        meta["colliderX"] = std::int64_t(s.colliderX) - x0;
        meta["colliderY"] = std::int64_t(s.colliderY) - y0;
        if (s.colliderType == 2) {
            meta["colliderR"] = s.colliderR;
        } else {
            meta["colliderW"] = s.colliderW;
            meta["colliderH"] = s.colliderH;
        }
    }
    WriteFileAtomically(metaPath, QByteArray::fromStdString(JsonMembers::SpacedText(meta)));
    Log("      + Exported metadata to: /flash/" + ProjectPaths::Shown(metaRelative), clResult);
    return true;
}
