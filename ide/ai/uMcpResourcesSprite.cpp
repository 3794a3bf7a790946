// set_sprite: the sprite document is built in memory from what the call gives,
// checked against its image and frames, and written once at the end.
#include "ai/uMcpResources.h"
#include "ai/uMcpFileTools.h"

#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteDoc.h"
#include "assets/uSpriteEditorWindow.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <cmath>

namespace {

// Caps the frames of one sprite, whether they come from a grid, from frame_count or from a regions
// list.
constexpr int MaxFrames = 256;
// Limits frame_width and frame_height, and also each number ReadWholeList accepts, so positions
// and radii stop at 2048 too. The sum of two such numbers is at most 4096, which keeps the edge
// checks below far from integer overflow.
constexpr int MaxFrameSide = 2048;

// Starting state for a new sprite and for an existing file that did not load. Clear comes first
// because the two settings after it would otherwise be at its mercy.
void FreshDocument(TSpriteDoc& doc) {
    doc.Clear();
    doc.State.IsTransparent = true;
    doc.State.BackgroundColor = 0;
}

}  // namespace

// Reads up to four whole numbers from 0 to MaxFrameSide. An empty list succeeds with count 0,
// which pivot and collider use as "back to the default", so callers must test count as well as the
// result. The limit of four matches the size of numbers.
bool ReadWholeList(const McpJson& value, int numbers[4], int& count) {
    count = 0;
    if (!value.is_array() || value.size() > 4) return false;
    for (const McpJson& item : value) {
        if (!item.is_number()) return false;
        const double d = item.get<double>();
        // The value is tested as a double before the cast, since casting one that int cannot hold
        // is undefined. 16.0 passes as 16, while 16.5 and -1 are refused.
        if (!std::isfinite(d) || d != std::floor(d) || d < 0 || d > MaxFrameSide) return false;
        numbers[count++] = static_cast<int>(d);
    }
    return true;
}

