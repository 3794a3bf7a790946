// Object code: the code typed on objects in the scene editor, one function
// per distinct code, which the loader calls for each object carrying it.
#include "scenes/uSceneRoomGen.h"

namespace uSceneCodeGen {

// Gives the form in which codes are compared and written. A null element or blank code gives an
// empty text, which the callers read as no code.
QString ElementCodeText(const TSceneElement* e) {
    if (!e || SceneTrim(e->code).isEmpty()) return {};
    return NormalizeCode(QString(e->code).remove(QChar(0)));
}

// Codes and CodeNames run side by side. If Door and Lamp carry the same code, there is one entry
// in Codes and its name text is "Door, Lamp".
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

// The order of collection fixes each code's number, so this has to run before ObjectCodeIndex and
// EmitObjectCode. Hidden objects and decor layers are passed over. A template counts only when it
// is a sprite whose resource path is known.
void CollectObjectCode(TRoomGenContext& g) {
    const TSceneDocument& s = *g.Scene;
    for (const auto& l : s.layers)
        if (l->kind == lkEntities && !l->isDecor)
            for (const auto& e : l->elements)
                if (e->visible && (e->kind == ekSprite || e->kind == ekImage)) AddObjectCode(g, *e, e->DisplayName());
    for (const auto& p : s.prefabs)
        if (p->element && p->element->kind == ekSprite && !ResourcePath(p->element->resourceNodeID, QString()).isEmpty())
            AddObjectCode(g, *p->element, "template \"" + p->prefabName + "\"");
}

// Gives -1 when the object has no code, and also when its code was not collected.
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
        // The number k is the place in Codes, the same number ObjectCodeIndex gives, so calls and
        // functions match only while the list stays unchanged between them.
        g.AddLine("func " + g.Room + "Code" + QString::number(k) + "(spr, room, props)");
        // The normalised text ends every line with a line break.
        QStringList lines = SplitCodeLines(g.Codes[k]);
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        // Empty lines get no indent, so the output has no lines of blanks alone.
        for (const QString& line : lines) g.AddLine(line.isEmpty() ? QString() : "    " + line);
        g.Lines << "end" << "";
    }
}

}  // namespace uSceneCodeGen
