/*
 * Edits the frame list in State, derives frame geometry from it, keeps undo and redo as full
 * copies, and turns State into JSON and back. The region methods neither record history nor set
 * Modified: the caller calls BeginChange before an edit, while State still holds the old content.
 * Loading runs from LoadFromFile through LoadFromBytes to FromJson, which replaces State and drops
 * the history only once the text has parsed. Saving runs from ToJson through ToText to SaveToFile.
 */
#include "assets/uSpriteDoc.h"

#include "shell/JsonReader.h"
#include "shell/UtilsIDE.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

using json = nlohmann::ordered_json;

// Moves both ends inward and keeps blanks inside the label. For a blank, "Hero" and a tab, begin
// stops at 1 and end at 5, giving the four letters; a text of blanks only gives an empty string.
QString TrimLabel(const QString& text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20) ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20) --end;
    return text.mid(begin, end - begin);
}

void TSpriteDoc::Clear() {
    State = TSpriteDocState();
    ClearHistory();
    Modified = false;
}

TSpriteRegionRec TSpriteDoc::GetRegion(int index) const {
    if (index < 0 || index >= RegionCount()) return {};
    return State.Regions[static_cast<std::size_t>(index)];
}

// Appends as given, with no check of size or duplicates; AddRegions is the filtering way in.
int TSpriteDoc::AddRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    State.Regions.push_back({x, y, width, height});
    return RegionCount() - 1;
}

