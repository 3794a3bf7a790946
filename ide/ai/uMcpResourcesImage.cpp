// draw_image and import_image: the tools write the BMP themselves, then every
// open editor that shows the image catches up. Pure black is the colour the
// game does not draw, so it stands wherever a pixel must stay unseen.
#include "ai/uMcpResources.h"
#include "ai/uMcpFileTools.h"

#include "assets/uAssetEditorWindows.h"
#include "assets/uBmpWriter.h"
#include "assets/uSpriteDoc.h"
#include "assets/uSpriteEditorWindow.h"
#include "shell/UtilsIDE.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>

namespace {

// The limit holds for width and height separately, so the largest image is 2048 x 2048: 16 MiB at
// four bytes per pixel.
constexpr int MaxImageSide = 2048;
constexpr std::int64_t MaxImageFileBytes = 64LL * 1024 * 1024;
}  // namespace

// In MiB, handed to QImageReader at each load; 0 would switch Qt's limit off. The largest image
// allowed here needs 16 MiB at four bytes per pixel, so 256 leaves room for formats with wider
// pixels.
int McpImageAllocationLimitMiB = 256;

// Turns the palette and rows of draw_image into an opaque ARGB32 image. The block stays null until
// every pixel has passed, so a false result never leaves half a picture, and message then names
// the first problem found.
bool PixelBlockFromArgs(const McpJson& arguments, QString& message, QImage& block) {
    block = QImage();
    message.clear();
    const McpJson* palette = arguments.is_object() && arguments.contains("palette") ? &arguments["palette"] : nullptr;
    if (!palette || !palette->is_object() || palette->empty()) {
        message = "palette is missing: an object that gives each character its color, such as {\".\": \"#000000\", "
                  "\"r\": \"#D03020\"}.";
        return false;
    }
    // Both tables are indexed by the character code. known is needed beside colors because an
    // unset entry and a real black could not be told apart by the color in every case that matters
    // to the error message.
    QRgb colors[128] = {};
    bool known[128] = {};
    for (auto it = palette->begin(); it != palette->end(); ++it) {
        const std::string& key = it.key();
        // The key is UTF-8, so size counts bytes: an accented letter has two and is refused. The
        // range 32 to 126 covers the printable ASCII characters, space included, and keeps the
        // index inside the tables.
        if (key.size() != 1 || key[0] < 32 || key[0] > 126) {
            message = "\"" + QString::fromStdString(key) +
                      "\" cannot be a key of palette: each key is one character, a letter, a digit or a sign of the "
                      "keyboard.";
            return false;
        }
        std::uint32_t color = 0;
        if (!it->is_string() || !ParseColor(QString::fromStdString(it->get<std::string>()), color)) {
            message = "The color of \"" + QString::fromStdString(key) +
                      "\" in palette must be \"#RRGGBB\", such as \"#D03020\".";
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(key[0]);
        // ParseColor leaves red in the lowest byte, the reverse of QRgb, so the parts are taken
        // out one by one: 0x2030D0 gives red D0, green 30 and blue 20. qRgb makes the pixel
        // opaque.
        colors[c] = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        known[c] = true;
    }
    const McpJson* rows = arguments.contains("rows") ? &arguments["rows"] : nullptr;
    if (!rows || !rows->is_array() || rows->empty()) {
        message = "rows is missing: the pixels, one text per row and one character of palette per pixel, such as "
                  "[\"..rr..\", \".rwwr.\"].";
        return false;
    }
    // Holds pointers to the texts inside arguments, not copies. They stay valid because arguments
    // is not changed during the call.
    std::vector<const std::string*> texts;
    size_t width = 0;
    for (size_t r = 0; r < rows->size(); ++r) {
        const McpJson& row = (*rows)[r];
        if (!row.is_string()) {
            message = QString::asprintf("Row %d of rows is not a text.", int(r));
            return false;
        }
        const std::string& s = row.get_ref<const std::string&>();
        if (r == 0) width = s.size();
        // Lengths are counted in bytes, which equals characters for anything the palette can name.
        // Row 0 sets the width for the rest.
        if (s.size() != width) {
            message = QString::asprintf("Row %d of rows has %lld characters and row 0 has %lld: every row must have "
                                        "the same length.",
                                        int(r), static_cast<long long>(s.size()), static_cast<long long>(width));
            return false;
        }
        texts.push_back(&s);
    }
    // Rows such as [""] get past the earlier checks, since the list is not empty and all lengths
    // agree, and would give an image without columns.
    if (width == 0) {
        message = "The rows are empty: each one needs one character per pixel.";
        return false;
    }
    if (width > MaxImageSide || texts.size() > MaxImageSide) {
        message = QString::asprintf("The block is %lld x %lld pixels: an image is at most %d x %d.",
                                    static_cast<long long>(width), static_cast<long long>(texts.size()), MaxImageSide,
                                    MaxImageSide);
        return false;
    }
    QImage image(static_cast<int>(width), static_cast<int>(texts.size()), QImage::Format_ARGB32);
    // QImage reports a failed allocation by being null, and scanLine must not be used on it.
    if (image.isNull()) {
        message = "KIVO IDE has not enough memory for the block.";
        return false;
    }
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const std::string& s = *texts[y];
        for (int x = 0; x < image.width(); ++x) {
            const unsigned char c = static_cast<unsigned char>(s[x]);
            // The range is tested before known[c] is read: a byte of a character outside ASCII can
            // be as high as 255, and the table ends at 127. Row and column in the message count
            // from 0.
            if (c < 32 || c > 126 || !known[c]) {
                const QString what = c < 32 || c > 126 ? QString("a character that is not a plain letter, digit or sign")
                                                       : "\"" + QString(QChar(c)) + "\"";
                message = QString("Row %1, column %2 of rows has %3, which is not a key of palette.").arg(y).arg(x).arg(what);
                return false;
            }
            line[x] = colors[c];
        }
    }
    block = image;
    return true;
}

