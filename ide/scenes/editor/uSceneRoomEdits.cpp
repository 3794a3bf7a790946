/*
 * Applies the room settings typed or picked in the editor to the document and records them for
 * undo. Most edits compare with the stored value first, so an entry that changes nothing leaves no
 * undo step. Names, choices, lists and gravity write between Begin and Done of a TSceneEditStep,
 * while the number boxes push a merged step under their group's key and set Modified themselves.
 * The number functions all read the one table behind groupOf, so ranges, display and writing
 * agree.
 */
#include "scenes/editor/uSceneRoomEdits.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/editor/uSceneFields.h"

#include <algorithm>
#include <cmath>

TSceneEditResult RenameRoom(TSceneEditStep step, const QString& text, const QStringList& otherRooms) {
    TSceneEditResult result;
    const QString name = SceneTrim(text);
    // Trimming comes first, so an added blank at the end is no rename. An empty or unchanged name
    // is dropped without a status text.
    if (name.isEmpty() || name == step.Doc.name) return result;
    if (name.size() > uSceneComponents::MaxNameLength) {
        result.Status = QString("A room name can have at most %1 characters.").arg(uSceneComponents::MaxNameLength);
        return result;
    }
    if (const QString reserved = uSceneCodeGen::ReservedRoomNameReason(name); !reserved.isEmpty()) {
        result.Status = "A room cannot be called \"" + name + "\": " + reserved + ". Pick another name.";
        return result;
    }
    // Rooms are compared by the identifier made from their names, ignoring case, because the
    // generated file is named after it. Two different names can therefore still clash.
    const QString ident = uSceneCodeGen::SceneIdent(name);
    for (const QString& other : otherRooms)
        if (SceneSameText(uSceneCodeGen::SceneIdent(other), ident)) {
            result.Status = QString("This room and \"%1\" would generate the same file (%2). Pick another name.")
                                .arg(other, ident + ".gen.kvo");
            return result;
        }
    step.Begin();
    step.Doc.name = name;
    step.Done();
    result.Applied = true;
    return result;
}

void SetWorldSize(TSceneDocument& doc, std::int32_t width, std::int32_t height) {
    // This test needs the old size, so it must run before worldWidth and worldHeight are
    // overwritten. Going from 640 x 480 to 800 x 600, bounds of 0, 0, 640, 480 become 0, 0, 800,
    // 600, but bounds with maxX 600 stay untouched.
    if (doc.minX == 0 && doc.minY == 0 && doc.maxX == doc.worldWidth && doc.maxY == doc.worldHeight) {
        doc.maxX = width;
        doc.maxY = height;
    }
    doc.worldWidth = width;
    doc.worldHeight = height;
}

bool ChangeWorldSize(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t width,
                     std::int32_t height, std::int32_t primaryId) {
    // The values shown now serve as the comparison, so a requested side that differs is clamped to
    // 16..65535: 70000 is stored as 65535.
    return ChangeRoomNumbers(doc, history, room, rnWorld, RoomNumbersShown(doc, rnWorld), {width, height, 0, 0},
                             primaryId);
}

