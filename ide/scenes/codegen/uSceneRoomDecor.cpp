// What an object carries and how a layer is painted: behaviour components,
// Decor layers, shapes and the "Show a variable" texts.
#include "scenes/codegen/uSceneRoomGen.h"

#include "shell/UtilsIDE.h"

namespace {
using uSceneCodeGen::CommentText;
using uSceneCodeGen::NumberText;

// These two arrays are read by the same index and ShowVarColour loops over exactly six entries, so
// a new colour needs a name, a value and a new loop limit. Values hold red in the high byte: red
// is 16711680, which is 0xFF0000. The first entry is also the fallback.
const char* const ShowColours[] = {"white", "yellow", "red", "green", "cyan", "black"};
const int ShowColourValues[] = {16777215, 16776960, 16711680, 65280, 65535, 0};

// Returns the first field with that key, or null. The pointer points into def.Fields, so it must
// not be used after def is gone or its fields change.
const TSceneFieldDef* fieldOf(const TSceneComponentDef& def, const QString& key, bool caseMatters) {
    for (const auto& f : def.Fields)
        if (caseMatters ? f.Key == key : SceneSameText(f.Key, key)) return &f;
    return nullptr;
}
}  // namespace

namespace uSceneCodeGen {

// The mask keeps the low 24 bits, so the int written into the script cannot be negative. For
// instance 0xFF112233 would become 0x112233.
int ColorRGB(std::int32_t colour) {
    return static_cast<int>(::TColorToRGBValue(static_cast<std::uint32_t>(colour)) & 0xFFFFFFu);
}

// Gathers the ids of behaviours that may be off at some moment, from three sources: components
// that start off, behaviours named by an object's states, and event actions on a behaviour. It
// adds to set without clearing it, and each id goes in once.
void CollectSwitchableBehaviours(const TSceneDocument& scene, QStringList& set) {
    auto add = [&](const QString& id) {
        if (!FeatureListHas(set, id)) set << id;
    };
    auto element = [&](const TSceneElement& e) {
        for (const auto& c : e.components) {
            TSceneComponentDef def;
            // Two different switches meet here. A component whose own enabled flag is off is not
            // generated by EmitComponents, so it is skipped. One whose "enabled" field is "false"
            // is generated but starts off, so it counts.
            if (!c->enabled || !uSceneComponents::FindBehaviourDef(c->kind, def)) continue;
            const TSceneFieldDef* f = fieldOf(def, "enabled", false);
            if (f && FieldValueText(scene, *f, c->GetValue(f->Key, f->DefaultValue), &e) == "false") add(def.Id);
        }
        QStringList named;
        e.CollectStateBehaviours(named);
        for (const QString& b : named) {
            TSceneComponentDef def;
            // A behaviour without a list name is not stepped by EmitOneFrame, so there would be no
            // step to switch.
            if (uSceneComponents::FindBehaviourDef(b, def) && !def.ListName.isEmpty()) add(def.Id);
        }
    };
    for (const auto& l : scene.layers)
        if (l->kind == lkEntities && !l->isDecor)
            for (const auto& e : l->elements) element(*e);
    // Templates count too, because their copies carry the same components once they are spawned.
    for (const auto& p : scene.prefabs)
        if (p->element) element(*p->element);
    for (const auto& ev : scene.events) {
        if (!ev->enabled) continue;
        for (const auto& a : ev->actions) {
            TSceneComponentDef def;
            if (SceneSameText(a->kind, "behaviour") && uSceneComponents::FindBehaviourByName(a->GetValue("behaviour", ""), def))
                add(def.Id);
        }
    }
}

bool IsDecorRow(const TSceneElement& e) { return e.visible && (e.kind == ekSprite || e.kind == ekImage); }

bool LayerHasDecorContent(const TSceneLayer& layer) {
    if (layer.kind != lkEntities || !layer.isDecor) return false;
    for (const auto& e : layer.elements)
        if (IsDecorRow(*e) || e->IsDrawnShape()) return true;
    return false;
}

// The rows of all Decor layers are numbered in one run, in layer order, and this finds the
// half-open range of one layer. With Decor layers of 3, 0 and 2 rows, the third gets first = 3 and
// end = 5. The layer is found by address, so it must be the object held by the scene, not a copy.
// IsDecorRow has to agree with the order of room.decor and the _DECOR table, which the drawing
// loop indexes with these numbers.
void DecorRowRange(const TSceneDocument& scene, const TSceneLayer& layer, int& first, int& end) {
    first = 0;
    for (const auto& l : scene.layers) {
        if (l.get() == &layer) break;
        if (l->kind != lkEntities || !l->isDecor) continue;
        for (const auto& e : l->elements) first += IsDecorRow(*e) ? 1 : 0;
    }
    end = first;
    for (const auto& e : layer.elements) end += IsDecorRow(*e) ? 1 : 0;
}

// Only the first enabled component of this kind counts, so an object shows one variable at most.
// The element keeps ownership of the result.
const TSceneComponent* ShowVarComponent(const TSceneElement& e) {
    for (const auto& c : e.components)
        if (c->enabled && SceneSameText(c->kind, "showvar")) return c.get();
    return nullptr;
}

// The default is used only when the key is missing. A key stored with an empty value returns that
// empty value, so a label the user cleared stays cleared.
QString ShowVarValue(const TSceneComponent& component, const QString& key) {
    const int at = component.values.IndexOfName(key);
    if (at >= 0) return component.values.Items[static_cast<size_t>(at)].Value;
    TSceneComponentDef def;
    if (!uSceneComponents::FindBehaviourDef("showvar", def)) return {};
    const TSceneFieldDef* f = fieldOf(def, key, true);
    return f ? f->DefaultValue : QString();
}

// Spaces and letter case are ignored, so " Red " gives 16711680. A name that is not in the list
// gives white.
int ShowVarColour(const TSceneComponent& component) {
    const QString colour = SceneTrim(ShowVarValue(component, "color"));
    for (int i = 0; i < 6; ++i)
        if (SceneSameText(colour, ShowColours[i])) return ShowColourValues[i];
    return ShowColourValues[0];
}

bool ShowVarFixed(const TSceneComponent& component) {
    return SceneSameText(SceneTrim(ShowVarValue(component, "screen")), "true");
}

bool ShownOnScreen(const TSceneElement& e) {
    const TSceneComponent* c = ShowVarComponent(e);
    return c && ShowVarFixed(*c);
}

// The two answers are separate because texts fixed on screen do not need the camera.
// EmitLayerStack uses inWorld to decide whether to declare cam, and anyShown to decide whether to
// write texts at all.
void ScanShownVariables(const TSceneDocument& scene, bool& anyShown, bool& inWorld) {
    anyShown = inWorld = false;
    for (const auto& l : scene.layers) {
        if (l->kind != lkEntities) continue;
        for (const auto& e : l->elements) {
            const TSceneComponent* c = ShowVarComponent(*e);
            if (!c) continue;
            anyShown = true;
            if (!ShowVarFixed(*c)) inWorld = true;
        }
    }
}

// Lines go to the caller's list instead of g.Lines, so the caller chooses where they land. A
// component that cannot be generated leaves a comment with the reason in the script, and the
// others still go through.
void EmitComponents(TRoomGenContext& g, QStringList& list, const TSceneElement& e, const QString& sprite, bool hasSprite,
                    const QString& indent) {
    for (const auto& c : e.components) {
        if (!c->enabled) continue;
        TSceneComponentDef def;
        if (!uSceneComponents::FindBehaviourDef(c->kind, def)) {
            list << indent + "// Component \"" + CommentText(c->kind) + "\" is unknown to this IDE: not emitted.";
            continue;
        }
        const QString label = "\"" + CommentText(def.Caption) + "\" on " + CommentText(e.DisplayName());
        if (def.SpritesOnly && !hasSprite) {
            list << indent + "// " + label + " needs a sprite: not emitted.";
            continue;
        }
        if (def.NeedsPhysics && !g.Scene->physicsEnabled) {
            list << indent + "// " + label + " needs room physics on: not emitted.";
            continue;
        }
        // A behaviour can have a struct, start-up code or both. The struct is appended to its room
        // list first, and the start-up code follows it.
        if (!def.StructName.isEmpty()) {
            const QString ctor = BehaviourCtorText(*g.Scene, def, *c, &e, hasSprite ? sprite : QString("nil"));
            if (hasSprite)
                list << indent + "if (" + sprite + " != nil) then" << indent + "    room." + def.ListName + ".append(" + ctor + ")"
                     << indent + "end";
            else
                list << indent + "room." + def.ListName + ".append(" + ctor + ")";
        }
        if (def.InitCode.isEmpty()) continue;
        QStringList kept;
        // Blank lines are dropped, and if nothing remains the loop moves on, which avoids an empty
        // nil test in the script.
        for (const QString& line : SplitCodeLines(BehaviourInitText(*g.Scene, def, *c, &e, sprite)))
            if (!SceneTrim(line).isEmpty()) kept << line;
        if (kept.isEmpty()) continue;
        if (hasSprite) {
            list << indent + "if (" + sprite + " != nil) then";
            for (const QString& line : kept) list << indent + "    " + line;
            list << indent + "end";
        } else {
            for (const QString& line : kept) list << indent + line;
        }
    }
}

// The generated lines use dx, dy, k, d and e without declaring them. EmitLayerStack must have
// written those variables at the top of the Draw function first.
void EmitDecorLayerDraw(TRoomGenContext& g, const TSceneLayer& layer) {
    int first = 0, end = 0;
    DecorRowRange(*g.Scene, layer, first, end);
    g.AddLine("    // " + CommentText(layer.name) + " (decor)");
    g.AddLine("    dx = " + LinearTermText(layer.offsetX, layer.parallaxX, layer.scrollSpeedX, "cam[0]"));
    g.AddLine("    dy = " + LinearTermText(layer.offsetY, layer.parallaxY, layer.scrollSpeedY, "cam[1]"));
    // Shapes come before the sprite rows, so within a Decor layer they lie under its sprites
    // whatever the order of the elements.
    if (g.Shapes) EmitLayerShapes(g, layer, " + dx", " + dy");
    // A layer that holds only shapes has an empty range and needs no loop.
    if (first >= end) return;
    const QString R = g.ROOM;
    // Sprites far outside the view are not drawn. The margin is w + h, which is at least the
    // diagonal of the box, so a turned sprite is not cut too early. With w = 32 and h = 16 the
    // margin is 48: at d.x = -40 it passes the left test, at -50 it does not.
    g.Lines << "    k = " + QString::number(first) << "    while (k < " + QString::number(end) + ")" << "        d = room.decor[k]"
            << "        if (d != nil) then" << "            e = " + R + "_DECOR[k]" << "            d.x = e.x + dx"
            << "            d.y = e.y + dy"
            << "            if (d.x + e.w + e.h > 0 and d.x - e.w - e.h < " + R + "_VIEW_W and d.y + e.w + e.h > 0 and d.y - e.w - e.h < " +
                   R + "_VIEW_H) then"
            << "                Draw.sprite(d)" << "            end" << "        end" << "        k = k + 1" << "    end";
}

// xs and ys are pieces of script text added after each coordinate, such as " + dx" for Decor
// layers or " - cam[0]" for the others. Positions stay as numbers and the movement is worked out
// at run time.
void EmitLayerShapes(TRoomGenContext& g, const TSceneLayer& layer, const QString& xs, const QString& ys) {
    bool first = true;
    for (const auto& e : layer.elements) {
        if (!e->IsDrawnShape()) continue;
        if (first) g.AddLine("    // " + CommentText(layer.name) + ": shapes");
        first = false;
        const int w = std::max(1, e->w), h = std::max(1, e->h);
        g.AddLine("    Draw.color = " + QString::number(ColorRGB(e->shapeColor)));
        const QString filled = e->shapeFilled ? "true" : "false";
        switch (e->DrawnShapeKind()) {
        // The ellipse is written by centre and radii, not by corner and size. With x = 10 and w =
        // 20 the centre is 20 and the radius 10.
        case 1:
            g.AddLine("    Draw.ellipse(" + NumberText(e->x + w * 0.5) + xs + ", " + NumberText(e->y + h * 0.5) + ys + ", " +
                      NumberText(w * 0.5) + ", " + NumberText(h * 0.5) + ", " + filled + ")");
            break;
        case 2:
            g.AddLine("    Draw.line(" + NumberText(e->x) + xs + ", " + NumberText(e->y) + ys + ", " + NumberText(e->x + w) + xs +
                      ", " + NumberText(e->y + h) + ys + ")");
            break;
        default:
            g.AddLine("    Draw.rect(" + NumberText(e->x) + xs + ", " + NumberText(e->y) + ys + ", " + QString::number(w) + ", " +
                      QString::number(h) + ", " + filled + ")");
        }
    }
}

void EmitShownVariables(TRoomGenContext& g) {
    int n = 0;
    for (const auto& l : g.Scene->layers) {
        if (l->kind != lkEntities) continue;
        for (const auto& e : l->elements) {
            const TSceneComponent* p = ShowVarComponent(*e);
            if (!p) continue;
            const QString name = SceneTrim(ShowVarValue(*p, "variable"));
            const TVariableRef ref = VariableRefExpr(*g.Scene, name);
            const QString who = CommentText(e->DisplayName());
            // A missing or unresolved variable becomes a comment with the reason, so one bad
            // object does not stop the rest of the Draw function.
            if (ref.Reference.isEmpty()) {
                const QString reason = name.isEmpty() ? QString("no variable chosen") : ref.Error;
                g.AddLine("    // Show a variable on " + who + ": " + CommentText(reason) + ", not emitted.");
                continue;
            }
            g.AddLine("    // Show a variable on " + who);
            QString text;
            // Type 2 is turned into the words "true" or "false", type 3 is used directly as text,
            // and other types, or a reference without a variable record, go through toString().
            const int type = ref.Variable ? ref.Variable->type : 0;
            if (type == 2) {
                // The counter gives each helper variable its own name, sv0, sv1 and so on, because
                // they all live in the same generated function.
                const QString sv = "sv" + QString::number(n++);
                g.AddLine("    var " + sv + " = \"false\"");
                g.AddLine("    if (" + ref.Reference + ") then " + sv + " = \"true\" end");
                text = sv;
            } else if (type == 3) {
                text = ref.Reference;
            } else {
                text = ref.Reference + ".toString()";
            }
            const QString label = ShowVarValue(*p, "label");
            // A space is added after the label, so "Score" and the value 5 read "Score 5". An
            // empty label adds nothing, not even the space.
            if (!label.isEmpty()) text = QuotedText(label + " ") + " + " + text;
            const int value = ShowVarColour(*p);
            // In the world it moves by the whole pixels Draw.scene moves its sprite by.
            const bool screen = ShownOnScreen(*e);
            g.AddLine("    Draw.text(" + NumberText(e->x) + (screen ? "" : " - int(cam[0])") + ", " + NumberText(e->y) +
                      (screen ? "" : " - int(cam[1])") + ", " + text + ", " + QString::number(value) + ")");
        }
    }
}

}  // namespace uSceneCodeGen
