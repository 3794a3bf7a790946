/*
 * Replaces the game's list of controls with one merged from the controls stored in the project's
 * rooms. MigrateSceneControls reads the rooms through the shared cache and hands them in project
 * order to MergeLegacyControls, where the first control of a name wins and action ids are kept
 * unique. Trouble with a room or a control becomes a message and the merge goes on with the next
 * one.
 */
#include "scenes/codegen/uSceneMigrate.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/codegen/uSceneReadCache.h"

#include "shell/uProjectManager.h"

#include <QHash>
#include <memory>

namespace uSceneCodeGen {
namespace {
constexpr int kGameControls = 14;  // the actions the VM's Input module takes

bool samePins(const TSceneControl& a, const TSceneControl& b) {
    return a.gpioEsp32 == b.gpioEsp32 && a.gpioS3 == b.gpioS3 && a.gpioP4 == b.gpioP4 && a.gpioS31 == b.gpioS31;
}

// A number outside the game's actions counts as taken: Input.map refuses
// 16 and more, and 14 and 15 belong to the game (15 is the preview's ESC).
bool idTaken(const TSceneGame& game, std::int32_t id) {
    if (id < 0 || id >= kGameControls) return true;
    for (const auto& c : game.controls)
        if (c->id == id) return true;
    return false;
}
}  // namespace

QString DescribeControl(const TSceneControl& control) {
    QString text = "key " + control.key;
    const std::pair<const char*, std::int32_t> pins[] = {
        {", ESP32 GPIO %1", control.gpioEsp32}, {", S3 GPIO %1", control.gpioS3},
        {", P4 GPIO %1", control.gpioP4},       {", S31 GPIO %1", control.gpioS31}};
    // A negative number means the pin is not in use; GPIO 0 is a real pin and is printed.
    for (const auto& [format, pin] : pins)
        if (pin >= 0) text += QString(format).arg(pin);
    return text;
}

// The game's present controls are discarded first. The room pointers are borrowed and must stay
// valid for the whole call.
void MergeLegacyControls(TSceneGame& game, const TLegacyRooms& rooms, QStringList& messages) {
    game.controls.clear();
    QHash<QString, QString> origin;  // control name in lower case -> the room it came from
    for (const auto& [room, scene] : rooms) {
        for (const auto& c : scene->controls) {
            if (const TSceneControl* kept = game.FindControl(c->name)) {
                // Keys are compared without regard to case, so "Space" and "SPACE" with the same
                // pins merge without a message.
                if (kept->key.compare(c->key, Qt::CaseInsensitive) != 0 || !samePins(*kept, *c))
                    messages << QString("Control \"%1\" has %2 in %3 and %4 in %5: the game keeps the first.")
                                    .arg(c->name, DescribeControl(*kept), origin.value(kept->name.toLower()),
                                         DescribeControl(*c), room);
                continue;
            }
            std::int32_t id = c->id;
            // If one room has "jump" as action 4 and a later room has "fire" as action 4, "jump"
            // keeps 4 and "fire" gets a free id, which the message at the end of the loop reports.
            if (idTaken(game, id)) id = game.FreeControlId();
            // Still negative only when FreeControlId found nothing, since idTaken counts a
            // negative id as taken.
            if (id < 0) {
                messages << QString("Control \"%1\" of %2 does not fit: the VM takes %3 controls.")
                                .arg(c->name, room)
                                .arg(kGameControls);
                continue;
            }
            // The rooms are shared and const, so the game gets its own copy, and the new id is set
            // on that copy.
            auto copy = std::make_unique<TSceneControl>();
            copy->Assign(c.get());
            copy->id = id;
            game.controls.push_back(std::move(copy));
            origin.insert(c->name.toLower(), room);
            if (id != c->id)
                messages << QString("Control \"%1\" of %2 was action %3, which another control already had: it is %4 "
                                    "now. Game code that reads Input.pressed(%3) for it has to change.")
                                .arg(c->name, room)
                                .arg(c->id)
                                .arg(id);
        }
    }
}

bool MigrateSceneControls(TSceneGame& game, QStringList& messages) {
    messages.clear();
    game.controls.clear();
    if (!ProjectManager) return false;
    const std::vector<TProjectNode*> nodes = ProjectSceneNodes();
    // Keeps the documents alive while rooms holds plain pointers to them; the cache may drop its
    // own reference at any time.
    std::vector<std::shared_ptr<const TSceneDocument>> documents;
    TLegacyRooms rooms;
    for (const TProjectNode* node : nodes) {
        QString reason;
        auto scene = ReadSceneShared(node, reason);
        if (!scene) {
            messages << QString("%1 could not be read, so its controls are not in the game: %2")
                            .arg(NodeBaseName(node), reason);
            continue;
        }
        // The pointer has to be taken before the move on the next line, which leaves scene null.
        rooms.emplace_back(NodeBaseName(node), scene.get());
        documents.push_back(std::move(scene));
    }
    MergeLegacyControls(game, rooms, messages);
    // True as soon as the project has a scene node, even if none could be read; false makes the
    // settings store fall back to its default controls.
    return !nodes.empty();
}
}  // namespace uSceneCodeGen
