// Arbitrary bytes as a scene and the tile map its layers name, encoded as a
// room of the rooms table: no crash, and a record the writer accepts walks
// to its end with every length agreeing with what follows.
#include "../ide/scenes/RoomsTableReader.h"
#include "scenes/uSceneCodeGenData.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace {
TProjectManager* manager;
TProjectNode* tilemap;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

TProjectNode* node(std::int32_t id, TProjectNodeType kind, const QString& folder, const QString& name) {
    auto n = std::make_unique<TProjectNode>();
    n->SetNodeType(kind);
    n->ID = id;
    n->Name = n->FileName = name;
    n->FilePathRelative = folder + "\\" + name;
    n->FullPath = manager->ProjectFolder + "/" + folder + "/" + name;
    TProjectNode* raw = n.get();
    manager->FindFolderByName(folder)->AddChild(std::move(n));
    manager->RegisterNode(raw);
    return raw;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static QTemporaryDir userFolder, projectFolder;
    setenv("XDG_DATA_HOME", userFolder.path().toUtf8().constData(), 1);
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    manager = new TProjectManager;
    ProjectManager = manager;
    manager->ProjectFolder = projectFolder.path();
    manager->EnsureRequiredFolders();
    writeFile(projectFolder.filePath("Images/set.png"), "x");
    writeFile(projectFolder.filePath("Sprites/a.spr"), "{}");
    // The seeds name these as nodes 9001 (tileset and image), 9002 and 9003.
    node(9001, pntImage, "Images", "set.png");
    node(9002, pntSprite, "Sprites", "a.spr");
    tilemap = node(9003, pntTilemap, "Maps", "a.map");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf('\0');
    writeFile(tilemap->FullPath, cut < 0 ? QByteArray() : bytes.mid(cut + 1));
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
