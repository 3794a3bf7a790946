// Every document of Meadow opens in its editor's document class without a
// message and saves back byte for byte.
#include "ExampleSupport.h"

#include "assets/uImageEditorFiles.h"
#include "assets/uSpriteDoc.h"
#include "assets/uTileMapDoc.h"
#include "music/TrackerSheet.h"
#include "scenes/model/uSceneTypes.h"

namespace {

class MeadowDocuments : public ProjectFixture {
protected:
    // Copies land in one flat folder under the file's own name. Files of the same name would share
    // a copy, which works because each is compared before the next is saved.
    QString saved(const QString& name) const { return out.filePath(name); }
    QTemporaryDir out;
};

}  // namespace

TEST_F(MeadowDocuments, OpenInTheirEditorsAndSaveBackUnchanged) {
    // Collects the kinds that were compared, so that the check at the end fails if the folder is
    // empty or a kind is missing.
    QStringList seen;
    for (const QString& file : ProjectDocuments(kExampleFolder)) {
        SCOPED_TRACE(file.toStdString());
        const QString path = kExampleFolder + "/" + file, copy = saved(QFileInfo(file).fileName());
        const QString kind = QFileInfo(file).suffix();
        QString error;
        if (kind == "bmp") {
            const QImage picture = uImageEditorFiles::DecodeFile(path, error);
            ASSERT_FALSE(picture.isNull()) << error.toStdString();
            uImageEditorFiles::WritePicture(picture, copy);
        } else if (kind == "spr") {
            TSpriteDoc sprite;
            ASSERT_TRUE(sprite.LoadFromFile(path, error)) << error.toStdString();
            ASSERT_TRUE(sprite.SaveToFile(copy, error)) << error.toStdString();
        } else if (kind == "map") {
            TTileMapDoc map;
            bool read = false;
            // A true result alone is not enough: read must have been set as well.
            ASSERT_TRUE(map.LoadMapFile(path, read, error) && read) << error.toStdString();
            map.SaveMapFile(copy);
        } else if (kind == "kms") {
            TTrackerSheet song;
            ASSERT_TRUE(song.LoadTrackerText(FileBytes(path), error)) << error.toStdString();
            // Closed at the end of this branch, which puts the bytes on disk before the comparison
            // below reads them.
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(song.TrackerToJson());
        } else if (kind == "scn") {
            TSceneDocument scene;
            scene.LoadFromFile(path);
            scene.SaveToFile(copy);
        } else if (file == "Scenes/Game.json") {
            // Matched by its whole path: another json file would go to the last branch and not be
            // compared.
            TSceneGame game;
            game.LoadFromFile(path);
            game.SaveToFile(copy);
        } else {
            continue;  // code, the project file and the README are text the code editor keeps as it is
        }
        seen << kind;
        // Compared as a plain bool, so that a mismatch doesn't print two whole files, some of them
        // binary.
        EXPECT_TRUE(FileBytes(copy) == FileBytes(path)) << "saved differently";
    }
    EXPECT_EQ(messages, QStringList());
    seen.removeDuplicates();
    seen.sort();
    EXPECT_EQ(seen, (QStringList{"bmp", "json", "kms", "map", "scn", "spr"}));
}