// Decodes a picture to ARGB32. There are two kinds of failure: a valid declared size with an empty
// message means the picture is too large, and the caller words that itself; otherwise message
// holds the reason.
bool LoadImageBytes(const QByteArray& bytes, QString& message, QImage& image, QSize& declared) {
    image = QImage();
    message.clear();
    declared = QSize();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // This is a static setting of QImageReader, so it holds for every reader in the program and
    // not just for this one.
    reader.setAllocationLimit(McpImageAllocationLimitMiB);
    // The size the file declares is checked before a pixel is decoded.
    const QSize size = reader.size();
    // Some formats do not tell their size in advance. The size is then invalid, the test is
    // skipped and the picture is decoded, so a caller that needs the limit has to check the
    // decoded size too.
    if (size.isValid() && (size.width() > MaxImageSide || size.height() > MaxImageSide)) {
        declared = size;
        return false;
    }
    QImage decoded;
    if (!reader.read(&decoded)) {
        message = reader.errorString();
        if (message.isEmpty()) message = "it is not a picture KIVO IDE can read";
        return false;
    }
    if (decoded.width() < 1 || decoded.height() < 1) {
        message = "it has no pixels";
        return false;
    }
    // FoldAlpha and the row copy in ToolDrawImage treat each pixel as a 32-bit QRgb, so they
    // depend on this format whatever the file used.
    image = decoded.convertToFormat(QImage::Format_ARGB32);
    return true;
}

// Reads and decodes an image file, putting both kinds of LoadImageBytes failure into message. The
// texts start in lower case because the caller sets them inside a longer sentence.
bool LoadImageFile(const QString& fullPath, QString& message, QImage& image) {
    QByteArray bytes;
    bool tooLarge = false;
    std::int64_t size = 0;
    image = QImage();
    if (!ReadUserFile(fullPath, MaxImageFileBytes, bytes, tooLarge, size, message)) {
        if (tooLarge) message = "the file is larger than 64 MiB";
        return false;
    }
    QSize declared;
    if (!LoadImageBytes(bytes, message, image, declared)) {
        if (declared.isValid())
            message = QString::asprintf("it is %d x %d pixels: an image is at most %d x %d", declared.width(),
                                        declared.height(), MaxImageSide, MaxImageSide);
        return false;
    }
    return true;
}

