// kivo-scenerender: the picture of one room, as the Scene Editor paints it.
//   kivo-scenerender FILE.scn SCALE OUT.png [MAXSIDE]
// Without a project pictures are missing and drawn as the editor draws
// unreadable ones. Prints "rendered W x H at scale S" (the scale used after
// fitting MAXSIDE). Exit status 2 for a usage error or a file that does not
// load, 1 when the picture cannot be written. Runs with QT_QPA_PLATFORM=offscreen.
#include "SceneToolProject.h"

#include "scenes/editor/uSceneAssets.h"
#include "scenes/editor/uScenePaint.h"
#include "shell/IdeServices.h"

#include <QFileInfo>
#include <QGuiApplication>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || args.size() > 5) {
        ToolPrint(stderr, "usage: kivo-scenerender FILE.scn SCALE OUT.png [MAXSIDE]");
        return 2;
    }
    bool ok = false;
    const double scale = args[2].toDouble(&ok);
    int maxSide = 8192;
    bool sideOk = true;
    if (args.size() == 5) maxSide = args[4].toInt(&sideOk);
    if (!ok || !sideOk) {
        ToolPrint(stderr, "error: SCALE and MAXSIDE are numbers");
        return 2;
    }
    if (!QFileInfo(args[1]).isFile()) {
        ToolPrint(stderr, "error: there is no file " + args[1]);
        return 2;
    }
    TSceneDocument room;
    try {
        room.LoadFromFile(args[1]);
    } catch (const EIdeError& e) {
        ToolPrint(stderr, "error: " + e.Message);
        return 2;
    }
    TSceneAssets assets;
    double used = 0;
    const QImage image = uScenePaint::RenderRoom(room, &assets, scale, &used, maxSide);
    if (image.isNull() || !image.save(args[3], "PNG")) {
        ToolPrint(stderr, "error: could not write " + args[3]);
        return 1;
    }
    ToolPrint(stdout, QString("rendered %1 x %2 at scale %3").arg(image.width()).arg(image.height()).arg(used));
    return 0;
}
