// Times the resource build of a made-up project: 50 images of 256 x 256 with
// a unified palette, 20 sprites of 16 frames (half trimmed) and 5 tile maps of
// 128 x 128 (tiles and cells). Median of several rounds, whole build and each step.
#include "shell/uProjectManager.h"
#include "assets/uResourceBuilder.h"

#include "../stopwatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <vector>

namespace {
constexpr int kRounds = 5;

// The job reports success itself. A failure ends the whole program with code 1, so a broken build
// never yields a figure. Nanoseconds become milliseconds: 2,500,000 gives 2.5.
double timed(const std::function<bool()>& job) {
    QElapsedTimer clock;
    clock.start();
    if (!job()) {
        std::fprintf(stderr, "resource_bench: a step failed\n");
        std::exit(1);
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Missing parent folders are made first, because QFile does not create them. A failed open or a
// short write ends the program. The file is closed on return, so its bytes can be read straight
// afterwards.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::exit(1);
}

// Smooth colour with noise: thousands of colours an image, as painted art has.
QImage picture(int seed) {
    // A fixed seed repeats the same noise on each run, which keeps the runs comparable.
    QRandomGenerator random{quint32(seed)};
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y) {
        // ARGB32 stores 32 bits a pixel, the size of a QRgb, so a scan line can be written as an
        // array of them. Another format would break this cast.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 256; ++x) {
            const int n = int(random.bounded(24));
            // The mask wraps each sum into 0 to 255: x 250, seed 1 and n 10 make 267, stored as
            // 11. The seed shifts red and blue, so the pictures differ from each other.
            row[x] = qRgb((x + seed * 7 + n) & 255, (y + n) & 255, ((x + y) / 2 + seed * 13) & 255);
        }
    }
    return image;
}

// Each file is written before its node is added. The Images, Sprites and Maps folders must already
// be in the project, since the nodes found by name are used at once.
void makeProject(TProjectManager& m, const QString& folder) {
    using Json = nlohmann::ordered_json;
    for (int i = 0; i < 50; ++i) {
        const QString p = folder + QString("/Images/img%1.png").arg(i);
        picture(i).save(p, "PNG");
        TProjectNode* n = m.AddImageFile(p, m.FindFolderByName("Images")->ID);
        n->PaletteOption = 3;
        n->SaveToData = true;
    }
    // The sheet holds 8 by 2 cells of 32 pixels, one for each of the 16 frames below. The coloured
    // bar in a cell covers columns 5 to 27, with opaque black around it.
    QImage sheet(256, 64, QImage::Format_ARGB32);
    sheet.fill(0xFF000000);
    for (int y = 8; y < 56; ++y)
        for (int x = 0; x < 256; ++x)
            if ((x % 32) > 4 && (x % 32) < 28) sheet.setPixel(x, y, qRgb(x, y * 4, 90));
    const QString sheetPath = folder + "/Images/sheet.png";
    sheet.save(sheetPath, "PNG");
    TProjectNode* sheetNode = m.AddImageFile(sheetPath, m.FindFolderByName("Images")->ID);
    sheetNode->PaletteOption = 1;
    sheetNode->SaveToData = false;
    // Sprites come after the sheet because their JSON stores its node ID. Even numbers are
    // trimmed, which makes ten of the twenty.
    for (int s = 0; s < 20; ++s) {
        Json doc = {{"imageNodeID", sheetNode->ID}, {"animation", {{"trim", s % 2 == 0}, {"fps", 12}}}, {"regions", Json::array()}};
        // Frames run left to right, then down: frame 10 is at x 64, y 32.
        for (int f = 0; f < 16; ++f)
            doc["regions"].push_back({{"x", (f % 8) * 32}, {"y", (f / 8) * 32}, {"width", 32}, {"height", 32}});
        const QString p = folder + QString("/Sprites/spr%1.spr").arg(s);
        writeFile(p, QByteArray::fromStdString(doc.dump()));
        m.AddSpriteFile(p, m.FindFolderByName("Sprites")->ID);
    }
    for (int t = 0; t < 5; ++t) {
        Json doc = {{"mapWidth", 128}, {"mapHeight", 128}, {"mode", "tiles_collision"}, {"tiles", Json::array()},
                    {"collision", Json::array()}};
        for (int c = 0; c < 128 * 128; ++c) {
            // Tile numbers stay within 0 to 199. Steps of 7 visit all 200 before repeating, and t
            // shifts the pattern so that the five maps differ: cell 30 of map 1 is 211 % 200 = 11.
            doc["tiles"].push_back((c * 7 + t) % 200);
            doc["collision"].push_back(c % 3 == 0 ? 1 : 0);
        }
        const QString p = folder + QString("/Maps/map%1.map").arg(t);
        writeFile(p, QByteArray::fromStdString(doc.dump()));
        m.AddTilemapFile(p, m.FindFolderByName("Maps")->ID);
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // --keep DIR builds the project in DIR (an empty folder), left for a look.
    QTemporaryDir temporary;
    QString folder = temporary.path();
    const QStringList args = app.arguments();
    // Three arguments are the program name, the switch and DIR. With anything else the temporary
    // folder stays in use, and it is deleted at the end.
    if (args.size() == 3 && args[1] == "--keep") folder = QDir(args[2]).absolutePath();
    if (!QDir().mkpath(folder)) return 1;
    TProjectManager manager;
    // The builder below is handed no project, so the global is pointed at this one before any work
    // starts. ClearProject comes ahead of the folder and name so that these stand.
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = folder;
    manager.ProjectName = "Bench";
    manager.EnsureRequiredFolders();
    makeProject(manager, folder);
    // The report goes nowhere: the figures are the output.
    uOutputWin::SetLogSink([](const QString&, TColor) {});

    std::vector<double> whole, images, sprites, tilemaps;
    for (int round = 0; round < kRounds; ++round) {
        TResourceBuilder builder;
        whole.push_back(timed([&] { return builder.Build(); }));
        // The steps are timed on a builder that has already done a full Build. They are separate
        // runs and not slices of the first figure, so the three need not add up to the total.
        images.push_back(timed([&] { return builder.ExportImagesStep(); }));
        sprites.push_back(timed([&] { return builder.BuildSpritesStep(); }));
        tilemaps.push_back(timed([&] { return builder.BuildTilemapsStep(); }));
    }
    std::printf("resource_build.total %.1f ms\n", median(whole));
    std::printf("resource_build.images %.1f ms\n", median(images));
    std::printf("resource_build.sprites %.1f ms\n", median(sprites));
    std::printf("resource_build.tilemaps %.1f ms\n", median(tilemaps));
    return 0;
}