// An empty text means the image may be written. Both tools ask before writing, because
// RefreshEditorsOfImage closes the image and opens it again, which is only meant for an image
// without unsaved changes.
QString ImageEditorRefusal(TProjectNode* node) {
    if (node && HasServiceProvider<IImageEditorWindow>() && Service<IImageEditorWindow>().IsImageModified(node->ID))
        return "The Image Editor has " + McpRelativePath(node->FullPath) +
               " open with changes that are not saved: the user saves or closes it first. Nothing was changed.";
    return {};
}

// Loads each sprite of the project from its file and counts the frames that reach beyond the new
// size. This matters when an image gets smaller: a frame that ends at column 64 falls outside an
// image 48 wide. Sprites that cannot be loaded or that use another image are passed over, and none
// is changed.
void WarnSpriteFramesOutside(TProjectNode* image, int width, int height, TMcpLines& notes) {
    std::vector<TProjectNode*> sprites;
    CollectNodes(1u << pntSprite, sprites);
    for (TProjectNode* sprite : sprites) {
        if (!McpNodeInsideProject(sprite)) continue;
        TSpriteDoc doc;
        QString error;
        if (!doc.LoadFromFile(sprite->FullPath, error) || doc.State.ImageNodeID != image->ID) continue;
        if (const int count = doc.CountRegionsOutside(width, height); count > 0)
            notes << QString::asprintf("WARNING: %d of the frames of %s now fall outside the image: set_sprite cuts "
                                       "them again.",
                                       count, qPrintable(McpRelativePath(sprite->FullPath)));
    }
}

// Brings open editors up to date after the file has been written; run earlier, they would load the
// old pixels. Editors without a service provider are skipped.
void RefreshEditorsOfImage(TProjectNode* image, TMcpLines& notes) {
    if (HasServiceProvider<IImageEditorWindow>()) {
        IImageEditorWindow& editor = Service<IImageEditorWindow>();
        if (editor.IsImageOpen(image->ID)) {
            editor.CloseImage(image->ID);
            editor.OpenImageNode(image);
        }
    }
    if (HasServiceProvider<ITileMapEditorWindow>()) {
        ITileMapEditorWindow& maps = Service<ITileMapEditorWindow>();
        if (maps.CurrentNode() && maps.GetTileSettings().TilesetID == image->ID) {
            // Read before SelectTileset, which can itself mark the map as modified. A map that
            // already had changes of the user's is left unsaved, so that the user still decides
            // about them.
            const bool wasModified = maps.IsModified();
            maps.SelectTileset(image->ID);
            // Reloading the tileset is no change of the user's.
            if (!wasModified) maps.SaveIfModified();
        }
    }
    if (HasServiceProvider<ISpriteEditorWindow>()) {
        ISpriteEditorWindow& sprites = Service<ISpriteEditorWindow>();
        // The sprites are gathered in a list of their own first, so closing and opening them in
        // the loop does not disturb what is being walked through.
        QList<TProjectNode*> open;
        sprites.ListSpritesOfImage(image->ID, open);
        for (TProjectNode* sprite : open) {
            // A sprite with unsaved changes is not closed and opened again, as that could cost the
            // user those changes; a note tells that it still shows the old image.
            if (sprites.IsSpriteModified(sprite->ID)) {
                notes << "The Sprite Editor has " + McpRelativePath(sprite->FullPath) +
                             " open with unsaved changes: it shows the old image until the user saves it and opens it "
                             "again.";
                continue;
            }
            sprites.CloseSprite(sprite->ID);
            sprites.OpenSprite(sprite);
        }
    }
}