namespace {
// One row for each group: the undo key, the number of boxes, their common range and the document
// fields behind them. Only the first Count entries of Fields may be used; the rest are null.
struct TNumberGroup {
    const char* Key;
    int Count, Min, Max;
    std::array<std::int32_t TSceneDocument::*, 4> Fields;
};

const TNumberGroup& groupOf(TRoomNumberGroup group) {
    using D = TSceneDocument;
    // The rows are picked by enum value, so they must stay in the order of TRoomNumberGroup. The
    // "smooth" row has no fields because its value is a factor that needs converting, and its
    // users handle it before they touch Fields.
    static const TNumberGroup groups[] = {
        {"world", 2, 16, 65535, {&D::worldWidth, &D::worldHeight, nullptr, nullptr}},
        {"tile", 2, 1, 512, {&D::tileWidth, &D::tileHeight, nullptr, nullptr}},
        {"snap", 2, 1, 512, {&D::snapX, &D::snapY, nullptr, nullptr}},
        {"view", 2, 16, 4096, {&D::viewWidth, &D::viewHeight, nullptr, nullptr}},
        {"bounds", 4, 0, 65535, {&D::minX, &D::minY, &D::maxX, &D::maxY}},
        {"iters", 1, 1, 20, {&D::iters, nullptr, nullptr, nullptr}},
        {"steprate", 1, 0, 240, {&D::stepRate, nullptr, nullptr, nullptr}},
        {"smooth", 1, 0, 100, {nullptr, nullptr, nullptr, nullptr}},
    };
    return groups[std::clamp(static_cast<int>(group), 0, static_cast<int>(rnSmooth))];
}
}  // namespace

int RoomNumberCount(TRoomNumberGroup group) { return groupOf(group).Count; }
int RoomNumberMin(TRoomNumberGroup group) { return groupOf(group).Min; }
int RoomNumberMax(TRoomNumberGroup group) { return groupOf(group).Max; }

TRoomNumbers RoomNumbersShown(const TSceneDocument& doc, TRoomNumberGroup group) {
    const TNumberGroup& g = groupOf(group);
    TRoomNumbers shown{};
    if (group == rnSmooth) {
        shown[0] = uSceneFields::SmoothPercent(doc.smooth);
        return shown;
    }
    // Only the display is clamped: a stored tile width of 0 shows as 1 while the document keeps 0.
    for (int i = 0; i < g.Count; ++i) shown[i] = std::clamp(doc.*g.Fields[i], g.Min, g.Max);
    return shown;
}

bool ChangeRoomNumbers(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, TRoomNumberGroup group,
                       const TRoomNumbers& shown, const TRoomNumbers& boxes, std::int32_t primaryId) {
    const TNumberGroup& g = groupOf(group);
    if (group == rnSmooth) {
        const int percent = std::clamp(boxes[0], g.Min, g.Max);
        // The comparison is in whole percent, so a factor with finer digits is not rewritten while
        // its percent stays the same. A box moved to 25 stores 0.25.
        if (boxes[0] == shown[0] || percent == uSceneFields::SmoothPercent(doc.smooth)) return false;
        history.PushMerged(room, doc, g.Key, primaryId);
        doc.smooth = percent / 100.0;
        doc.Modified = true;
        return true;
    }
    TRoomNumbers values{};
    bool changed = false;
    for (int i = 0; i < g.Count; ++i) {
        const std::int32_t stored = doc.*g.Fields[i];
        // An untouched box keeps the stored value even when that is out of range. A view width of
        // 8 shows as 16; leaving the box at 16 keeps 8, while 5000 writes 4096.
        values[i] = boxes[i] != shown[i] ? std::clamp(boxes[i], g.Min, g.Max) : stored;
        changed |= values[i] != stored;
    }
    if (!changed) return false;
    // The step is pushed while the document still holds the old numbers, so this must stay ahead
    // of the writes.
    history.PushMerged(room, doc, g.Key, primaryId);
    // The world size takes its own path so that bounds at the default follow it.
    if (group == rnWorld) SetWorldSize(doc, values[0], values[1]);
    else
        for (int i = 0; i < g.Count; ++i) doc.*g.Fields[i] = values[i];
    doc.Modified = true;
    return true;
}

bool SetRoomChoice(TSceneEditStep step, std::int32_t TSceneDocument::*field, std::int32_t value) {
    if (step.Doc.*field == value) return false;
    step.Begin();
    step.Doc.*field = value;
    step.Done();
    return true;
}

