// The data-mode feature scan: the "@data" keys naming the loader pieces a
// room needs, so the runtime holds only those.
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/catalogue/uSceneComponents.h"

#include <cmath>

namespace uSceneCodeGen {
// Gathers the "@data" keys one room needs and adds them to the caller's feature list.
// CollectDataFeatures drives it: it adds the base key, writes the room record into a throwaway
// writer so that the writer can report its keys, then walks layers and events through
// CollectDataSceneKeys. Enabled rules pass their actions on to CollectDataActionKeys. The names
// listed here are in bit order for the mask from BodyFieldMask, bit 0 being rotates and bit 14
// keep, so reordering them changes which key a bit yields.
const QStringList& BodyFieldNames() {
    static const QStringList names = {"rotates", "mass",     "friction", "elasticity", "gravityScale",
                                      "damping", "angularDamping", "category", "collideWith", "bullet",
                                      "vx",      "vy",       "spin",     "angularVel", "keep"};
    return names;
}

void AddScrollKey(const TSceneLayer& layer, QStringList& features) {
    // Compares the speed as a float, in either direction: -0.5 counts as moving, while 0.0001
    // narrows to slightly less than the limit and does not.
    const auto moves = [](double speed) { return std::fabs(static_cast<double>(static_cast<float>(speed))) > 0.0001; };
    if (moves(layer.scrollSpeedX) || moves(layer.scrollSpeedY)) AddDataKey(features, "@data.scroll");
}

void CollectDataActionKeys(const TSceneDocument& scene, const TSceneEvent& rule, QStringList& features) {
    TSceneWorldWriter scratch;
    for (const auto& action : rule.actions) {
        // A non-empty result from WriteAction means the action adds no key; what it wrote to the
        // scratch writer is thrown away.
        if (!WriteAction(scratch, scene, *action, false).isEmpty()) continue;
        AddDataKey(features, "@data.act." + action->kind.toLower());
        TSceneRuleDef def;
        // A call also names its function, cleaned by SceneIdent: "open door" gives
        // "@data.call:open_door".
        if (SceneSameText(action->kind, "call") && uSceneComponents::FindRuleAction("call", def))
            AddDataKey(features,
                       "@data.call:" + SceneIdent(SceneTrim(uSceneComponents::RuleFieldValue(def, action->values, "fn"))));
    }
}

void CollectDataFeatures(const TSceneDocument& scene, QStringList& features) {
    AddDataKey(features, "@data");
    {
        // Both the written record and the dropped list are discarded; the keys put into features
        // are what this pass is for.
        TSceneWorldWriter dryRun;
        QStringList dropped;
        WriteRoomRecord(dryRun, scene, dropped, &features, {});
    }
    CollectDataSceneKeys(scene, features);
    AddDataPiecesUsedByRoomCode(scene, features);
}

void CollectDataSceneKeys(const TSceneDocument& scene, QStringList& features) {
    for (const auto& layer : scene.layers) {
        if (layer->kind == lkImage) {
            // An image layer with no bitmap path adds nothing, not even its scroll key.
            if (ResourcePath(layer->imageNodeID, ".bmp").isEmpty()) continue;
            AddDataKey(features, "@data.image");
            if (layer->wrapX || layer->wrapY) AddDataKey(features, "@data.imgwrap");
            AddScrollKey(*layer, features);
        } else if (layer->kind == lkTiles) {
            if (!layer->isSceneMap && !TilemapDataPath(layer->tilemapNodeID, false).isEmpty())
                AddScrollKey(*layer, features);
        } else if (layer->kind == lkEntities) {
            bool decorContent = false;
            for (const auto& e : layer->elements) {
                const bool shown = e->IsDrawnShape();
                if (shown) AddDataKey(features, "@data.shapes");
                const bool placed = e->visible && (e->kind == ekSprite || e->kind == ekImage);
                if (!layer->isDecor && placed) {
                    if (e->kind == ekImage && !ResourcePath(e->resourceNodeID, ".bmp").isEmpty())
                        AddDataKey(features, "@data.imgent");
                    const std::int32_t mask = BodyFieldMask(scene, *e);
                    // The 15 must equal the length of BodyFieldNames: a mask with bits 0 and 4 set
                    // adds "@data.rotates" and "@data.gravityScale".
                    for (int bit = 0; bit < 15; ++bit)
                        if (mask & (1 << bit)) AddDataKey(features, "@data." + BodyFieldNames()[bit]);
                }
                if (layer->isDecor && e->visible && e->kind == ekImage) AddDataKey(features, "@data.decorimg");
                decorContent = decorContent || placed || shown;
            }
            // A decor layer with nothing to show adds neither its own key nor a scroll key.
            if (layer->isDecor && decorContent) {
                AddDataKey(features, "@data.decor");
                AddScrollKey(*layer, features);
            }
        }
    }
    for (const auto& rule : scene.events) {
        if (!rule->enabled) continue;
        if (SceneSameText(rule->kind, "start")) {
            // A start rule without actions leaves the key out; a rule kind with a negative code is
            // skipped together with its actions.
            if (!rule->actions.empty()) AddDataKey(features, "@data.start");
        } else if (RuleKindCode(rule->kind) >= 0) {
            AddDataKey(features, "@data.rules");
            AddDataKey(features, "@data.rule." + rule->kind.toLower());
        } else {
            continue;
        }
        CollectDataActionKeys(scene, *rule, features);
    }
}
}  // namespace uSceneCodeGen