// Writes the bitmap as a BMP, into a new resource when node is null and over the existing one
// otherwise. On success node points at the resource in both cases, so a caller that must tell them
// apart has to look at node before the call.
bool WriteImageResource(QString& message, TProjectNode*& node, const QString& baseName, const QImage& bitmap,
                        TMcpLines& notes) {
    const TResourceWriter writer = [&bitmap](const QString& path, QString&) {
        WriteFileAtomically(path, uBmpWriter::EncodeBmp(bitmap));
        return true;
    };
    if (!node) {
        QString fullPath;
        node = CreateResourceFile(TNewResourceKind::Image, baseName, writer, fullPath, message);
        if (!node) return false;
    } else {
        if (!WriteResourceFile(node, writer, message)) return false;
        // Frames and open editors matter only for an image that existed before: a new one has no
        // sprite or editor using it yet. Both steps come after the file has been written.
        WarnSpriteFramesOutside(node, bitmap.width(), bitmap.height(), notes);
        RefreshEditorsOfImage(node, notes);
    }
    // The node gets the new size before ResourceFileChanged runs, so whatever that call sets off
    // finds size and file in agreement.
    node->Width = bitmap.width();
    node->Height = bitmap.height();
    ResourceFileChanged(node);
    return true;
}

// Makes every pixel either opaque or pure black, as the game has no half transparency. Alpha below
// 128 becomes black and counts as transparent; from 128 up the color stays and becomes opaque. So
// red 200 with alpha 127 turns black, and with alpha 128 stays red 200. The image must have a
// 32-bit format.
void FoldAlpha(QImage& bitmap, long long& transparent, long long& black) {
    transparent = black = 0;
    for (int row = 0; row < bitmap.height(); ++row) {
        QRgb* line = reinterpret_cast<QRgb*>(bitmap.scanLine(row));
        for (int col = 0; col < bitmap.width(); ++col) {
            const QRgb p = line[col];
            if (qAlpha(p) < 128) {
                line[col] = qRgb(0, 0, 0);
                ++transparent;
            } else {
                line[col] = qRgb(qRed(p), qGreen(p), qBlue(p));
                // Counts only pixels that were visible in the source and black already, so the
                // import can warn that these will vanish too. Pixels blackened above are not among
                // them.
                if ((p & 0xFFFFFF) == 0) ++black;
            }
        }
    }
}

namespace {

// The image the text names, or the base name of a new one; false with the
// message (invalidName when the text cannot name a new image).
bool FindImageOrNewName(const QString& text, const QString& invalidName, TProjectNode*& node, QString& base,
                        QString& message) {
    bool isNew = false;
    node = FindOrNewResource(text, 1u << pntImage, "an image", isNew, message);
    // No node and not new means the text could not be resolved, and message has been filled by
    // FindOrNewResource. No node but new goes on to check the name.
    if (!node && !isNew) return false;
    if (!node) {
        base = NewResourceName(text, "Images", ".bmp");
        if (base.isEmpty()) {
            message = invalidName;
            return false;
        }
    }
    return true;
}

// Puts the notes below the result lines, then a blank line and the description of the image.
// DescribeImage adds to lines as well as returning the picture, so it has to run before the answer
// is put together. lines is a copy, so the caller's list is untouched.
McpJson ImageAnswer(TMcpLines lines, const TMcpLines& notes, TProjectNode* node) {
    lines << notes << "";
    auto picture = DescribeImage(node, true, lines);
    return TextWithPicture(lines, std::move(picture));
}

}  // namespace