// Works in a fixed order: find the sprite, load or start its document, settle the image, then the
// frames, then playback, pivot and collider, which are measured against those frames. Each bad
// argument returns before the writer runs, so a refused call leaves the sprite file as it was.
// Settings the call omits keep the value the document already has.
McpJson ToolSetSprite(const McpJson& arguments) {
    const QString text = ArgText(arguments, "sprite");
    if (text.isEmpty())
        return McpErrorResult(
            "sprite is missing: a new name such as \"Hero\", or a sprite of the project such as \"Hero.spr\".");
    if (QString m = CheckArgumentNames(arguments,
                                       ",sprite,image,frame_width,frame_height,frame_count,regions,fps,loop,"
                                       "back_and_forth,transparent,pivot,collider,",
                                       "sprite, image, frame_width, frame_height, frame_count, regions, fps, loop, "
                                       "back_and_forth, transparent, pivot and collider");
        !m.isEmpty())
        return McpErrorResult(m);
    bool isNew = false;
    QString message;
    // Three outcomes: a node for an existing sprite, null with isNew for a name that may be
    // created, or null without isNew, where message says why. Past the next line, a null node
    // means a new sprite.
    TProjectNode* node = FindOrNewResource(text, 1u << pntSprite, "a sprite", isNew, message);
    if (!node && !isNew) return McpErrorResult(message);
    QString base;
    // The editor service may be absent, so each later use tests the pointer first.
    ISpriteEditorWindow* editor = HasServiceProvider<ISpriteEditorWindow>() ? &Service<ISpriteEditorWindow>() : nullptr;
    if (node) {
        // An open sprite is closed and reopened after the write, which would drop unsaved edits,
        // so the call stops before touching anything.
        if (editor && editor->IsSpriteModified(node->ID))
            return McpErrorResult(
                "The Sprite Editor has " + McpRelativePath(node->FullPath) +
                " open with changes that are not saved: the user saves or closes it first. Nothing was "
                "changed.");
        if (!McpNodeInsideProject(node)) return McpErrorResult(McpOutsideProjectText(McpNodePath(node)));
    } else {
        base = NewResourceName(text, "Sprites", ".spr");
        if (base.isEmpty())
            return McpErrorResult(
                "The project has no sprite called \"" + text +
                "\", and that is not a valid name for a new one: use letters, digits and _ only, starting "
                "with a letter and with no folders, such as \"Hero\".");
    }
    if (QString m = ProjectWindowRefusal(); !m.isEmpty()) return McpErrorResult(m);

    TSpriteDoc doc;
    bool fresh = true;
    if (node) {
        QString error;
        // A file that fails to load counts as fresh, and the load error is dropped. The call must
        // then bring an image and frames like a new sprite, but node stays set, so the same file
        // is rewritten and reported as changed.
        fresh = !doc.LoadFromFile(node->FullPath, error);
    }
    if (fresh) FreshDocument(doc);
    TSpriteDocState& s = doc.State;

    TProjectNode* image = nullptr;
    if (ArgPresent(arguments, "image")) {
        image = FindResource(ArgText(arguments, "image"), 1u << pntImage, "an image", message);
        if (!image) return McpErrorResult(message);
    } else if (fresh) {
        return McpErrorResult(
            "image is missing: a new sprite needs the image of the project its frames are cut from. "
            "draw_image makes one.");
    } else {
        // With no image given, the sprite keeps its own, looked up by the stored ID. That node may
        // have left the project since the sprite was saved.
        image = ProjectManager->FindNodeById(s.ImageNodeID);
        if (!image || image->NodeType != pntImage)
            return McpErrorResult("The image of " + McpRelativePath(node->FullPath) +
                                  " is no longer in the project: give image.");
    }
    const QString imagePath = McpRelativePath(image->FullPath);
    if (!McpNodeInsideProject(image)) return McpErrorResult(McpOutsideProjectText(McpNodePath(image)));
    QImage picture;
    if (!LoadImageFile(image->FullPath, message, picture))
        return McpErrorResult(imagePath + " could not be read as an image: " + message);
    const int W = picture.width(), H = picture.height();
    // Must be worked out before ImageNodeID is overwritten further down. For a fresh document the
    // answer does not matter, as fresh is tested ahead of it.
    const bool imageChanged = image->ID != s.ImageNodeID;

    const McpJson* regions = ArgPresent(arguments, "regions");
    int frameWidth = 0, frameHeight = 0, frameCount = 0;
    bool fwGiven = false, fhGiven = false, fcGiven = false;
    if (!OptionalWholeArg(arguments, "frame_width", 1, MaxFrameSide, frameWidth, fwGiven, message) ||
        !OptionalWholeArg(arguments, "frame_height", 1, MaxFrameSide, frameHeight, fhGiven, message) ||
        !OptionalWholeArg(arguments, "frame_count", 1, MaxFrames, frameCount, fcGiven, message))
        return McpErrorResult(message);
    if (regions && (fwGiven || fhGiven || fcGiven))
        return McpErrorResult("Give regions, or frame_width and frame_height: not both.");
    const bool framesGiven = regions || fwGiven || fhGiven;
    if (fwGiven || fhGiven) {
        if (!fwGiven || !fhGiven) return McpErrorResult("frame_width and frame_height go together: give both.");
        // Whole division drops partial frames at the right and bottom edges. A 100 x 64 image cut
        // at 32 x 32 has 3 columns and 2 rows, so 6 frames, with 4 pixels of width unused. The
        // divisors are 1 or more by the argument ranges.
        const int columns = W / frameWidth;
        int total = (H / frameHeight) * columns;
        if (total == 0)
            return McpErrorResult(QString::asprintf("%s is %d x %d pixels: a frame of %d x %d does not fit in it.",
                                                    qPrintable(imagePath), W, H, frameWidth, frameHeight));
        if (fcGiven) {
            if (total < frameCount)
                return McpErrorResult(QString::asprintf("%s holds %d frames of %d x %d, not %d.", qPrintable(imagePath),
                                                        total, frameWidth, frameHeight, frameCount));
            total = frameCount;
        }
        // Tested after frame_count has lowered the total: a 1024 x 1024 image at 32 x 32 holds
        // 1024 frames and is refused alone, but passes with frame_count 40.
        if (total > MaxFrames)
            return McpErrorResult(
                QString::asprintf("That cuts %d frames and a sprite takes %d at most: give frame_count, or "
                                  "regions.",
                                  total, MaxFrames));
        doc.ClearRegions();
        // Frames run left to right, then down. With 3 columns of 32 x 32, frame 4 is at column 1,
        // row 1, so x 32, y 32.
        for (int i = 0; i < total; ++i)
            doc.AddRegion(i % columns * frameWidth, i / columns * frameHeight, frameWidth, frameHeight);
        // The stored grid matches the cut just made, whose frames touch, hence no padding. The
        // regions branch leaves these fields alone.
        s.GridWidth = frameWidth;
        s.GridHeight = frameHeight;
        s.GridPadX = 0;
        s.GridPadY = 0;
    } else if (regions) {
        if (!regions->is_array() || regions->empty())
            return McpErrorResult(
                "regions must be a list with the rectangle of each frame: [[x, y, width, height], ...].");
        if (regions->size() > MaxFrames)
            return McpErrorResult(QString::asprintf("A sprite takes %d frames at most, and regions has %d.", MaxFrames,
                                                    int(regions->size())));
        doc.ClearRegions();
        for (size_t i = 0; i < regions->size(); ++i) {
            int r[4] = {};
            int n = 0;
            // ReadWholeList also accepts shorter lists and zeros, so the count and the two sizes
            // need their own tests. The region number in the messages starts at 0.
            if (!ReadWholeList((*regions)[i], r, n) || n != 4 || r[2] < 1 || r[3] < 1)
                return McpErrorResult(
                    QString::asprintf("Region %d must be [x, y, width, height], whole numbers, with a width "
                                      "and a height of 1 at least.",
                                      int(i)));
            // A frame may end exactly on the image's edge: in an image 128 wide, x 96 with width
            // 32 passes and x 97 does not.
            if (r[0] + r[2] > W || r[1] + r[3] > H)
                return McpErrorResult(
                    QString::asprintf("Region %d (%d, %d, %d x %d) falls outside %s, which is %d x %d pixels.", int(i),
                                      r[0], r[1], r[2], r[3], qPrintable(imagePath), W, H));
            doc.AddRegion(r[0], r[1], r[2], r[3]);
        }
    } else {
        // From here the sprite keeps the frames it has, so there is no cut for a count to limit.
        if (fcGiven) return McpErrorResult("frame_count goes with frame_width and frame_height.");
        if (fresh || doc.RegionCount() == 0)
            return McpErrorResult(
                "A new sprite needs its frames: frame_width and frame_height to cut the image as a grid, or "
                "regions.");
        // Kept frames were laid out on the previous image, so a new image is accepted only if they
        // still fit in it.
        if (imageChanged && doc.CountRegionsOutside(W, H) > 0)
            return McpErrorResult(
                QString::asprintf("The frames of %s do not fit in %s, which is %d x %d pixels: give "
                                  "frame_width and frame_height, or regions, with the image.",
                                  qPrintable(McpRelativePath(node->FullPath)), qPrintable(imagePath), W, H));
    }
    // The source size follows the image or the frames. A call that only changes fps, for example,
    // leaves the stored size as it is.
    if (fresh || imageChanged || framesGiven) {
        s.SourceWidth = W;
        s.SourceHeight = H;
    }
    s.ImageNodeID = image->ID;
    s.ImageRelativePath = image->FilePathRelative;

    int fps = 0;
    bool given = false, flag = false;
    if (!OptionalWholeArg(arguments, "fps", 0, 120, fps, given, message)) return McpErrorResult(message);
    if (given) s.Fps = fps;
    if (!OptionalBoolArg(arguments, "loop", flag, given, message)) return McpErrorResult(message);
    if (given) s.Loop = flag;
    if (!OptionalBoolArg(arguments, "back_and_forth", flag, given, message)) return McpErrorResult(message);
    if (given) s.Yoyo = flag;
    if (const McpJson* t = ArgPresent(arguments, "transparent")) {
        // A value that is not a string becomes an empty one here, and the is_string tests below
        // send it to the error.
        const QString value = t->is_string() ? QString::fromStdString(t->get<std::string>()) : QString();
        std::uint32_t color = 0;
        // Turns transparency off but leaves BackgroundColor at its former value.
        if (t->is_string() && value.trimmed().compare("none", Qt::CaseInsensitive) == 0) {
            s.IsTransparent = false;
        } else if (t->is_string() && ParseColor(value, color)) {
            s.IsTransparent = true;
            // Swaps the first and third bytes, because the document stores red and blue the other
            // way round from ParseColor. 0xFF8000 becomes 0x0080FF, and bits above the low 24 are
            // dropped.
            s.BackgroundColor = static_cast<std::int32_t>((color & 0xFF) << 16 | (color & 0xFF00) | (color >> 16 & 0xFF));
        } else {
            return McpErrorResult("transparent must be a color as \"#RRGGBB\", or \"none\".");
        }
    }
    std::int32_t FW = 0, FH = 0;
    // Has to follow the frame step, as pivot and collider are checked against the frames the
    // sprite will have. When regions differ in size, the largest sets the limits.
    doc.GetMaxRegionSize(FW, FH);
    if (const McpJson* p = ArgPresent(arguments, "pivot")) {
        int v[4] = {};
        int n = 0;
        if (!ReadWholeList(*p, v, n) || (n != 0 && n != 2))
            return McpErrorResult("pivot must be [x, y], whole numbers, or [] for the center of the frame.");
        if (n == 0) {
            s.HasPivot = false;
        } else {
            // The far edge is allowed: 32, 32 is a valid pivot for a 32 x 32 frame. Negative
            // values were already refused by ReadWholeList.
            if (v[0] > FW || v[1] > FH)
                return McpErrorResult(QString::asprintf(
                    "The pivot %d, %d is outside the frame, which is %d x %d pixels.", v[0], v[1], FW, FH));
            s.HasPivot = true;
            s.PivotX = v[0];
            s.PivotY = v[1];
        }
    }
    if (const McpJson* c = ArgPresent(arguments, "collider")) {
        int v[4] = {};
        int n = 0;
        // The length of the list picks the shape: none for the whole frame (type 0), four numbers
        // for a rectangle (type 1), three for a circle (type 2).
        if (!ReadWholeList(*c, v, n) || (n != 0 && n != 3 && n != 4))
            return McpErrorResult(
                "collider must be [x, y, width, height] for a rectangle, [center_x, center_y, radius] for a "
                "circle, or [] for the whole frame: whole numbers.");
        if (n == 0) {
            s.ColliderType = 0;
        } else if (n == 4) {
            // The rectangle must lie wholly within the frame: in one 32 wide, x 8 with width 24
            // just fits.
            if (v[2] < 1 || v[3] < 1 || v[0] + v[2] > FW || v[1] + v[3] > FH)
                return McpErrorResult(
                    QString::asprintf("The collider %d, %d, %d x %d does not fit in the frame, which is %d x "
                                      "%d pixels.",
                                      v[0], v[1], v[2], v[3], FW, FH));
            s.ColliderType = 1;
            s.ColliderX = v[0];
            s.ColliderY = v[1];
            s.ColliderW = v[2];
            s.ColliderH = v[3];
        } else {
            // Only the center is held to the frame, so the circle itself may reach beyond it.
            if (v[2] < 1 || v[0] > FW || v[1] > FH)
                return McpErrorResult(
                    QString::asprintf("The collider needs its center inside the frame, which is %d x %d "
                                      "pixels, and a radius of 1 at least.",
                                      FW, FH));
            s.ColliderType = 2;
            s.ColliderX = v[0];
            s.ColliderY = v[1];
            s.ColliderR = v[2];
        }
    }

    // Holds doc by reference, so it must not be used after this call returns. Creating and
    // changing a sprite share it, and both write the same finished document.
    const TResourceWriter writer = [&doc](const QString& path, QString& error) { return doc.SaveToFile(path, error); };
    // Recorded now because node is assigned just below, after which a new sprite could not be told
    // from an existing one.
    const bool created = node == nullptr;
    if (created) {
        QString fullPath;
        node = CreateResourceFile(TNewResourceKind::Sprite, base, writer, fullPath, message);
        if (!node) return McpErrorResult(message);
    } else {
        if (!WriteResourceFile(node, writer, message)) return McpErrorResult(message);
        // The editor still shows the former content, so the sprite is closed and opened again to
        // load the new file. The check near the start refused sprites with unsaved changes.
        if (editor && editor->IsSpriteOpen(node->ID)) {
            editor->CloseSprite(node->ID);
            editor->OpenSprite(node);
        }
    }
    // Follows the write, so that whatever reads the sprite next does not get a cached copy of its
    // former state.
    SpriteCatalog::Invalidate(node->FullPath);
    ResourceFileChanged(node);
    const QString path = McpRelativePath(node->FullPath);
    TMcpLines lines;
    lines << (created ? "Created " + path + ", added it to the project and saved it." : "Changed " + path + " and saved it.")
          << "";
    // Adds its text to lines and hands back the picture, which is moved into the reply.
    auto sheet = DescribeSprite(node, true, lines);
    return TextWithPicture(lines, std::move(sheet));
}
