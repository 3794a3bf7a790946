/*
 * Finds the assets of the open project, describes them as text and pictures, and routes the
 * resource, scene and game tools to their functions. DispatchResourceTool looks up the tool,
 * checks that a project is open and sets up an asset cache that the tool reaches through
 * McpCallAssets for the length of that call. ToolGetResource then writes the list of resources, or
 * finds one with FindResource and has it described. The lines of the list outlive the call in a
 * second cache, checked against the state of the files on disk. This shared state has no lock, so
 * tool calls must not overlap.
 */
#include "ai/uMcpResources.h"

#include "ai/uMcpFileTools.h"
#include "ai/uMcpPng.h"
#include "ai/uMcpResourcesSceneEdit.h"
#include "music/MusicText.h"
#include "scenes/editor/uSceneAssets.h"
#include "scenes/codegen/uSceneReadCache.h"
#include "scenes/editor/uSceneEditorAi.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/JsonReader.h"
#include "shell/uProjectManager.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

#include <cmath>
#include <sys/stat.h>
#include <cstdio>
#include <functional>
#include <limits>

// Completes the sentences built in FindResource ("... is not " and "... that is "), so it has to
// read well after both and name the same kinds as kResourceKinds, with which it is passed.
const QString kResourceNoun = "an image, a sprite, a tilemap, a music or a scene";
// High-water mark of the longer side of the pictures made by PictureItem, measured after scaling.
// NoteSide only ever raises it.
int McpLargestPictureSide = 0;

namespace {

// Borrowed pointer to the cache on the stack of DispatchResourceTool; null between calls.
TSceneAssets* callAssets = nullptr;

// Cuts at the last dot, so "a.b.png" gives "a.b". A dot in first place does not count: ".png"
// stays whole instead of becoming an empty name.
QString BaseName(const QString& name) {
    const qsizetype dot = name.lastIndexOf('.');
    return dot > 0 ? name.left(dot) : name;
}

void NoteSide(const QImage& image) {
    McpLargestPictureSide = std::max({McpLargestPictureSide, image.width(), image.height()});
}

}  // namespace

// Null outside a tool call. The result must not be kept, because the cache is destroyed when the
// call ends.
TSceneAssets* McpCallAssets() { return callAssets; }

// ---------------------------------------------------------------------------
// Lookup.

void CollectNodes(std::uint32_t kinds, std::vector<TProjectNode*>& list) {
    // Bit n of kinds selects the nodes whose NodeType is n. Nodes are appended in tree order, a
    // parent before its children, and the list is not cleared first. Without a project nothing is
    // added.
    if (!ProjectManager) return;
    std::function<void(TProjectNode*)> walk = [&](TProjectNode* node) {
        const auto kind = static_cast<std::uint32_t>(node->NodeType);
        // Shifting a 32-bit value by 32 or more is undefined, hence the test on kind first; a
        // negative type becomes a huge unsigned number and fails it too. The shift binds tighter
        // than &, so this reads (kinds >> kind) & 1.
        if (kind < 32 && (kinds >> kind & 1u)) list.push_back(node);
        // Children are visited whether or not their parent was selected, so assets inside folders
        // are found.
        for (auto& child : node->Children) walk(child.get());
    };
    for (auto& root : ProjectManager->RootNodes) walk(root.get());
}

namespace {
// A resource whose file a link takes out of the project is named, never used.
TProjectNode* InsideOrRefused(TProjectNode* node, QString& message) {
    // Returns either the node with message untouched, or null with message filled in.
    if (McpNodeInsideProject(node)) return node;
    message = McpOutsideProjectText(McpNodePath(node));
    return nullptr;
}
}  // namespace