bool TSpriteDoc::HasRegion(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const {
    const TSpriteRegionRec r{x, y, width, height};
    return std::find(State.Regions.begin(), State.Regions.end(), r) != State.Regions.end();
}

int TSpriteDoc::AddRegions(const TSpriteRegionArray& rects) {
    int added = 0;
    for (const TSpriteRegionRec& r : rects) {
        // HasRegion searches the list as it grows, so duplicates within rects are dropped too: two
        // equal rectangles into an empty document add one.
        if (r.Width <= 0 || r.Height <= 0 || HasRegion(r.X, r.Y, r.Width, r.Height)) continue;
        State.Regions.push_back(r);
        ++added;
    }
    return added;
}

int TSpriteDoc::InsertRegion(int index, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return -1;
    // An index outside the list appends; the returned index tells where the frame really went.
    if (index < 0 || index > RegionCount()) index = RegionCount();
    State.Regions.insert(State.Regions.begin() + index, {x, y, width, height});
    return index;
}

int TSpriteDoc::DuplicateRegion(int index) {
    if (index < 0 || index >= RegionCount()) return -1;
    const TSpriteRegionRec copy = State.Regions[static_cast<std::size_t>(index)];
    State.Regions.insert(State.Regions.begin() + index + 1, copy);
    return index + 1;
}

void TSpriteDoc::DeleteRegion(int index) {
    if (index < 0 || index >= RegionCount()) return;
    State.Regions.erase(State.Regions.begin() + index);
}

int TSpriteDoc::DeleteRegions(std::vector<int> indices) {
    // Highest first, so an erase never shifts an index still to come: for 1 and 3, frame 3 goes
    // before frame 1. Sorting also brings duplicates together for unique; a second 2 would
    // otherwise erase the frame that moved into place 2.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    int removed = 0;
    for (int i : indices) {
        if (i < 0 || i >= RegionCount()) continue;
        State.Regions.erase(State.Regions.begin() + i);
        ++removed;
    }
    return removed;
}

bool TSpriteDoc::MoveRegion(int from, int to) {
    const int n = RegionCount();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return false;
    auto& r = State.Regions;
    // The frame ends up at index to, and those between shift by one. With A B C D, moving 0 to 2
    // gives B C A D, and moving 2 to 0 gives C A B D.
    if (from < to) {
        std::rotate(r.begin() + from, r.begin() + from + 1, r.begin() + to + 1);
    } else {
        std::rotate(r.begin() + to, r.begin() + from, r.begin() + from + 1);
    }
    return true;
}

void TSpriteDoc::ReverseRegions() { std::reverse(State.Regions.begin(), State.Regions.end()); }

// The two maxima may come from different frames: 10x20 and 30x5 give 30x20.
bool TSpriteDoc::GetMaxRegionSize(std::int32_t& width, std::int32_t& height) const {
    width = height = 0;
    if (State.Regions.empty()) return false;
    for (const TSpriteRegionRec& r : State.Regions) {
        width = std::max(width, r.Width);
        height = std::max(height, r.Height);
    }
    return true;
}

// Where the frame's top left corner lies in the padded frame. With a padded frame of 32x40 and a
// frame of 20x30, dx is 6 and dy is 5 centred, 0 at the top or 10 at the bottom. An odd rest
// leaves the extra pixel on the right or below.
bool TSpriteDoc::GetFrameOffset(int index, std::int32_t& dx, std::int32_t& dy) const {
    dx = dy = 0;
    if (index < 0 || index >= RegionCount()) return false;
    std::int32_t mw = 0, mh = 0;
    GetMaxRegionSize(mw, mh);
    const TSpriteRegionRec& r = State.Regions[static_cast<std::size_t>(index)];
    // In 64 bits: a hand-written negative size must not overflow.
    const std::int64_t freeW = std::int64_t(mw) - r.Width, freeH = std::int64_t(mh) - r.Height;
    dx = static_cast<std::int32_t>(freeW / 2);
    switch (State.Alignment) {
    case 1: dy = 0; break;
    case 2: dy = static_cast<std::int32_t>(freeH); break;
    default: dy = static_cast<std::int32_t>(freeH / 2); break;
    }
    return true;
}

// Bytes of padding that disappear if each frame keeps its own size. Frames of 10x10 and 20x5 pad
// to 20x10 each: 400 pixels less the 200 used, times 4 bytes, is 800.
std::int64_t TSpriteDoc::EstimateTrimSavings(std::int32_t bytesPerPixel) const {
    std::int32_t mw = 0, mh = 0;
    if (!GetMaxRegionSize(mw, mh)) return 0;
    std::int64_t used = 0;
    for (const TSpriteRegionRec& r : State.Regions) used += std::int64_t(r.Width) * r.Height;
    return (std::int64_t(mw) * mh * RegionCount() - used) * bytesPerPixel;
}

int TSpriteDoc::CountRegionsOutside(std::int32_t width, std::int32_t height) const {
    if (width <= 0 || height <= 0) return 0;
    int count = 0;
    for (const TSpriteRegionRec& r : State.Regions) {
        // Touching the edge counts as inside: X 48 with width 16 fits a sheet 64 wide. The sums
        // are in 64 bits so that large stored values cannot wrap round and pass.
        if (r.X < 0 || r.Y < 0 || std::int64_t(r.X) + r.Width > width || std::int64_t(r.Y) + r.Height > height) {
            ++count;
        }
    }
    return count;
}

bool TSpriteDoc::GetPivot(std::int32_t& x, std::int32_t& y) const {
    x = y = 0;
    std::int32_t mw = 0, mh = 0;
    // Without frames there is no pivot, even if one is stored.
    if (!GetMaxRegionSize(mw, mh)) return false;
    if (State.HasPivot) {
        x = State.PivotX;
        y = State.PivotY;
    } else {
        x = mw / 2;
        y = mh / 2;
    }
    return true;
}

bool TSpriteDoc::GetCollider(std::int32_t& type, std::int32_t& x, std::int32_t& y, std::int32_t& w, std::int32_t& h,
                             std::int32_t& r) const {
    type = 1;
    x = y = w = h = r = 0;
    std::int32_t mw = 0, mh = 0;
    if (!GetMaxRegionSize(mw, mh)) return false;
    // Type 0 is resolved here to a rectangle over the whole padded frame, so callers never receive
    // 0.
    if (State.ColliderType != 0) {
        type = State.ColliderType;
        x = State.ColliderX;
        y = State.ColliderY;
        w = State.ColliderW;
        h = State.ColliderH;
        r = State.ColliderR;
    } else {
        w = mw;
        h = mh;
    }
    return true;
}

bool TSpriteDoc::SourceSizeChanged(std::int32_t width, std::int32_t height) const {
    // A zero on either side means the size is not known, which does not count as a change.
    return State.SourceWidth > 0 && State.SourceHeight > 0 && width > 0 && height > 0 &&
           (width != State.SourceWidth || height != State.SourceHeight);
}

void TSpriteDoc::BeginChange(const QString& key) {
    // A run of edits under one key keeps the snapshot taken before its first edit, so a single
    // Undo reverts the whole run. An empty key always takes a new snapshot.
    if (!key.isEmpty() && key == LastChangeKey && !UndoStack.empty()) {
        RedoStack.clear();
        return;
    }
    PushUndo(State);
    RedoStack.clear();
    LastChangeKey = key;
}

void TSpriteDoc::PushUndo(const TSpriteDocState& state) {
    // At 64 snapshots the oldest is dropped to make room.
    if (UndoStack.size() >= MaxUndo) UndoStack.erase(UndoStack.begin());
    UndoStack.push_back(state);
}

// Takes back the snapshot of a BeginChange whose edit changed nothing. The key is cleared so that
// the next edit of the same key takes its own snapshot instead of merging into an older one.
void TSpriteDoc::DiscardLastUndo() {
    if (UndoStack.empty()) return;
    UndoStack.pop_back();
    LastChangeKey.clear();
}

bool TSpriteDoc::Undo() {
    if (UndoStack.empty()) return false;
    RedoStack.push_back(State);
    State = std::move(UndoStack.back());
    UndoStack.pop_back();
    // Without this, a further edit under the same key would merge into an earlier snapshot and the
    // state just restored could not be reached again.
    LastChangeKey.clear();
    Modified = true;
    return true;
}

bool TSpriteDoc::Redo() {
    if (RedoStack.empty()) return false;
    // Not BeginChange, which would clear the redo stack about to be read.
    PushUndo(State);
    State = std::move(RedoStack.back());
    RedoStack.pop_back();
    LastChangeKey.clear();
    Modified = true;
    return true;
}

void TSpriteDoc::ClearHistory() {
    UndoStack.clear();
    RedoStack.clear();
    LastChangeKey.clear();
}

// ---------------------------------------------------------------------------
// The .spr file.

json TSpriteDoc::ToJson() const {
    const TSpriteDocState& s = State;
    // The ordered JSON type keeps insertion order, so the order of these assignments is the order
    // of the keys in the file.
    json o = json::object();
    o["version"] = 1;
    o["imageNodeID"] = s.ImageNodeID;
    o["imageRelativePath"] = s.ImageRelativePath.toStdString();
    o["sourceWidth"] = s.SourceWidth;
    o["sourceHeight"] = s.SourceHeight;
    const QString actor = TrimLabel(s.Actor), pose = TrimLabel(s.Pose);
    // Blank labels are left out; readString gives an empty string for a missing key, so they load
    // back the same.
    if (!actor.isEmpty()) o["actor"] = actor.toStdString();
    if (!pose.isEmpty()) o["pose"] = pose.toStdString();
    json a = json::object();
    a["fps"] = s.Fps;
    a["alignment"] = s.Alignment;
    a["isTransparent"] = s.IsTransparent;
    a["backgroundColor"] = s.BackgroundColor;
    a["gridWidth"] = s.GridWidth;
    a["gridHeight"] = s.GridHeight;
    a["gridPadX"] = s.GridPadX;
    a["gridPadY"] = s.GridPadY;
    a["loop"] = s.Loop;
    a["yoyo"] = s.Yoyo;
    a["hasPivot"] = s.HasPivot;
    a["pivotX"] = s.PivotX;
    a["pivotY"] = s.PivotY;
    a["colliderType"] = s.ColliderType;
    a["colliderX"] = s.ColliderX;
    a["colliderY"] = s.ColliderY;
    a["colliderW"] = s.ColliderW;
    a["colliderH"] = s.ColliderH;
    a["colliderR"] = s.ColliderR;
    a["trim"] = s.Trim;
    o["animation"] = std::move(a);
    json regions = json::array();
    for (const TSpriteRegionRec& r : s.Regions) {
        json item = json::object();
        item["x"] = r.X;
        item["y"] = r.Y;
        item["width"] = r.Width;
        item["height"] = r.Height;
        regions.push_back(std::move(item));
    }
    o["regions"] = std::move(regions);
    return o;
}

namespace {
// A number member as a 32-bit integer: a fraction rounds half to even, a
// value beyond 32 bits saturates; any other type gives the default.
std::int32_t readInt(const json& o, const char* key, std::int32_t fallback) {
    auto it = o.find(key);
    if (it == o.end()) return fallback;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // The library counts unsigned numbers as integers too; they are handled apart, since one above
    // the signed 64-bit range would turn negative here.
    if (it->is_number_integer() && !it->is_number_unsigned()) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(it->get<std::int64_t>(), lo, hi));
    }
    if (it->is_number_unsigned()) {
        const std::uint64_t v = it->get<std::uint64_t>();
        // For example, 3000000000 becomes 2147483647.
        return v > std::uint64_t(hi) ? static_cast<std::int32_t>(hi) : static_cast<std::int32_t>(v);
    }
    if (it->is_number_float()) {
        const double d = std::nearbyint(it->get<double>());
        // NaN fails both comparisons below and would reach the cast, which is undefined for it, as
        // for values out of range.
        if (std::isnan(d)) return fallback;
        if (d <= double(lo)) return static_cast<std::int32_t>(lo);
        if (d >= double(hi)) return static_cast<std::int32_t>(hi);
        return static_cast<std::int32_t>(d);
    }
    return fallback;
}

