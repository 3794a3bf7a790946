/*
 * Turns the validator's output into the list the editor shows, then derives the button and the
 * repair from it. BuildProblems fills the list first; Signature, ButtonCaption, ButtonColours and
 * MissingControls only read it. The names from MissingControls are what AddMissingControls takes
 * to change the game.
 */
#include "scenes/editor/uSceneProblems.h"

#include <algorithm>

namespace uSceneProblems {

void BuildProblems(TSceneDocument& document, const QStringList* otherRooms, const TScenePlayError& playError,
                   const TSceneMapSize& mapSize, TSceneProblems& problems) {
    // The validator has to run first: the play error is then put in front of its results and the
    // map warnings go behind them.
    uSceneCheck::ValidateScene(&document, otherRooms, &problems);
    if (!playError.Text.isEmpty()) {
        auto p = std::make_unique<TSceneProblem>();
        p->Kind = splError;
        p->Where = 5;
        p->Text = playError.Text;
        p->ElementId = playError.Element;
        p->Line = playError.Line;
        problems.insert(problems.begin(), std::move(p));
    }
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
        const TSceneLayer& l = *document.layers[i];
        std::int32_t w = 0, h = 0;
        // The order of the tests matters: mapSize may be an empty function, which throws when
        // called, and w and h count only after it returned true. A map that cannot be read gives
        // no warning.
        if (l.kind != lkTiles || !l.isSceneMap || l.tilemapNodeID < 0 || !mapSize || !mapSize(l.tilemapNodeID, w, h))
            continue;
        // A map exactly as large as the room passes. In a 640 x 480 room a 640 x 512 map is
        // reported, because 512 > 480.
        if (w <= document.worldWidth && h <= document.worldHeight) continue;
        auto p = std::make_unique<TSceneProblem>();
        p->Kind = splWarning;
        p->Where = 1;
        p->LayerIndex = static_cast<std::int32_t>(i);
        // One arg call with all the strings fills the places in a single pass, so a layer name
        // that itself contains "%2" stays as it is.
        p->Text = QString("Layer %1: its map is %2 x %3 px and the room %4 x %5, so part of the map is outside the "
                          "room (Room > Size).")
                      .arg(l.name, QString::number(w), QString::number(h), QString::number(document.worldWidth),
                           QString::number(document.worldHeight));
        problems.push_back(std::move(p));
    }
}

QString Signature(const TSceneDocument* document, const TSceneProblems& problems) {
    if (!document) return "-";
    QString s = document->name + "\n";
    // Only kind and text enter, so problems that differ just in element, layer or line give the
    // same signature.
    for (const auto& p : problems) s += QString::number(p->Kind) + p->Text + "\n";
    return s;
}

namespace {
void count(const TSceneProblems& problems, int& errors, int& warnings) {
    errors = warnings = 0;
    // Any kind other than splError counts as a warning.
    for (const auto& p : problems) ++(p->Kind == splError ? errors : warnings);
}
}  // namespace

QString ButtonCaption(const TSceneDocument* document, const TSceneProblems& problems) {
    if (!document) return {};
    int errors = 0, warnings = 0;
    count(problems, errors, warnings);
    if (errors == 0 && warnings == 0) return "No problems";
    if (errors == 0) return QString("%1 warning(s)").arg(warnings);
    if (warnings == 0) return QString("%1 error(s)").arg(errors);
    return QString("%1 error(s), %2 warning(s)").arg(errors).arg(warnings);
}

void ButtonColours(const TSceneProblems& problems, std::int32_t& background, std::int32_t& text) {
    int errors = 0, warnings = 0;
    count(problems, errors, warnings);
    if (errors > 0) {
        background = 0x4E54B4;
        text = 0xFFFFFF;
        return;
    }
    background = 0x221C1A;
    text = warnings > 0 ? 0x3C8AC9 : 0xAEA09A;
}

QStringList MissingControls(const TSceneProblems& problems, const TSceneGame& game) {
    QStringList names;
    for (const auto& p : problems) {
        if (p->FixControl.isEmpty() || game.FindControl(p->FixControl)) continue;
        // The scan ignores case, so of "Jump" and "JUMP" only the spelling met first is kept.
        if (std::none_of(names.begin(), names.end(), [&](const QString& n) { return SceneSameText(n, p->FixControl); }))
            names << p->FixControl;
    }
    return names;
}

QString AddMissingControls(TSceneGame& game, const QStringList& names) {
    if (names.isEmpty()) return {};
    TSceneControls defaults;
    uSceneTypes::SetDefaultControls(defaults);
    QStringList shown;
    bool full = false;
    for (const QString& name : names) {
        // SPACE stays unless a default control has this name, ignoring case.
        QString key = "SPACE";
        for (const auto& d : defaults)
            if (SceneSameText(d->name, name)) key = d->key;
        if (!full && !game.AddControl(name, key)) full = true;
        // The names are joined with commas, so one that holds a comma, space or quote is quoted to
        // read as one item.
        const bool quote = name.contains(' ') || name.contains(',') || name.contains('"');
        shown << (quote ? "\"" + name + "\"" : name);
    }
    return "Added to Game > Controls: " + shown.join(", ") + ".";
}

}  // namespace uSceneProblems
