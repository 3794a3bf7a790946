// Object code (the code typed on objects in the scene editor, one function
// per distinct code, called for each object carrying it) and <Room>Spawn,
// which builds a copy of a template.
#include "scenes/codegen/uSceneRoomGen.h"

#include <cmath>

namespace uSceneCodeGen {

// Produces the exact text by which objects are told to share code. AddObjectCode stores this form
// and ObjectCodeIndex searches for it, so both must keep going through here or lookups would miss.
// A null element, or code that trims to nothing, gives an empty string, which callers read as "no
// code".
QString ElementCodeText(const TSceneElement* e) {
    if (!e || SceneTrim(e->code).isEmpty()) return {};
    return NormalizeCode(QString(e->code).remove(QChar(0)));
}

// Codes and CodeNames are parallel lists, and a text's index in Codes becomes the number in its
// function name. With objects A, B and C where A and C have equal code, Codes holds two texts,
// CodeNames holds "A, C" and "B", and the functions end in Code0 and Code1.
void AddObjectCode(TRoomGenContext& g, const TSceneElement& e, const QString& name) {
    const QString code = ElementCodeText(&e);
    if (code.isEmpty()) return;
    const int j = static_cast<int>(g.Codes.indexOf(code));
    if (j < 0) {
        g.Codes << code;
        g.CodeNames << name;
    } else {
        g.CodeNames[j] += ", " + name;
    }
}

// Must run before EmitObjectCode and before anything that asks ObjectCodeIndex, because an
// uncollected text has no number. New texts go at the end, so numbers already given do not shift.
void CollectObjectCode(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    for (const auto& l : s.layers)
        if (l->kind == lkEntities && !l->isDecor)
            for (const auto& e : l->elements)
                if (e->visible && (e->kind == ekSprite || e->kind == ekImage)) AddObjectCode(g, *e, e->DisplayName());
    // The same sprite and resource path condition is used by EmitTemplateSpawn. A template that
    // fails it returns nil there before reaching its code call, so collecting its code would only
    // produce a function with no caller.
    for (const auto& p : s.prefabs)
        if (p->element && p->element->kind == ekSprite && !ResourcePath(p->element->resourceNodeID, QString()).isEmpty())
            AddObjectCode(g, *p->element, "template \"" + p->prefabName + "\"");
}

// The result is -1 both for an object without code and for code that was not collected, so callers
// must test for k >= 0 before building a function name.
int ObjectCodeIndex(const TRoomGenContext& g, const TSceneElement& e) {
    const QString code = ElementCodeText(&e);
    return code.isEmpty() ? -1 : static_cast<int>(g.Codes.indexOf(code));
}

void EmitObjectCode(TRoomGenContext& g) {
    g.Lines << "// --- Object code -------------------------------------------------------------"
            << "// Written in the scene editor and copied as is. It runs once, when the"
            << "// object is created, and in every copy of a template: spr is its sprite,"
            << "// room is the room it lives in and props its PROPERTIES (nil if it has"
            << "// none). Objects with the same code share the function." << "";
    for (int k = 0; k < g.Codes.size(); ++k) {
        g.AddLine("// " + CommentText(g.CodeNames[k]));
        g.AddLine("func " + g.Room + "Code" + QString::number(k) + "(spr, room, props)");
        // The normalised text ends every line with a line break.
        QStringList lines = SplitCodeLines(g.Codes[k]);
        // The last line break leaves an empty piece after it. Without this removal each generated
        // function would have a stray blank line before its end.
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        // Blank lines inside the code are kept but not indented, so no trailing spaces are
        // written.
        for (const QString& line : lines) g.AddLine(line.isEmpty() ? QString() : "    " + line);
        g.Lines << "end" << "";
    }
}

}  // namespace uSceneCodeGen