bool readBool(const json& o, const char* key, bool fallback) {
    auto it = o.find(key);
    // Only a JSON true or false counts; a number 1 gives the fallback.
    return it != o.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

QString readString(const json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get_ref<const std::string&>());
}
}  // namespace

// Null or a non-object leaves a cleared document. Missing or mistyped members take the defaults
// given here.
void TSpriteDoc::FromJson(const json* object) {
    Clear();
    if (object && object->is_object()) {
        const json& o = *object;
        TSpriteDocState& s = State;
        // Set ahead of the animation object, so a file without one gets 15 and not the 8 of a new
        // document.
        s.Fps = 15;
        s.ImageNodeID = readInt(o, "imageNodeID", -1);
        s.ImageRelativePath = readString(o, "imageRelativePath");
        s.SourceWidth = readInt(o, "sourceWidth", 0);
        s.SourceHeight = readInt(o, "sourceHeight", 0);
        s.Actor = TrimLabel(readString(o, "actor"));
        s.Pose = TrimLabel(readString(o, "pose"));
        auto anim = o.find("animation");
        if (anim != o.end() && anim->is_object()) {
            const json& a = *anim;
            s.Fps = readInt(a, "fps", 15);
            s.Alignment = readInt(a, "alignment", 0);
            s.IsTransparent = readBool(a, "isTransparent", false);
            s.BackgroundColor = readInt(a, "backgroundColor", 0);
            s.GridWidth = readInt(a, "gridWidth", 16);
            s.GridHeight = readInt(a, "gridHeight", 16);
            s.GridPadX = readInt(a, "gridPadX", 0);
            s.GridPadY = readInt(a, "gridPadY", 0);
            s.Loop = readBool(a, "loop", true);
            s.Yoyo = readBool(a, "yoyo", false);
            s.HasPivot = readBool(a, "hasPivot", false);
            s.PivotX = readInt(a, "pivotX", 0);
            s.PivotY = readInt(a, "pivotY", 0);
            s.ColliderType = readInt(a, "colliderType", 0);
            s.ColliderX = readInt(a, "colliderX", 0);
            s.ColliderY = readInt(a, "colliderY", 0);
            s.ColliderW = readInt(a, "colliderW", 0);
            s.ColliderH = readInt(a, "colliderH", 0);
            s.ColliderR = readInt(a, "colliderR", 0);
            s.Trim = readBool(a, "trim", false);
        }
        auto regions = o.find("regions");
        if (regions != o.end() && regions->is_array()) {
            for (const json& item : *regions) {
                if (!item.is_object()) continue;
                TSpriteRegionRec r{readInt(item, "x", 0), readInt(item, "y", 0), readInt(item, "width", 0),
                                   readInt(item, "height", 0)};
                // Frames without area are skipped and the rest close up: if the second of three
                // has width 0, the third becomes index 1.
                if (r.Width > 0 && r.Height > 0) s.Regions.push_back(r);
            }
        }
    }
    Modified = false;
}

