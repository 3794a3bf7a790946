// Arbitrary bytes as a scene and the tile map its layers name, encoded as a
// room of the rooms table: no crash, and a record the writer accepts walks
// to its end with every length agreeing with what follows.
#include "../ide/scenes/RoomsTableReader.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeGenData.h"
#include "FuzzProject.h"

#include <QDir>
#include <QFile>
#include <cstdint>

namespace {
using fuzz_project::AddNode;
using fuzz_project::WriteFile;
TProjectNode* tilemap;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const QDir projectFolder(fuzz_project::Open(argc, argv));
    WriteFile(projectFolder.filePath("Images/set.png"), "x");
    WriteFile(projectFolder.filePath("Sprites/a.spr"), "{}");
    // The seeds name these as nodes 9001 (tileset and image), 9002 and 9003.
    AddNode(9001, pntImage, "Images", "set.png");
    AddNode(9002, pntSprite, "Sprites", "a.spr");
    tilemap = AddNode(9003, pntTilemap, "Maps", "a.map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    WriteFile(tilemap->FullPath, cut < 0 ? QByteArray() : bytes.mid(cut + 1));
    TSceneDocument scene;
    try {
        scene.LoadFromText(QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut)));
    } catch (const EIdeError&) {
        return 0;
    }
    QStringList messages, keys;
    uSceneCodeGen::CollectDataFeatures(scene, keys);
    TSceneWorldWriter writer;
    writer.PutHead();
    const bool ok = uSceneCodeGen::WriteRoomRecord(writer, scene, messages, &keys, {"Sprites/a.spr"});
    const QByteArray file = writer.SaveTo(1, writer.Position());
    // The loader text of what the room needs is written for any keys.
    (void)uSceneCodeGen::DataLoaderPieces(keys, nullptr);
    if (ok && writer.FirstError().isEmpty()) {
        TTableReader reader{file};
        reader.Pos = 13;
        const QStringList lines = DecodeRoom(reader);
        for (const QString& line : lines)
            if (line.contains("!length")) std::abort();
        if (reader.Pos != reader.Value24(5)) std::abort();
    }
    return 0;
}
