// Arbitrary bytes through the scene build's readers of the project's own
// text: as a code file to the import, word and member scans and to the
// names a room asks for next; as a driver file to its version line. None
// may crash or hang.
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/buildstep/uSceneGamepadDriver.h"
#include "scenes/buildstep/uScenePlay.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QStringList texts{text}, lower{text.toLower()};
    using namespace uSceneCodeGen;
    ImportsFileName(text, "Level_1.gen.kvo");
    ImportsFileName(text, text.left(12));
    TextsImportFile(lower, "Scene.gen.kvo");
    TextsMentionWord(texts, "SceneLoad");
    TextsMentionMember(texts, "hitsGrid");
    TextsMentionMember(texts, text.left(4));
    IsDataMode(texts, lower);
    QStringList next;
    CollectNextSceneNames(text, next);

    static QTemporaryDir dir;
    const QString driver = dir.filePath("DRV_SEESAW_GAMEPAD.kvo");
    QFile file(driver);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        DriverFileVersion(driver);
    }
    return 0;
}