// Tries text as McpFindNode understands it, then as a bare name among the nodes of the wanted
// kinds. On success message is empty; on null it holds a sentence that can be shown to the caller.
TProjectNode* FindResource(const QString& text, std::uint32_t kinds, const QString& noun, QString& message) {
    message.clear();
    // A node found here decides the answer. When it is of the wrong kind the search ends with an
    // error, and no asset of the same name is used in its place.
    if (TProjectNode* node = McpFindNode(text)) {
        const auto kind = static_cast<std::uint32_t>(node->NodeType);
        if (kind < 32 && (kinds >> kind & 1u)) return InsideOrRefused(node, message);
        message = McpRelativePath(node->FullPath) + " is not " + noun + ".";
        return nullptr;
    }
    std::vector<TProjectNode*> nodes;
    CollectNodes(kinds, nodes);
    TProjectNode* match = nullptr;
    int count = 0;
    QString candidates;
    for (TProjectNode* node : nodes) {
        // The name matches with or without its extension, ignoring case. "hero" fits both
        // "hero.png" and "Hero.bmp"; that makes count 2, and the answer lists both paths instead
        // of choosing one. match holds the last hit and is used only when count is 1.
        if (text.compare(BaseName(node->Name), Qt::CaseInsensitive) != 0 &&
            text.compare(node->Name, Qt::CaseInsensitive) != 0)
            continue;
        ++count;
        match = node;
        if (!candidates.isEmpty()) candidates += ", ";
        candidates += McpRelativePath(node->FullPath);
    }
    if (count == 1) return InsideOrRefused(match, message);
    if (count == 0)
        message = "The project has nothing called \"" + text + "\" that is " + noun +
                  ". get_resource without a name lists what there is.";
    else
        message = "\"" + text + "\" could be any of these: " + candidates + ". Give the path.";
    return nullptr;
}

// Tells two cases apart: a negative id means that no resource was chosen, while an id without a
// node means that the resource has gone from the project.
QString ResourceName(std::int32_t id) {
    if (id < 0) return "(none)";
    TProjectNode* node = ProjectManager ? ProjectManager->FindNodeById(id) : nullptr;
    if (!node) return "(a resource that is no longer in the project)";
    return McpRelativePath(node->FullPath);
}

// ---------------------------------------------------------------------------
// Texts.

QString NumberText(double x) {
    // x != x is true only for NaN, which prints as "0".
    if (!std::isfinite(x)) return x != x ? "0" : (x > 0 ? "inf" : "-inf");
    const double r = std::round(x);
    // Values within 1e-9 of a whole number print without decimals: 2.9999999999 gives "3". The
    // limits at 9.2e18 lie just inside the range of long long (about 9.223e18), because the result
    // of llround is unspecified beyond it.
    if (std::fabs(x - r) < 1e-9) {
        // Saturating: a huge value still prints as a number.
        if (r >= 9.2e18) return QString::number(std::numeric_limits<long long>::max());
        if (r <= -9.2e18) return QString::number(std::numeric_limits<long long>::min());
        return QString::number(std::llround(x));
    }
    // Seven significant digits hide rounding noise: 0.1 + 0.2 prints as "0.3", and 3.14159265 as
    // "3.141593".
    return QString::number(x, 'g', 7);  // QString::number is locale-independent
}

// Line ends become spaces, and runs of spaces shrink to one. One pass only halves a run, so the
// replacement repeats: four spaces become two, then one.
QString OneLine(QString text) {
    text.replace('\r', ' ');
    text.replace('\n', ' ');
    while (text.contains("  ")) text.replace("  ", " ");
    return MusicText::TrimText(text);
}

// Gives code CRLF line ends whatever it came with; text of nothing but white space becomes empty.
// Running it on its own result changes nothing.
QString NormalizeCode(const QString& text) {
    QString s = text;
    // CRLF has to be reduced first. If the lone \r were replaced before it, each CRLF would turn
    // into two line ends and the code would gain blank lines.
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    if (MusicText::TrimText(s).isEmpty()) return {};
    s.replace("\n", "\r\n");
    return s;
}

// Empty text adds no line at all. Otherwise blank lines are kept, and text that ends with a line
// end gives one last empty "| " line, since split returns the empty part after it.
void AddCodeLines(const QString& text, const QString& prefix, TMcpLines& lines) {
    if (text.isEmpty()) return;
    QString s = text;
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    for (const QString& line : s.split('\n')) lines << prefix + "| " + line;
}

