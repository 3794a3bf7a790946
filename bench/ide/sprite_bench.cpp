// The sprite editor on large inputs it makes itself: a repaint of the sheet
// view over a 4096 x 4096 sheet, opening a tab of 1024 frames, both Cut All
// modes on 4096 sprites, a save of 1000 regions and the actors step over 200
// labelled sprites with nothing changed. Median of several rounds each.
#include "scenes/codegen/uSceneModelProvider.h"
#include "assets/uActors.h"
#include "assets/uSheetCutter.h"
#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteDoc.h"
#include "assets/widgets/ImageGridComponent.h"
#include "assets/widgets/uSpriteEditor.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
// The stages run in order inside one temporary project that the global ProjectManager points to.
// The sheet, its image node and the sprite files made on the way are shared by later stages, so
// moving a stage changes what it measures. Set-up stays outside the timed lambdas, and a result
// that does not fit ends the process through fail.
constexpr int kRounds = 5;

// 4096 sprites of 48 x 48 on a magenta 4096 x 4096 sheet, one in each 64 x 64 cell.
QImage spriteSheet() {
    QImage sheet(4096, 4096, QImage::Format_ARGB32);
    sheet.fill(0xFFFF00FF);
    QPainter p(&sheet);
    // Each square leaves 8 pixels free on every side of its cell, so neighbours are 16 magenta
    // pixels apart and can be told apart by an automatic cut.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) p.fillRect(x * 64 + 8, y * 64 + 8, 48, 48, QColor(x * 4, y * 4, 128));
    return sheet;
}

void report(const char* name, std::vector<double> runs) { std::printf("%s %.3f ms\n", name, median(std::move(runs))); }

// Leaves the process with status 1 from wherever it is called, even inside a timed lambda, so
// callers need no error path.
void fail(const char* what) {
    std::fprintf(stderr, "sprite_bench: %s\n", what);
    std::exit(1);
}
}  // namespace

int main(int argc, char** argv) {
    // Has to come before QApplication, which picks its platform plugin when constructed; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) fail("no temporary folder");
    uOutputWin::SetLogSink([](const QString&, TColor) {});
    InstallSceneModelProvider();
    TProjectManager manager;
    // The global only borrows this local object, and is cleared at the end of main before the
    // object is destroyed.
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = folder.path();
    manager.ProjectName = "Bench";
    // Needs ProjectFolder set. The sheet is saved under Images right after, and the folder nodes
    // looked up below are dereferenced without a check.
    manager.EnsureRequiredFolders();
    const QImage sheet = spriteSheet();
    if (!sheet.save(folder.path() + "/Images/sheet.bmp")) fail("could not write the sheet");
    TProjectNode* image = manager.AddImageFile(folder.path() + "/Images/sheet.bmp", manager.FindFolderByName("Images")->ID);

    {
        TImageGrid view;
        view.Cutter.SetSheet(sheet);
        view.ZoomFactor = 4;
        view.ApplyZoom();
        // As large as the region rendered below, so the painted part fills it exactly.
        QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
        std::vector<double> runs;
        for (int i = 0; i < kRounds; ++i) {
            runs.push_back(timed_ms([&] {
                // The viewport over the middle of the zoomed sheet.
                view.render(&target, QPoint(), QRegion(6000, 6000, 1600, 1000));
            }));
        }
        report("sprite.repaint_4096", runs);
    }

    {
        TSheetCutter cutter;
        cutter.SetSheet(sheet);
        std::vector<double> autoRuns, gridRuns;
        for (int i = 0; i < kRounds; ++i) {
            // One cutter serves both modes, so the mode is set again in every round, outside the
            // timing.
            cutter.EditMode = emAuto;
            autoRuns.push_back(timed_ms([&] {
                // 64 x 64 cells with one square each make 4096; another count means the time is
                // for different work.
                if (cutter.CutAll().size() != 4096) fail("automatic cut missed sprites");
            }));
            cutter.EditMode = emGrid;
            gridRuns.push_back(timed_ms([&] {
                if (cutter.CutAll().empty()) fail("grid cut found nothing");
            }));
        }
        report("sprite.cut_auto_4096", autoRuns);
        report("sprite.cut_grid_4096", gridRuns);
    }

    // Sprites: one of 1024 frames on the big sheet, 50 (then 200) labelled ones.
    TSpriteDoc big;
    big.State.ImageNodeID = image->ID;
    big.State.ImageRelativePath = "Images\\sheet.bmp";
    // 64 regions to a row give 16 rows: i = 1023 lands at x = 4032, y = 960.
    for (int i = 0; i < 1024; ++i) big.AddRegion((i % 64) * 64, (i / 64) * 64, 64, 64);
    QString error;
    if (!big.SaveToFile(folder.path() + "/Sprites/big.spr", error)) fail("could not write the sprite");
    TProjectNode* bigNode = manager.AddSpriteFile(folder.path() + "/Sprites/big.spr", manager.FindFolderByName("Sprites")->ID);
    // Takes the half-open range from..to, so calls with 0, 50 and 50, 200 never write the same
    // file twice.
    auto addLabelled = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            TSpriteDoc doc;
            // Four sprites in a row share an actor, so 200 sprites name 50 actors. Actor12 gets
            // s48 and s49 from the first call, s50 and s51 from the second.
            doc.State.Actor = QString("Actor%1").arg(i / 4);
            doc.AddRegion(0, 0, 16, 16);
            const QString path = folder.path() + QString("/Sprites/s%1.spr").arg(i);
            if (!doc.SaveToFile(path, error)) fail("could not write a sprite");
            manager.AddSpriteFile(path, manager.FindFolderByName("Sprites")->ID);
        }
    };
    addLabelled(0, 50);

    {
        std::vector<double> runs;
        for (int i = 0; i < kRounds; ++i) {
            // A new window each round, so that OpenSprite never meets a tab opened by an earlier
            // round.
            TFormSpriteEditor window;
            window.resize(1600, 1000);
            runs.push_back(timed_ms([&] { window.OpenSprite(bigNode); }));
            if (window.GetCurrentTabData()->Frames.size() != 1024) fail("the tab did not cut its frames");
        }
        report("sprite.open_4096", runs);
    }

    {
        TFormSpriteEditor window;
        window.OpenSprite(bigNode);
        TSpriteEditorTabData* tab = window.GetCurrentTabData();
        // Swaps the 1024 regions for 1000 in the open document; they overlap, each one pixel right
        // of the last.
        tab->Doc.ClearRegions();
        for (int i = 0; i < 1000; ++i) tab->Doc.AddRegion(i % 4000, 0, 16, 16);
        std::vector<double> runs;
        for (int i = 0; i < kRounds; ++i) {
            tab->Doc.State.Fps = i;  // a change each round, so that the file is written
            tab->Doc.Modified = true;
            runs.push_back(timed_ms([&] {
                if (!window.SaveCurrentTab()) fail("the save failed");
            }));
        }
        report("sprite.save_1000", runs);
    }

    addLabelled(50, 200);
    // An untimed run after the last sprites are added, so that the timed ones find nothing
    // changed.
    uActors::GenerateActors(false);
    {
        std::vector<double> runs;
        for (int i = 0; i < kRounds; ++i) runs.push_back(timed_ms([] { uActors::GenerateActors(false); }));
        report("sprite.actors_200", runs);
    }
    ProjectManager = nullptr;
    return 0;
}