// Paints a block of pixels into a new or existing image. Arguments, name, editor state and size
// are all checked before WriteImageResource, so a refusal up to that point leaves the project as
// it was.
McpJson ToolDrawImage(const McpJson& arguments) {
    const QString text = ArgText(arguments, "image");
    if (text.isEmpty())
        return McpErrorResult(
            "image is missing: a new name such as \"Hero\", or an image of the project such as \"Tiles.bmp\".");
    if (QString m = CheckArgumentNames(arguments, ",image,palette,rows,x,y,replace,",
                                       "image, palette, rows, x, y and replace");
        !m.isEmpty())
        return McpErrorResult(m);
    QString message, base;
    TProjectNode* node = nullptr;
    if (!FindImageOrNewName(text,
                            "The project has no image called \"" + text +
                                "\", and that is not a valid name for a new one: use letters, digits and _ only, "
                                "starting with a letter and with no folders, such as \"Hero\".",
                            node, base, message))
        return McpErrorResult(message);
    // Without x and y the block goes to the top left corner. Each is limited to 2047, the last
    // column or row an image can have.
    int x = 0, y = 0;
    bool given = false, replace = false;
    if (!OptionalWholeArg(arguments, "x", 0, MaxImageSide - 1, x, given, message) ||
        !OptionalWholeArg(arguments, "y", 0, MaxImageSide - 1, y, given, message) ||
        !OptionalBoolArg(arguments, "replace", replace, given, message))
        return McpErrorResult(message);
    if (replace && (x != 0 || y != 0))
        return McpErrorResult("With replace the block is the whole image: leave x and y out.");
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);
    if (node) {
        if (QString m = ImageEditorRefusal(node); !m.isEmpty()) return McpErrorResult(m);
        if (!McpNodeInsideProject(node)) return McpErrorResult(McpOutsideProjectText(McpNodePath(node)));
    }
    QImage block;
    if (!PixelBlockFromArgs(arguments, message, block)) return McpErrorResult(message);
    QImage old;
    // The old pixels are loaded only when they will be kept. For a new image or a replacement old
    // stays null, and with replace even a damaged file can be drawn anew.
    if (node && !replace && !LoadImageFile(node->FullPath, message, old))
        return McpErrorResult(McpRelativePath(node->FullPath) + " could not be read as an image (" + message +
                              "), so nothing can be painted over it: replace makes it new.");
    // The image grows to hold the block but never shrinks. An old image of 16 x 16 with a block of
    // 8 x 8 at 12, 4 becomes max(16, 20) x max(16, 12), that is 20 x 16. A null old image counts
    // as 0 x 0.
    const int width = std::max(old.width(), x + block.width());
    const int height = std::max(old.height(), y + block.height());
    // x and the block can each be within bounds and still add up to too much: a block 2 wide at x
    // 2047 would need 2049 columns.
    if (width > MaxImageSide || height > MaxImageSide)
        return McpErrorResult(QString::asprintf("The image would be %d x %d pixels: an image is at most %d x %d.",
                                                width, height, MaxImageSide, MaxImageSide));
    QImage bitmap(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined contents, so the area that neither the old image nor the block
    // covers must be filled. Black keeps it unseen in the game.
    bitmap.fill(qRgb(0, 0, 0));
    // Pixels replace pixels: no blending.
    auto copy = [&bitmap](const QImage& from, int left, int top) {
        // Copies row by row because only the start of each row is given by scanLine. left is added
        // to a QRgb pointer and so counts pixels, not bytes. Both images must be ARGB32, and the
        // size worked out above makes every row fit.
        for (int row = 0; row < from.height(); ++row)
            std::memcpy(reinterpret_cast<QRgb*>(bitmap.scanLine(top + row)) + left, from.constScanLine(row),
                        static_cast<size_t>(from.width()) * sizeof(QRgb));
    };
    // The old image goes first, so that the block lies on top where they overlap. Black pixels of
    // the block cover old ones too.
    if (!old.isNull()) copy(old, 0, 0);
    copy(block, x, y);
    // Has to be read before WriteImageResource, which sets node for a new image.
    const bool created = node == nullptr;
    TMcpLines notes;
    if (!WriteImageResource(message, node, base, bitmap, notes)) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    TMcpLines lines;
    if (created)
        lines << QString::asprintf("Created %s (%d x %d pixels), added it to the project and saved it.",
                                   qPrintable(path), width, height);
    else if (replace)
        lines << QString::asprintf("Replaced %s with the block: it is %d x %d pixels now. Saved.", qPrintable(path),
                                   width, height);
    else {
        lines << QString::asprintf("Painted %d x %d pixels at %d, %d of %s and saved it.", block.width(),
                                   block.height(), x, y, qPrintable(path));
        if (width != old.width() || height != old.height())
            lines << QString::asprintf("The image has grown from %d x %d to %d x %d pixels; what is new and not "
                                       "painted is pure black.",
                                       old.width(), old.height(), width, height);
    }
    return ImageAnswer(lines, notes, node);
}