// Red is in the low byte, the reverse of the order in the text: 0x0000FF gives "#FF0000". Bits
// above the lowest 24 are ignored.
QString ColorText(std::uint32_t color) {
    return QString::asprintf("#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The inverse of ColorText: "#12AB34" is read as 0x12AB34 and stored as 0x34AB12. The # is
// optional, but six digits are required. On failure color is left white, not at its former value.
bool ParseColor(const QString& text, std::uint32_t& color) {
    color = 0xFFFFFF;
    QString s = MusicText::TrimText(text);
    if (s.startsWith('#')) s.remove(0, 1);
    if (s.size() != 6) return false;
    bool ok = false;
    const uint value = s.toUInt(&ok, 16);
    if (!ok) return false;
    // toUInt in base 16 also takes a prefix or a sign, so "0x1234" has six characters and would
    // pass; each character must therefore be a hex digit itself. Characters from 128 up are passed
    // as 0, because isxdigit is defined only for unsigned char values and EOF.
    for (QChar c : s)
        if (!std::isxdigit(c.unicode() < 128 ? c.unicode() : 0)) return false;
    const std::uint32_t r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
    color = r | g << 8 | b << 16;
    return true;
}

// ---------------------------------------------------------------------------
// JSON files.

std::optional<McpJson> LoadJsonObject(const QString& fullPath) {
    // An unreadable, malformed or too large file and one that holds no JSON object give the same
    // empty result, so callers cannot tell why. This overload does not check that the path lies
    // inside the project; the one that takes a node does.
    try {
        McpJson value = uSceneTypes::ParseJSON(JsonReader::ReadFile(fullPath, {MaxResourceFileBytes, JsonReader::MaxDepth}));
        if (!value.is_object()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<McpJson> LoadJsonObject(const TProjectNode* node) {
    if (!node || !McpNodeInsideProject(node)) return std::nullopt;
    return LoadJsonObject(node->FullPath);
}

// Takes null and returns null for a missing member or one of another type, so calls can be chained
// without tests between them. The pointer leads into object and is valid only while that lives
// unchanged.
const McpJson* JsonObjectMember(const McpJson* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it != object->end() && it->is_object() ? &*it : nullptr;
}

const McpJson* JsonArrayMember(const McpJson* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto it = object->find(key);
    return it != object->end() && it->is_array() ? &*it : nullptr;
}

// ---------------------------------------------------------------------------
// Pictures.

void PictureSize(int width, int height, int& finalWidth, int& finalHeight, QString& note) {
    note.clear();
    finalWidth = width;
    finalHeight = height;
    // Empty sizes are handed back as they came; going on with a zero side would divide by zero
    // below.
    if (width < 1 || height < 1) return;
    const int m = std::max(width, height);
    if (m <= 320) {
        // Whole factors keep pixels square. A longer side of 16 would give 40 and is held to 8,
        // making 128; 100 gives 6, making 600; 320 gives 2, making 640. Sides from 321 to 1568 are
        // left alone, with an empty note.
        const int f = std::clamp(640 / m, 2, 8);
        finalWidth = width * f;
        finalHeight = height * f;
        note = QString::asprintf("enlarged %d times", f);
    } else if (m > 1568) {
        // 3136 x 100 becomes 1568 x 50. The product is formed in double so that a large width
        // cannot overflow int, and max keeps a thin picture visible: 4000 x 1 would otherwise
        // round to a height of 0.
        finalWidth = std::max(1, static_cast<int>(std::lround(double(width) * 1568 / m)));
        finalHeight = std::max(1, static_cast<int>(std::lround(double(height) * 1568 / m)));
        note = QString::asprintf("reduced to %d x %d", finalWidth, finalHeight);
    }
}

std::optional<McpJson> PictureItem(const QImage& bitmap, QString& note) {
    note.clear();
    if (bitmap.isNull() || bitmap.width() < 1 || bitmap.height() < 1) return std::nullopt;
    int w = 0, h = 0;
    PictureSize(bitmap.width(), bitmap.height(), w, h, note);
    // Enlarging copies pixels, which keeps the hard edges of pixel art; reducing averages them.
    // The aspect ratio is ignored because PictureSize has already worked out both sides, and the
    // result must fill the canvas exactly.
    QImage scaled = bitmap;
    if (w != bitmap.width() || h != bitmap.height())
        scaled = bitmap.scaled(w, h, Qt::IgnoreAspectRatio,
                               w > bitmap.width() ? Qt::FastTransformation : Qt::SmoothTransformation);
    // Opaque once on its grey: an RGB picture is a quarter smaller to encode and send.
    QImage canvas(w, h, QImage::Format_RGB32);
    // QImage reports a failed allocation as a null image, so both are tested before painting.
    if (canvas.isNull() || scaled.isNull()) return std::nullopt;
    NoteSide(canvas);
    // A new QImage holds undefined pixels, so the fill must come before the painting. This grey is
    // also what PictureCaption tells the reader to expect behind transparent pixels.
    canvas.fill(QColor(96, 96, 96, 255));
    {
        // The inner block ends the painter before the canvas is encoded.
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(0, 0, scaled);
    }
    const QByteArray png = McpPngBytes(canvas);
    if (png.isEmpty()) return std::nullopt;
    McpJson item = McpJson::object();
    item["type"] = "image";
    item["data"] = png.toBase64().toStdString();
    item["mimeType"] = "image/png";
    return item;
}

QString PictureCaption(const QString& what, const QString& note) {
    QString s = "Picture: " + what;
    if (!note.isEmpty()) s += " (" + note + ")";
    return s + ". Transparent pixels are shown in gray.";
}

// The text always stands first in the content array and the picture follows it. An empty picture
// leaves a plain text result.
McpJson TextWithPicture(const TMcpLines& lines, std::optional<McpJson> picture) {
    QString text;
    for (const QString& line : lines) text += line + "\n";
    McpJson result = McpTextResult(text, false);
    if (picture) result["content"].push_back(std::move(*picture));
    return result;
}

// ---------------------------------------------------------------------------
// Scenes.

TSceneAccess SceneForNode(TProjectNode* node) {
    // On success Document is set; on failure it stays null and Error says why, except for a null
    // node, which sets neither.
    TSceneAccess access;
    if (!node) return access;
    // The editor's copy comes first, so that the caller sees changes not saved yet. In that case
    // Shared stays empty and the document belongs to the editor.
    if (TSceneDocument* open = SceneEditorAi()->SceneOfNode(node->ID)) {
        access.Document = open;
        return access;
    }
    const QString path = McpRelativePath(node->FullPath);
    if (!McpNodeInsideProject(node)) {
        access.Error = McpOutsideProjectText(McpNodePath(node));
        return access;
    }
    // The size is checked before any reading. The message spells out the limit itself, so it must
    // be changed together with MaxResourceFileBytes.
    if (QFileInfo(node->FullPath).size() > MaxResourceFileBytes) {
        access.Error = path + " could not be read: the file is larger than 64 MiB";
        return access;
    }
    QString error;
    try {
        access.Shared = uSceneCodeGen::ReadSceneShared(node, error);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = "the file is not a scene";
    }
    if (!access.Shared) {
        access.Error = path + " could not be read: " + (error.isEmpty() ? QString("the file is not a scene") : error);
        return access;
    }
    // Document points into what Shared keeps alive, so the caller must hold the whole TSceneAccess
    // for as long as it uses the document.
    access.Document = access.Shared.get();
    return access;
}

bool SceneOpenInEditor(TProjectNode* node) { return node && SceneEditorAi()->SceneOfNode(node->ID) != nullptr; }

void ShowSceneEditor(bool bringIntoView) {
    // An editor that already exists is left as it is unless the caller asks for it to be brought
    // into view.
    ISceneEditorAi* editor = SceneEditorAi();
    if (!editor->Exists() || bringIntoView) editor->Show(true);
}

// ---------------------------------------------------------------------------
// get_resource and the list.

namespace {

// One line of the list: the text, and the node whose name ends it (the
// image of a sprite, the tileset of a map), named when the line is written.
struct TListLine {
    // The default text is the answer for a failure: ReadListLine replaces it only after a
    // successful read. nameOf is kept as an id and resolved when the list is written, so a cached
    // line still shows the present path of a renamed image.
    QString text = "could not be read";
    bool named = false;
    std::int32_t nameOf = -1;
};

// A file's identity and last change, to the nanosecond; empty when it is not there.
QString FileStamp(const QString& path) {
    // The inode notices a file replaced by another under the same name, and the change time
    // notices an edit whose modification time was set back.
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return QString::asprintf("%llu:%lld:%lld.%ld:%lld.%ld", static_cast<unsigned long long>(st.st_ino),
                             static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                             st.st_mtim.tv_nsec, static_cast<long long>(st.st_ctim.tv_sec), st.st_ctim.tv_nsec);
}

TListLine ReadListLine(TProjectNode* node, TSceneAssets* assets) {
    TListLine line;
    // A node whose file lies outside the project keeps the failure text, and its file is not
    // opened.
    if (!McpNodeInsideProject(node)) return line;
    switch (node->NodeType) {
    case pntImage:
        if (const QImage* image = assets ? assets->Image(node->ID) : nullptr)
            if (image->width() > 1 || image->height() > 1)
                line.text = QString::asprintf("%d x %d pixels", image->width(), image->height());
        break;
    case pntSprite:
        if (const TSceneSpriteAsset* sprite = assets ? assets->Sprite(node->ID) : nullptr) {
            const int n = static_cast<int>(sprite->Frames.size());
            line.text = QString::asprintf("%d %s of %d x %d, from ", n, n == 1 ? "frame" : "frames", sprite->FrameWidth,
                                          sprite->FrameHeight);
            line.named = true;
            line.nameOf = sprite->ImageNodeId;
        }
        break;
    case pntTilemap:
        if (const TSceneTilemapAsset* map = assets ? assets->Tilemap(node->ID) : nullptr) {
            line.text = QString::asprintf("%d x %d cells of %d x %d pixels, tileset ", map->MapWidth, map->MapHeight,
                                          map->TileWidth, map->TileHeight);
            line.named = true;
            line.nameOf = map->TilesetNodeId;
        }
        break;
    case pntMusic:
        if (auto json = LoadJsonObject(node)) {
            auto format = json->find("format");
            const QString f = format != json->end() && format->is_string()
                                  ? OneLine(QString::fromStdString(format->get<std::string>()))
                                  : QString("music");
            const McpJson* rows = JsonArrayMember(&*json, "rows");
            line.text = QString::asprintf("%s, %d rows", qPrintable(f), rows ? int(rows->size()) : 0);
        }
        break;
    default: {
        TSceneAccess access = SceneForNode(node);
        if (const TSceneDocument* doc = access.Document) {
            line.text = QString::asprintf("room of %d x %d pixels, %d objects", doc->worldWidth, doc->worldHeight,
                                          doc->ElementCount());
            if (SceneOpenInEditor(node))
                line.text += doc->Modified ? ", open in the Scene Editor with changes not saved"
                                           : ", open in the Scene Editor";
        }
        break;
    }
    }
    return line;
}

// The list reads every asset of the project, and an assistant asks for it
// often: a line is read again only when a file it comes from changed (a
// sprite's comes from its image too). A room open in the Scene Editor is
// always read from the editor.
struct TCachedListLine {
    QString stamp;
    TListLine line;
};
// Lives as long as the program and is keyed by full path, so its lines serve later calls too.
QHash<QString, TCachedListLine>& ListLines() {
    static QHash<QString, TCachedListLine> lines;
    return lines;
}

// Without read the stamp covers the node's own file only. For a sprite whose line is known, the
// path and stamp of its image are added, so editing the image also makes the line stale.
QString ListStamp(TProjectNode* node, const TListLine* read) {
    QString stamp = QString::number(node->NodeType) + "|" + FileStamp(node->FullPath);
    if (node->NodeType == pntSprite && read && read->named)
        if (TProjectNode* image = ProjectManager->FindNodeById(read->nameOf))
            stamp += "|" + image->FullPath + "|" + FileStamp(image->FullPath);
    return stamp;
}

TListLine ListLine(TProjectNode* node, TSceneAssets* assets) {
    if (node->NodeType == pntScene && SceneOpenInEditor(node)) return ReadListLine(node, assets);
    QHash<QString, TCachedListLine>& cache = ListLines();
    const QString key = node->FullPath;
    if (auto it = cache.constFind(key); it != cache.constEnd() && it->stamp == ListStamp(node, &it->line))
        return it->line;
    // The stamp is taken before and after the read, and the line is stored only if both agree. A
    // stamp ending in | means that FileStamp found no file, and such a line is not stored either.
    const QString before = ListStamp(node, nullptr);
    TListLine line = ReadListLine(node, assets);
    // A file that changed while it was read is read again next time.
    if (ListStamp(node, nullptr) == before && !before.endsWith('|')) {
        // Entries of deleted or renamed files are never removed one by one; emptying the whole
        // cache at this size bounds it, at the cost of reading the lines again.
        if (cache.size() > 20000) cache.clear();
        cache.insert(key, {ListStamp(node, &line), line});
    }
    return line;
}

}  // namespace

void ResourceList(TMcpLines& lines) {
    // Uses ProjectManager without a test, so a project must be open; DispatchResourceTool sees to
    // that before it runs a tool.
    lines << "Resources of " + ProjectManager->ProjectName +
                 ". get_resource with one of these names gives the details and a picture.";
    TSceneAssets* assets = McpCallAssets();
    struct Section {
        const char* title;
        TProjectNodeType kind;
    };
    const Section sections[] = {{"Images", pntImage},
                                {"Sprites", pntSprite},
                                {"Tilemaps", pntTilemap},
                                {"Music", pntMusic},
                                {"Scenes", pntScene}};
    bool any = false;
    for (const Section& section : sections) {
        // Fresh for each section, because CollectNodes appends to what it is given.
        std::vector<TProjectNode*> nodes;
        CollectNodes(1u << section.kind, nodes);
        if (nodes.empty()) continue;
        any = true;
        lines << QString(section.title) + ":";
        for (TProjectNode* node : nodes) {
            const TListLine line = ListLine(node, assets);
            // A node of no resolved file (its place leads out) is listed by its stored path, not by an empty one.
            lines << "  " + McpNodePath(node) + ": " + line.text +
                         (line.named ? ResourceName(line.nameOf) : QString());
        }
    }
    if (!any) lines << "The project has no images, sprites, tilemaps, music or scenes yet.";
}

McpJson ToolGetResource(const McpJson& arguments) {
    const QString name = ArgText(arguments, "name");
    bool picture = true;
    int firstRow = -1;
    const McpJson* from = arguments.is_object() && arguments.contains("from_row") ? &arguments["from_row"] : nullptr;
    // A null from_row counts as not given. Fractions, negatives and anything above 1000000 are
    // refused, which also makes the cast to int exact. firstRow stays -1 when none was given, so
    // that a from_row of 0 for an image can still be refused below.
    if (from && !from->is_null()) {
        const double v = from->is_number() ? from->get<double>() : -1;
        if (!from->is_number() || v != std::floor(v) || v < 0 || v > 1000000)
            return McpTextResult("from_row must be a whole number, 0 or more: the first row of a music to list.",
                                 true);
        firstRow = static_cast<int>(v);
    }
    // Accepts the text "false" as well as the boolean. Any other text or type leaves the picture
    // on.
    if (arguments.is_object() && arguments.contains("picture")) {
        const McpJson& p = arguments["picture"];
        if (p.is_boolean())
            picture = p.get<bool>();
        else if (p.is_string())
            picture = MusicText::TrimText(QString::fromStdString(p.get<std::string>())).compare("false", Qt::CaseInsensitive) != 0;
    }
    TMcpLines lines;
    if (name.isEmpty()) {
        ResourceList(lines);
        return TextWithPicture(lines, std::nullopt);
    }
    QString message;
    TProjectNode* node = FindResource(name, kResourceKinds, kResourceNoun, message);
    if (!node) return McpTextResult(message, true);
    if (firstRow >= 0 && node->NodeType != pntMusic)
        return McpTextResult("from_row is only for a music: it is the first row to list.", true);
    // Must follow the test above, which relies on -1 to know that no row was asked for.
    if (firstRow < 0) firstRow = 0;
    if (!McpNodeInsideProject(node)) return McpTextResult(McpOutsideProjectText(McpNodePath(node)), true);
    std::optional<McpJson> item;
    switch (node->NodeType) {
    case pntImage: item = DescribeImage(node, picture, lines); break;
    case pntSprite: item = DescribeSprite(node, picture, lines); break;
    case pntTilemap: item = DescribeTilemap(node, picture, lines); break;
    case pntMusic: DescribeMusic(node, lines, firstRow, true); break;
    // kResourceKinds lets only the listed kinds through, so what is left here is treated as a
    // scene. A failure replaces the lines gathered so far with the error.
    default: {
        QString error;
        if (!DescribeSceneResource(node, picture, lines, item, error)) return McpTextResult(error, true);
        break;
    }
    }
    return TextWithPicture(lines, std::move(item));
}

McpJson DispatchResourceTool(const std::string& name, const McpJson& arguments, const McpCallPtr&, bool& handled) {
    // handled stays false, with an empty result, when the name is not in the table, so the caller
    // can tell an unknown tool from one that failed.
    handled = false;
    using TTool = McpJson (*)(const McpJson&);
    static const std::pair<const char*, TTool> table[] = {
        {"get_resource", ToolGetResource},
        {"draw_image", ToolDrawImage},
        {"import_image", ToolImportImage},
        {"set_sprite", ToolSetSprite},
        {"set_music", ToolSetMusic},
        {"import_midi", ToolImportMidi},
        {"map_set_cells", ToolMapSetCells},
        {"create_map", ToolCreateMap},
        {"map_set_settings", ToolMapSetSettings},
        {"create_scene", ToolCreateScene},
        {"scene_remove_object", SceneTool<setRemoveObject>},
        {"scene_remove_template", SceneTool<setRemoveTemplate>},
        {"scene_set_variable", SceneTool<setSetVariable>},
        {"scene_remove_variable", SceneTool<setRemoveVariable>},
        {"scene_add_object", SceneTool<setAddObject>},
        {"scene_set_object", SceneTool<setSetObject>},
        {"scene_set_settings", SceneTool<setSetSettings>},
        {"scene_add_rule", SceneTool<setAddRule>},
        {"scene_set_rule", SceneTool<setSetRule>},
        {"scene_remove_rule", SceneTool<setRemoveRule>},
        {"scene_add_template", SceneTool<setAddTemplate>},
        {"scene_add_layer", SceneTool<setAddLayer>},
        {"scene_set_layer", SceneTool<setSetLayer>},
        {"scene_remove_layer", SceneTool<setRemoveLayer>},
        {"scene_add_objects", SceneTool<setAddObjects>},
        {"game_set_variable", GameTool<getSetVariable>},
        {"game_remove_variable", GameTool<getRemoveVariable>},
        {"game_set_control", GameTool<getSetControl>},
        {"game_remove_control", GameTool<getRemoveControl>},
        {"game_set_settings", GameTool<getSetSettings>},
    };
    TTool tool = nullptr;
    for (const auto& [toolName, fn] : table)
        if (name == toolName) tool = fn;
    if (!tool) return {};
    // Set before the project check, so that the message about no open project counts as this
    // tool's answer.
    handled = true;
    if (!McpProjectOpen())
        return McpTextResult("No project is open in KIVO IDE. Ask the user to open or create one.", true);
    // One cache per call, gone again however the tool ends.
    struct TCallAssets {
        // The destructor clears callAssets even when the tool throws, and its body runs before the
        // assets member is destroyed, so the pointer never leads to a dead cache. A tool must not
        // dispatch another one: the inner scope would leave the outer call with a null pointer.
        TSceneAssets assets;
        TCallAssets() { callAssets = &assets; }
        ~TCallAssets() { callAssets = nullptr; }
    } scope;
    return tool(arguments);
}
