/*
 * Turns component and field definitions into what the editor's dialogs display, and takes typed
 * values back into the model. FillValueGrid builds grid rows and ReadValueGrid reads them, and
 * both must walk the same definitions in the same order because a row carries no key. Pick lists
 * draw on the document and on a TSceneChoiceSources gathered beforehand, so one walk of the
 * project can serve a whole grid. For the picker, BehaviourPickerItems builds the items and
 * FilterPickItems returns indexes into them.
 */
#include "scenes/editor/uSceneDialogHelpers.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "shell/uProjectManager.h"

#include <QFileInfo>
#include <algorithm>

namespace SceneDialogHelpers {
// Judges by the spread between the strongest and weakest channel: (104, 113, 134) spreads 30 and
// counts as grey, (26, 99, 166) spreads 140 and counts as colourful.
bool IsColourful(const QColor& colour) {
    const QColor c = colour.toRgb();
    const int hi = std::max({c.red(), c.green(), c.blue()}), lo = std::min({c.red(), c.green(), c.blue()});
    return hi - lo >= 40;
}

// Dark colours move towards white and light ones towards black, unless black is forced. The 50
// rounds to the nearest integer. Pure red has luminance 76, so 14 percent gives (255, 36, 36). The
// result is opaque whatever the input's alpha.
QColor MixColour(const QColor& colour, int percent, bool towardsBlack) {
    const QColor c = colour.toRgb();
    const int luminance = (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
    const int target = (towardsBlack || luminance >= 128) ? 0 : 255;
    auto mix = [&](int v) { return (v * (100 - percent) + target * percent + 50) / 100; };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

QColor HoverColour(const QColor& background) {
    return IsColourful(background) ? MixColour(background, 14, false) : QColor(104, 113, 134);
}

// A press darkens even a dark colour, so pure red becomes (184, 0, 0), while hovering would
// lighten it. Greyish backgrounds get a fixed blue instead.
QColor PressedColour(const QColor& background) {
    return IsColourful(background) ? MixColour(background, 28, true) : QColor(26, 99, 166);
}

QString SettingsText(const TSceneFieldDefs& fields) {
    QStringList lines;
    for (const TSceneFieldDef& f : fields)
        if (!f.Hidden) lines << (f.DefaultValue.isEmpty() ? f.Caption : f.Caption + "   " + f.DefaultValue);
    return lines.isEmpty() ? QString() : "SETTINGS\r\n" + lines.join("\r\n");
}

namespace {
// Collects depth first with a parent before its children, so the names come out in tree order.
void collectNodes(const TProjectNode* node, std::int32_t type, QStringList& names) {
    if (!node) return;
    if (node->NodeType == type) names << node->Name;
    for (const auto& child : node->Children) collectNodes(child.get(), type, names);
}
}  // namespace

TSceneChoiceSources TSceneChoiceSources::FromProject() {
    TSceneChoiceSources s;
    // Game is a borrowed pointer to the settings object, not a copy. Without a project manager the
    // two name lists stay empty.
    s.Game = &uSceneCodeGen::GameSettings();
    if (ProjectManager)
        for (const auto& root : ProjectManager->RootNodes) {
            collectNodes(root.get(), pntMusic, s.MusicNames);
            collectNodes(root.get(), pntScene, s.RoomNames);
        }
    return s;
}

void FillValueChoices(const TSceneDocument* doc, const TSceneFieldDef& field, QStringList& list,
                      const TSceneChoiceSources& sources) {
    // The list is emptied before the document is tested, so a null document yields no choices
    // instead of stale ones.
    list.clear();
    if (!doc) return;
    switch (field.Kind) {
        case sfkBoolean: list << "true" << "false"; break;
        case sfkChoice: uSceneComponents::SplitChoices(field.Choices, list); break;
        case sfkObject: doc->CollectElementNames(list); break;
        case sfkTag: doc->CollectTags(list); break;
        case sfkZone: doc->CollectZoneNames(list); break;
        case sfkVariable:
            if (sources.Game)
                for (const auto& v : sources.Game->variables) list << "game." + v->name;
            for (const auto& v : doc->variables) list << v->name;
            break;
        case sfkTemplate:
            for (const auto& p : doc->prefabs) list << p->prefabName;
            break;
        case sfkControl:
            if (sources.Game) sources.Game->ControlNames(list);
            break;
        case sfkBehaviour:
            for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs())
                if (!def.ListName.isEmpty()) list << def.Caption;
            break;
        case sfkMusic: list = sources.MusicNames; break;
        case sfkRoom:
            list << "(this room)";
            // The current room is offered only as "(this room)"; its own name is left out of the
            // rest.
            for (const QString& name : sources.RoomNames)
                if (!SceneSameText(name, doc->name)) list << name;
            break;
        default: break;
    }
}

void FillValueChoices(const TSceneDocument* doc, const TSceneFieldDef& field, QStringList& list) {
    // Gathers the sources anew on each call, walking the project tree. A null document skips that
    // walk, as its list ends up empty anyway.
    FillValueChoices(doc, field, list, doc ? TSceneChoiceSources::FromProject() : TSceneChoiceSources());
}

TSceneValueRows FillValueGrid(const TSceneDocument* doc, const TSceneFieldDefs& fields, const TSceneValues* values,
                              const TSceneChoiceSources& sources) {
    TSceneValueRows rows;
    for (const TSceneFieldDef& f : fields) {
        // Hidden fields get no row, so a row's index is not its field's index.
        if (f.Hidden) continue;
        TSceneValueRow row;
        row.Caption = f.Caption;
        // Without stored values the grid shows the defaults.
        row.Value = values ? uSceneTypes::ListValue(values, f.Key, f.DefaultValue) : f.DefaultValue;
        FillValueChoices(doc, f, row.Choices, sources);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool ReadValueGrid(const QStringList& rowValues, const TSceneFieldDefs& fields, TSceneValues* values) {
    if (!values) return false;
    bool changed = false;
    int row = 0;
    for (const TSceneFieldDef& f : fields) {
        if (f.Hidden) continue;
        // Fewer rows than visible fields is accepted: the remaining fields keep their values.
        if (row >= rowValues.size()) break;
        // The row advances only for visible fields. With fields A, hidden B and C, the second row
        // belongs to C.
        const QString& typed = rowValues[row++];
        // Compares with the same lookup FillValueGrid displays, so an untouched default is not
        // written out as an entry.
        if (typed != uSceneTypes::ListValue(values, f.Key, f.DefaultValue)) {
            values->Set(f.Key, typed);
            changed = true;
        }
    }
    return changed;
}

void BehaviourPickerItems(const TSceneDocument* room, const TSceneElement* element, TPickItems& items) {
    items.clear();
    for (const TSceneComponentDef& def : uSceneComponents::BehaviourDefs()) {
        // Without an element, the sprite-only behaviours are left out too.
        if (def.SpritesOnly && !(element && element->kind == ekSprite)) continue;
        if (element && element->FindComponent(def.Id)) continue;
        TPickItem item;
        item.id = def.Id;
        item.label = def.Caption;
        item.category = def.Category == sccMovement ? "MOVEMENT" : def.Category == sccGameplay ? "GAMEPLAY" : "SPAWN";
        item.hint = def.Description;
        item.settings = SettingsText(def.Fields);
        if (def.NeedsPhysics) {
            // A behaviour with unmet needs is still offered, with a warning. Physics off wins over
            // the wrong body type.
            if (room && !room->physicsEnabled)
                item.warning = "This behaviour needs physics, and this room has it off: it would not be generated.";
            else if (element && element->bodyType != btDynamic)
                item.warning = "This behaviour needs Body = Dynamic, and this object is " +
                               uSceneTypes::BodyTypeCaption(element->bodyType) +
                               ": change it in INSTANCE > Body or it will not move.";
        }
        items.push_back(std::move(item));
    }
}

std::vector<int> FilterPickItems(const TPickItems& items, const QString& searchText) {
    const QString filter = searchText.trimmed().toLower();
    std::vector<int> rows;
    // Matches the label or the category, ignoring case, but not the hint. Blank text keeps all
    // items, and the indexes refer to the unfiltered list.
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
        if (filter.isEmpty() || items[i].label.toLower().contains(filter) ||
            items[i].category.toLower().contains(filter))
            rows.push_back(i);
    return rows;
}

QString PickCountText(int rows, int total, const QString& searchText) {
    return searchText.trimmed().isEmpty() ? QString("%1 to choose from").arg(rows)
                                          : QString("%1 of %2").arg(rows).arg(total);
}
}  // namespace SceneDialogHelpers