// Brings a picture from the disk into the project as a BMP. The file is read and the name settled
// first, then the bytes are decoded and folded to opaque pixels, and only after that is anything
// written to the project.
McpJson ToolImportImage(const McpJson& arguments) {
    const QString file = ArgText(arguments, "file");
    if (file.isEmpty()) return McpErrorResult("file is missing: the image file on the disk, with its whole path.");
    if (QString m = CheckArgumentNames(arguments, ",file,name,replace,", "file, name and replace"); !m.isEmpty())
        return McpErrorResult(m);
    if (!IsWholePath(file))
        return McpErrorResult("file must be the whole path of the file, such as \"/home/me/Art/hero.png\": \"" + file +
                              "\" is not.");
    QByteArray bytes;
    bool tooLarge = false;
    std::int64_t size = 0;
    QString message;
    if (!ReadUserFile(file, MaxImageFileBytes, bytes, tooLarge, size, message))
        return McpErrorResult(tooLarge ? file + " could not be read as an image: the file is larger than 64 MiB"
                                       : message);
    bool replace = false, given = false;
    if (!OptionalBoolArg(arguments, "replace", replace, given, message)) return McpErrorResult(message);
    QString name = ArgText(arguments, "name");
    // Without a name the file's own is used up to its last dot: "hero.png" gives "hero", and
    // "hero.v2.png" gives "hero.v2".
    if (name.isEmpty()) name = QFileInfo(file).completeBaseName();
    QString base;
    TProjectNode* node = nullptr;
    if (!FindImageOrNewName(name,
                            "\"" + name +
                                "\" is not a valid name for an image of the project: give name with letters, digits "
                                "and _ only, starting with a letter and with no folders, such as \"Hero\".",
                            node, base, message))
        return McpErrorResult(message);
    // An existing image is replaced only on request. This matters most when the name came from the
    // file, where the caller may not have noticed that it is taken.
    if (node && !replace) {
        return McpErrorResult("The project already has " + McpRelativePath(node->FullPath) +
                              ": give replace as true to replace it, or another name.");
    }
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);
    if (node) {
        if (QString m = ImageEditorRefusal(node); !m.isEmpty()) return McpErrorResult(m);
    }
    QImage bitmap;
    QSize declared;
    if (!LoadImageBytes(bytes, message, bitmap, declared)) {
        if (declared.isValid())
            return McpErrorResult(QString::asprintf("%s is %d x %d pixels: an image is at most %d x %d.",
                                                    qPrintable(file), declared.width(), declared.height(), MaxImageSide,
                                                    MaxImageSide));
        return McpErrorResult(file + " could not be read as an image: " + message);
    }
    // Repeats the size check on the decoded picture, for formats whose size LoadImageBytes could
    // not learn in advance.
    if (bitmap.width() > MaxImageSide || bitmap.height() > MaxImageSide)
        return McpErrorResult(QString::asprintf("%s is %d x %d pixels: an image is at most %d x %d.", qPrintable(file),
                                                bitmap.width(), bitmap.height(), MaxImageSide, MaxImageSide));
    long long transparent = 0, black = 0;
    // Must come before the write, so that the saved pixels are the folded ones and the two counts
    // match what is in the project.
    FoldAlpha(bitmap, transparent, black);
    const bool created = node == nullptr;
    TMcpLines notes;
    if (!WriteImageResource(message, node, base, bitmap, notes)) return McpErrorResult(message);
    const QString path = McpRelativePath(node->FullPath);
    TMcpLines lines;
    if (created)
        lines << QString("Imported %1 as %2 (%3 x %4 pixels) and added it to the project.")
                     .arg(file, path)
                     .arg(bitmap.width())
                     .arg(bitmap.height());
    else
        lines << QString("Replaced %1 with %2 (%3 x %4 pixels). Saved.")
                     .arg(path, file)
                     .arg(bitmap.width())
                     .arg(bitmap.height());
    // The counts tell what the import did to the look of the picture: transparent pixels vanish as
    // expected, while opaque black ones vanish although the source showed them, so the second line
    // offers a way out.
    if (transparent > 0)
        lines << QString("%1 transparent pixels of the file are pure black now, which the game does not draw.")
                     .arg(transparent);
    if (black > 0)
        lines << QString("%1 pixels of the file are pure black and opaque: the game will not draw them either. If "
                         "they must be seen, they need a very dark color such as #101010.")
                     .arg(black);
    return ImageAnswer(lines, notes, node);
}
