// Any bytes as a scene file, then its room file with and without a
// names-in-use list: the generator always returns, and what it writes parses
// in the compiler's front end without an error.
#include "ASTNode.h"
#include "Diagnostics.h"
#include "Parser.h"
#include "scenes/codegen/uSceneRoomGen.h"
#include "shell/IdeServices.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {
void parses(const QString& text) {
    nextNodeId = 0;
    {
        Parser parser;
        parser.init("room.gen.kvo");
        Own<ASTProgram> program = parser.parseProgram(text.toStdString());
        if (!errorList.empty()) {
            std::fprintf(stderr, "%s\n%s\n", errorReportText().c_str(), text.toUtf8().constData());
            __builtin_trap();
        }
    }
    errorList.clear();
    warningList.clear();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TSceneDocument doc;
    try {
        const TSceneJson root = uSceneTypes::ParseJSON(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        if (!root.is_object()) return 0;
        doc.ReadJSON(root);
    } catch (const EIdeError&) {
        return 0;
    }
    // The user's own code is theirs to get right.
    doc.creationCode.clear();
    for (const auto& l : doc.layers)
        for (const auto& e : l->elements) e->code.clear();
    for (const auto& p : doc.prefabs)
        if (p->element) p->element->code.clear();
    parses(uSceneCodeGen::RoomSourceText(doc));
    const QStringList names{doc.name.toUpper() + "_WORLD_W", "Scene"};
    parses(uSceneCodeGen::RoomSourceText(doc, &names));
    return 0;
}