bool SetCameraModes(TSceneEditStep step, int shownX, int shownY, int boxX, int boxY) {
    // A combo that was not moved keeps its stored mode, even one outside 0..2. A moved one is
    // clamped, so index -1 becomes 0.
    const int x = boxX != shownX ? std::clamp(boxX, 0, 2) : step.Doc.modeX;
    const int y = boxY != shownY ? std::clamp(boxY, 0, 2) : step.Doc.modeY;
    if (x == step.Doc.modeX && y == step.Doc.modeY) return false;
    step.Begin();
    step.Doc.modeX = x;
    step.Doc.modeY = y;
    step.Done();
    return true;
}

void ToggleRoomSwitch(TSceneEditStep step, bool TSceneDocument::*field) {
    step.Begin();
    step.Doc.*field = !(step.Doc.*field);
    step.Done();
}

QList<QPair<std::int32_t, QString>> FollowTargets(const TSceneDocument& doc) {
    QList<QPair<std::int32_t, QString>> targets;
    for (const auto& layer : doc.layers) {
        if (layer->kind != lkEntities || layer->isDecor) continue;
        for (const auto& e : layer->elements)
            if (e->kind == ekSprite && !SceneTrim(e->name).isEmpty()) targets.append({e->id, e->name});
    }
    return targets;
}

QString SolidsCaption(const TSceneDocument& doc) { return doc.collisionFromTiles ? "Solid tiles" : "Solid values"; }
QString PlatformsCaption(const TSceneDocument& doc) {
    return doc.collisionFromTiles ? "One-way tiles" : "One-way values";
}

QString GeneratedFileLine(const TSceneDocument& doc) {
    return "Generates Code/" + uSceneCodeGen::RoomFileName(doc);
}

QString TileNumbersOnMessage() {
    return "Tile numbers on: type in Solid tiles and One-way tiles the numbers of the tiles that block (\"Show Tile "
           "Numbers\" in the tilemap editor shows them)";
}

QString CheckValueList(const QString& typed, const QString& caption, QString& shown, QString& status) {
    const QString text = SceneTrim(typed);
    QString bad;
    const TSceneIntArray list = uSceneTypes::ParseIntList(text, bad);
    status.clear();
    shown = typed;
    if (!list.empty()) {
        // The list is written back in one standard form, so retyping the same numbers with other
        // separators matches a field already in that form and makes no undo step.
        const QString stored = uSceneTypes::IntListText(list);
        shown = stored;
        if (!bad.isEmpty()) status = QString("%1: left out %2: only whole numbers count.").arg(caption, bad);
        return stored;
    }
    // Text without any number is still stored, trimmed, and explained in the status. Blank input
    // stores an empty text and gives no status.
    if (!text.isEmpty())
        status = QString("%1: \"%2\" has no whole numbers, so nothing collides with it. Separate them with commas, "
                         "spaces or semicolons: 1, 2, 3.")
                     .arg(caption, text);
    return text;
}

TSceneEditResult SetRoomValueList(TSceneEditStep step, bool solids, const QString& typed, const QString& caption,
                                  QString& shown) {
    TSceneEditResult result;
    const QString stored = CheckValueList(typed, caption, shown, result.Status);
    QString& field = solids ? step.Doc.solidValues : step.Doc.platformValues;
    // The status from the check is returned even when the field stays the same, so the user still
    // learns what was left out.
    if (stored == field) return result;
    step.Begin();
    field = stored;
    step.Done();
    result.Applied = true;
    return result;
}

TSceneEditResult SetRoomGravity(TSceneEditStep step, const QString& typed, QString& shown) {
    TSceneEditResult result;
    double value = 0;
    shown = typed;
    // A refused or equal value leaves shown as typed.
    if (!uSceneTypes::TryParseNumber(typed, value) || !std::isfinite(value) || value == step.Doc.gravity) return result;
    step.Begin();
    step.Doc.gravity = value;
    step.Done();
    // Only the display is cut to 7 significant digits: 9.80665123 shows as 9.806651, while the
    // document keeps the full value.
    shown = QString::number(value, 'g', 7);
    result.Applied = true;
    return result;
}
