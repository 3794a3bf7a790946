/*
 * Applies the room's settings to the document: typed input is tidied, checked and compared with
 * the stored value, and only a real difference opens an undo step. Edits through TSceneEditStep
 * put the write between Begin and Done, while the world size uses a merged step of the history.
 * The results carry what the window needs to show, so a refused or shortened input can be
 * explained without any window code here.
 */
#include "scenes/uSceneRoomEdits.h"

#include "scenes/uSceneCodeGen.h"

#include <algorithm>
#include <cmath>

TSceneEditResult RenameRoom(TSceneEditStep step, const QString& text, const QStringList& otherRooms) {
    TSceneEditResult result;
    const QString name = SceneTrim(text);
    if (name.isEmpty() || name == step.Doc.name) return result;
    // Rooms are compared by identifier, because that is what the file name is made from; two
    // different names can still meet in one file.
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
    // Must be tested before the size changes. With a 320 x 240 world and bounds 0, 0, 320, 240, a
    // new size of 640 x 480 moves the bounds along; with minX at 16 they stay.
    if (doc.minX == 0 && doc.minY == 0 && doc.maxX == doc.worldWidth && doc.maxY == doc.worldHeight) {
        doc.maxX = width;
        doc.maxY = height;
    }
    doc.worldWidth = width;
    doc.worldHeight = height;
}

bool ChangeWorldSize(TSceneDocument& doc, TSceneHistory& history, TSceneRoomHistory& room, std::int32_t width,
                     std::int32_t height, std::int32_t primaryId) {
    // Clamped before the comparison, so typing 5 into a world already 16 wide makes no undo step.
    width = std::clamp(width, 16, 65535);
    height = std::clamp(height, 16, 65535);
    if (width == doc.worldWidth && height == doc.worldHeight) return false;
    // The history takes its snapshot here, so this has to come before SetWorldSize.
    history.PushMerged(room, doc, "world", primaryId);
    SetWorldSize(doc, width, height);
    doc.Modified = true;
    return true;
}

// If at least one whole number is found, the list is stored in its standard text and the status
// names what was left out. If none is found, the trimmed text itself is stored, shown keeps the
// typed text, and a status is given unless the text is empty.
QString CheckValueList(const QString& typed, const QString& caption, QString& shown, QString& status) {
    const QString text = SceneTrim(typed);
    QString bad;
    const TSceneIntArray list = uSceneTypes::ParseIntList(text, bad);
    status.clear();
    shown = typed;
    if (!list.empty()) {
        const QString stored = uSceneTypes::IntListText(list);
        shown = stored;
        if (!bad.isEmpty()) status = QString("%1: left out %2: only whole numbers count.").arg(caption, bad);
        return stored;
    }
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
    // Even without a change the result carries the status, and shown has its text.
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
    if (!uSceneTypes::TryParseNumber(typed, value) || !std::isfinite(value) || value == step.Doc.gravity) return result;
    step.Begin();
    step.Doc.gravity = value;
    step.Done();
    // The stored gravity keeps its full precision; only the shown text is cut to 7 significant
    // digits, so 9.80665123 shows as 9.806651.
    shown = QString::number(value, 'g', 7);
    result.Applied = true;
    return result;
}