namespace uSceneCodeGen {

// Writes one branch per template in a single if/elsif chain. The idx a script passes is the
// position in prefabs, so reordering templates changes what existing calls create. At least one
// template is needed, since the closing end belongs to the first branch's if.
void EmitTemplateSpawn(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    g.Lines << "// --- Templates ---------------------------------------------------------------"
            << "// Creates a copy of template idx at x, y. Returns the sprite, or nil." << "func " + g.Room + "Spawn(room, idx, x, y)"
            << "    var s = nil";
    for (size_t idx = 0; idx < s.prefabs.size(); ++idx) {
        const TScenePrefab& p = *s.prefabs[idx];
        g.AddLine(QString(idx == 0 ? "    if" : "    elsif") + " (idx == " + QString::number(idx) + ") then    // " + CommentText(p.prefabName));
        const TSceneElement* e = p.element.get();
        const QString path = e && e->kind == ekSprite ? ResourcePath(e->resourceNodeID, QString()) : QString();
        // The branch is still written for a template without a usable sprite, so the indexes of
        // the templates after it stay the same.
        if (path.isEmpty()) {
            g.Lines << "        // This template has no sprite: nothing to create." << "        return nil";
            continue;
        }
        const QString I = "        ";
        // The nil test comes before the first property is set. prevX and prevY start equal to x
        // and y, so the copy shows no jump from wherever SceneTemplate left it.
        g.Lines << I + "s = SceneTemplate(room, " + QuotedText(path) + ")" << I + "if (s == nil) then return nil end" << I + "s.x = x"
                << I + "s.y = y" << I + "s.prevX = x" << I + "s.prevY = y";
        if (e->flipX) g.AddLine(I + "s.flipX = true");
        if (e->flipY) g.AddLine(I + "s.flipY = true");
        // Angles within 1e-12 of zero, on either side, count as zero and write no line. From here
        // on, most properties are written only when they differ from the value tested, and
        // otherwise keep what SceneTemplate gave the sprite.
        if (std::fabs(e->angle) > 1e-12) g.AddLine(I + "s.angle = " + NumberText(e->angle));
        // A chosen frame also sets the frame rate to 0, so the sprite holds that frame. Frame 0
        // writes neither line and leaves the rate alone.
        if (e->frame > 0) g.Lines << I + "s.frameRate = 0" << I + "s.frame = " + QString::number(e->frame);
        g.AddLine(I + "s.bodyType = " + BodyTypeConst(e->bodyType));
        // Width and height are raised to at least 1, so a collider of 0 by -3 is written as 1 by
        // 1.
        if (e->useCollider)
            g.AddLine(I + QString("s.collider = [%1, %2, %3, %4]")
                              .arg(e->colliderX)
                              .arg(e->colliderY)
                              .arg(std::max(1, e->colliderW))
                              .arg(std::max(1, e->colliderH)));
        if (!e->rotates) g.AddLine(I + "s.rotates = false");
        if (e->EffectiveMass() != 1) g.AddLine(I + "s.mass = " + NumberText(e->EffectiveMass()));
        if (e->EffectiveFriction() != 0) g.AddLine(I + "s.friction = " + NumberText(e->EffectiveFriction()));
        if (e->EffectiveElasticity() != 0.5) g.AddLine(I + "s.elasticity = " + NumberText(e->EffectiveElasticity()));
        if (e->EffectiveGravityScale() != 1) g.AddLine(I + "s.gravityScale = " + NumberText(e->EffectiveGravityScale()));
        if (e->EffectiveDamping() != 0) g.AddLine(I + "s.damping = " + NumberText(e->EffectiveDamping()));
        if (e->EffectiveAngularDamping() != 0) g.AddLine(I + "s.angularDamping = " + NumberText(e->EffectiveAngularDamping()));
        if (e->EffectiveCategory() != 1) g.AddLine(I + "s.category = " + QString::number(e->EffectiveCategory()));
        if (e->EffectiveCollideWith() != 65535) g.AddLine(I + "s.collideWith = " + QString::number(e->EffectiveCollideWith()));
        if (e->IsBullet()) g.AddLine(I + "s.bullet = true");
        if (e->EffectiveVX() != 0) g.AddLine(I + "s.vx = " + NumberText(e->EffectiveVX()));
        if (e->EffectiveVY() != 0) g.AddLine(I + "s.vy = " + NumberText(e->EffectiveVY()));
        if (e->spin != 0) g.AddLine(I + "s.spin = " + NumberText(e->spin));
        if (e->EffectiveAngularVel() != 0) g.AddLine(I + "s.angularVel = " + NumberText(e->EffectiveAngularVel()));
        if (e->keepInRoom) g.AddLine(I + "SceneKeep(room, s)");
        // The sprite joins the room and the scene before its tag, components, code and state
        // machine are handled, so each of those works on an object that is already in place.
        g.Lines << I + "room.sprites.append(s)" << I + "room.scene.addSprite(s)";
        if (!SceneTrim(e->tag).isEmpty()) g.AddLine(I + "SceneTag(room, s, " + QuotedText(SceneTrim(e->tag)) + ")");
        QStringList components;
        EmitComponents(g, components, *e, "s", true, I);
        g.Lines << components;
        // Object code is called after the properties, tag and components are set, so it can read
        // them and has the last word over them.
        const int k = ObjectCodeIndex(g, *e);
        if (k >= 0) g.AddLine(I + g.Room + "Code" + QString::number(k) + "(s, room, " + PropsLiteral(e->props) + ")");
        const int m = MachineIndex(g, *e);
        // The machine is stored in its room list before state 0 is entered, and entering comes
        // last of all, after the object's own code.
        if (m >= 0)
            g.Lines << I + "var m = " + g.Room + "Fsm" + QString::number(m) + "(s)" << I + "room.fsm" + QString::number(m) + ".append(m)"
                    << I + g.Room + "Fsm" + QString::number(m) + "_Enter(m, room, 0)";
    }
    // An idx that matches no branch falls through to here with s still nil, so the caller gets
    // nil.
    g.Lines << "    end" << "    return s" << "end" << "";
}

}  // namespace uSceneCodeGen