QByteArray TSpriteDoc::ToText() const {
    const std::string text = ToJson().dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool TSpriteDoc::SaveToFile(const QString& path, QString& errorText) const {
    errorText.clear();
    try {
        // The text is built inside the try, so a failure to serialise is reported like a failed
        // write.
        WriteFileAtomically(path, ToText());
    } catch (const EIdeError& e) {
        errorText = e.Message;
        return false;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool TSpriteDoc::LoadFromFile(const QString& path, QString& errorText) {
    errorText.clear();
    bool exists = false;
    QString reason;
    const auto read = JsonReader::TryReadFile(path, JsonReader::Sprite, &reason, &exists);
    if (!read) {
        errorText = "Could not read the sprite " + path + ": " + reason;
        return false;
    }
    const QByteArray& bytes = *read;
    // A missing file is told apart from an unreadable one, which was reported above with its
    // reason.
    if (!exists || bytes.isEmpty()) {
        errorText = "Sprite file not found or empty: " + path;
        return false;
    }
    return LoadFromBytes(bytes, path, errorText);
}

bool TSpriteDoc::LoadFromBytes(const QByteArray& bytes, const QString& path, QString& errorText) {
    errorText.clear();
    if (bytes.isEmpty()) {
        errorText = "Empty sprite file: " + path;
        return false;
    }
    // The parser would skip a byte-order mark; the format does not.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        errorText = "Error parsing JSON: syntax error at line 1, column 1: a byte-order mark is not JSON";
        return false;
    }
    // Parsed into a local tree, so a syntax error leaves State and the history untouched.
    json tree;
    try {
        tree = JsonReader::Parse<json>(bytes, JsonReader::Sprite);
    } catch (const EIdeError& e) {
        errorText = "Error parsing JSON: " + e.Message;
        return false;
    }
    // An array or a bare number is valid JSON, but FromJson would answer it by clearing the
    // document.
    if (!tree.is_object()) {
        errorText = "The file does not contain a valid JSON object: " + path;
        return false;
    }
    FromJson(&tree);
    return true;
}
