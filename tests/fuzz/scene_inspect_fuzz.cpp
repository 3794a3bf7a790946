// Arbitrary bytes as a room, through what the scene editor's tree, logic
// dialogs and state overlay compute without a window: the tree rows for a
// filter, the layer lines, the rules' and states' row texts, the overlay's
// short texts, ring radii, visible dashes and card and label places on a
// 1600 x 1000 view at zooms 0.25 and 8, and the behaviour sketches. None
// may crash, hang or draw an unbounded number of dashes.
#include "scenes/editor/uSceneBehaviourSketch.h"
#include "scenes/editor/uSceneLogicRows.h"
#include "scenes/editor/uSceneOverlays.h"
#include "scenes/editor/uSceneTreeRows.h"
#include "shell/IdeServices.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {
// Infinities and NaN become 0 here, because std::clamp would hand a NaN straight back and it would
// then spread into every point worked out from it.
double clampCoord(double v) {
    return std::isfinite(v) ? std::clamp(v, -SceneOverlayCoordLimit, SceneOverlayCoordLimit) : 0.0;
}

// Drives the overlay's geometry for one element at one zoom. It places a state card, then walks
// the transitions of every state: touch ones only need a ring radius, near ones go on to link
// strokes, ring dashes and a label.
void overlay(const TSceneDocument& doc, const TSceneElement& e, double zoom) {
    const QRectF view(0, 0, 1600, 1000);
    // Clamping comes before scaling, so the view position stays within the limit times zoom, plus
    // 48. An x of 100 lands at 73 for zoom 0.25 and at 848 for zoom 8.
    const QPointF centre(clampCoord(e.x) * zoom + 48, clampCoord(e.y) * zoom + 48);
    // A width or height of zero or less counts as 1, so the rectangle is never empty. The point is
    // its top-left corner, as QRectF takes a corner and a size.
    const QRectF bounds(centre, QSizeF(std::max(1, e.w) * zoom, std::max(1, e.h) * zoom));
    bool right = false;
    std::vector<QRectF> placed{PlaceStateCard(bounds, centre.y(), 200, 120, view.width(), view.height(), right)};
    for (size_t i = 0; i < e.states.size(); ++i)
        for (const auto& t : e.states[i]->transitions) {
            TransitionShortText(*t);
            (void)doc.FindElement(0);
            if (SceneSameText(t->kind, "touch")) TouchRingRadius(bounds.width(), bounds.height(), zoom, int(i));
            if (!SceneSameText(t->kind, "near")) continue;
            // The link to the watched object: only the strokes the view holds.
            for (const auto& layer : doc.layers)
                for (const auto& target : layer->elements) {
                    // Names need not be unique: the loop has no break, so each element bearing the
                    // target's name gets its own link.
                    if (target->name != TransitionValue(*t, "target")) continue;
                    const QPointF to(clampCoord(target->x) * zoom + 48, clampCoord(target->y) * zoom + 48);
                    // The view's diagonal is about 1887, so a clipped line stays under 300 strokes
                    // as long as each dash and gap together take more than about 6.3.
                    if (VisibleLineDashes(centre, to, view).size() > 300) std::abort();
                }
            const double r = NearRingRadius(uSceneTypes::ListValue(&t->values, "dist", "32"), zoom);
            if (r <= 0) continue;
            const std::vector<int> dashes = VisibleRingDashes(centre, r, view);
            if (dashes.size() > 4000 && dashes.size() < size_t(DashedCircleCount(r))) std::abort();
            QPointF anchor;
            const QRectF label = PlaceRingLabel(centre, r, 120, 22, right, view.width(), view.height(), placed, anchor);
            if (!std::isfinite(label.left()) || !std::isfinite(anchor.x())) std::abort();
        }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TSceneDocument doc;
    try {
        doc.LoadFromText(QString::fromUtf8(bytes));
    } catch (const EIdeError&) {
        // A refused text is a normal outcome, not a finding.
        return 0;
    }
    QStringList folded{"Things"};
    TSceneSelection selection;
    for (const auto& layer : doc.layers)
        if (!layer->elements.empty()) selection.AddToSelection(layer->elements.front()->id);
    // The first pass uses an empty filter, the second up to two bytes of the input, which may
    // match some rows or none.
    for (const QString& filter : {QString(), QString(bytes.left(2))}) {
        const TSceneTreeRows rows = BuildSceneTreeRows(doc, filter, folded, selection);
        // Rows and Expanded are parallel lists, one flag per row.
        if (rows.Rows.size() != rows.Expanded.size()) std::abort();
        for (const TSceneTreeRow& row : rows.Rows) {
            // The lambda answers any number with a fixed name, so no project is needed to look one
            // up. A null layer or element means the row is of another kind.
            if (const TSceneLayer* layer = LayerOfRow(doc, row)) LayerRowText(*layer, [](std::int32_t) { return QString("map"); });
            if (const TSceneElement* e = ElementOfRow(doc, row)) BehaviourChipText(*e);
            SceneTreeDropPosition(&row, true, false, int(doc.layers.size()));
        }
    }
    for (const auto& rule : doc.events) {
        RuleRowText(*rule);
        for (size_t i = 0; i < rule->actions.size(); ++i) {
            ActionRowText(int(i), *rule->actions[i]);
            ActionSummary(*rule->actions[i]);
        }
    }
    for (const auto& layer : doc.layers)
        for (const auto& e : layer->elements) {
            for (size_t s = 0; s < e->states.size(); ++s) {
                const TSceneState& state = *e->states[s];
                StateRowText(int(s), state);
                StateRowSecondary(state);
                BehaviourListText(state);
                StateValuesText(state);
                for (const auto& a : state.actions) ActionShortText(*a);
                QStringList keys;
                // The keys come back beside the rows and must match them one to one.
                const auto rows = StateValueRows(&doc, *e, state, {}, keys);
                if (rows.size() != size_t(keys.size())) std::abort();
            }
            overlay(doc, *e, 0.25);
            overlay(doc, *e, 8);
        }
    for (double zoom : {0.25, 8.0}) {
        TSceneSketches sketches;
        // Same mapping as in overlay, but coordinates arrive without clampCoord, so the finite
        // checks below cover what the sketch code makes of extreme positions.
        SketchRoomBehaviours(doc, [zoom](double x, double y) { return QPointF(x * zoom + 48, y * zoom + 48); }, zoom,
                             QRectF(0, 0, 1600, 1000), sketches);
        for (const TSceneSketch& k : sketches)
            if (!std::isfinite(k.A.x()) || !std::isfinite(k.B.y()) || !std::isfinite(k.Radius)) std::abort();
    }
    return 0;
}
