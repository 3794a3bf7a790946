// A failed Play build's error mapped back to the room's code, as a table;
// only the room's own generated file is mapped into its code.
#include "scenes/buildstep/uScenePlayError.h"

#include "SceneTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScenePlay, ErrorMappingTable) {
    QTemporaryDir dir;
    const QString generated = dir.filePath("Code/Level.gen.kvo");
    // Line 3 is the creation code's second line; line 8 the third line of
    // door's object code.
    WriteTextFile(generated, "// Level\r\nfunc Level_Load(room)\r\n"
                             "    // --- Room creation code (from the scene editor) ---\r\n"
                             "    print(1)\r\n    print(2)\r\nend\r\n"
                             "func Level_doorCode(spr, room, props)\r\n    a = 1\r\n    b = 2\r\n    c(\r\nend\r\n");
    TSceneDocument doc;
    doc.layers.clear();
    doc.creationCode = "print(1)\r\nprint(2)";
    auto door = std::make_unique<TSceneElement>();
    // The id is what the mapper returns for an error in this object's code.
    door->id = 4;
    door->name = "door";
    door->code = "a = 1\r\nb = 2\r\nc(";
    doc.AddLayer("Things", lkEntities)->elements.push_back(std::move(door));

    const QString go = "  (Double click to go there.)";
    const QString generatedHint = "  (Generated code: the Output window has the whole compiler output.)";
    // Element is 0 for the creation code and -1 for an error outside the room's code. An empty
    // file name stands for the generated file, capitals do not matter, and a file named inside the
    // message wins over the one passed in. A file of the same name in another folder is not the
    // room's.
    struct Row {
        QString file;
        int line;
        QString message;
        QString text;
        std::int32_t element;
        int inner;
    } rows[] = {
        {generated, 10, "Expected expression", "Play did not compile. Code of \"door\", line 3: Expected expression" + go, 4, 3},
        {"", 5, " boom ", "Play did not compile. Creation code, line 2: boom" + go, 0, 2},
        {"level.gen.kvo", 5, "x", "Play did not compile. Creation code, line 2: x" + go, 0, 2},
        {"/p/Code/main.kvo", 7, "Unknown name", "Play did not compile. main.kvo, line 7: Unknown name" + generatedHint, -1, 0},
        {dir.filePath("Other/Level.gen.kvo"), 5, "x", "Play did not compile. Level.gen.kvo, line 5: x" + generatedHint, -1, 0},
        {"", 0, "the resources (images, sprites, maps) could not be built",
         "Play did not compile: the resources (images, sprites, maps) could not be built." + generatedHint, -1, 0},
        {"", 5, "In file Code\\PlayHarness.gen.kvo, Bad token",
         "Play did not compile. PlayHarness.gen.kvo, line 5: Bad token" + generatedHint, -1, 0},
        {"/x/y.kvo", 5, "In file Level.gen.kvo, Bad", "Play did not compile. Creation code, line 2: Bad" + go, 0, 2},
        {"", 1, "   ", "Play did not compile. line 1: the compiler gave no message" + generatedHint, -1, 0},
        {"", 99, "x", "Play did not compile. line 99: x" + generatedHint, -1, 0},
    };
    for (const Row& row : rows) {
        QString place;
        const TScenePlayError e = uScenePlayError::MapPlayError(doc, generated, row.file, row.line, row.message, &place);
        EXPECT_EQ(e.Text.toStdString(), row.text.toStdString()) << row.file.toStdString() << ":" << row.line;
        EXPECT_EQ(e.Element, row.element) << row.text.toStdString();
        EXPECT_EQ(e.Line, row.inner) << row.text.toStdString();
    }
    // Without the generated file nothing maps into the room.
    EXPECT_EQ(uScenePlayError::MapPlayError(doc, dir.filePath("none.gen.kvo"), "", 5, "x").Element, -1);
}
