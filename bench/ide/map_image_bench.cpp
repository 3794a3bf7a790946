// The tile-map and image editors on inputs made here: a repaint of a 256 x 256
// map with its grid and cell values in a 1600 x 1000 view, a bucket fill of an
// empty 256 x 256 map, opening such a map with both layers, a canvas repaint
// over 2048 x 2048 at zoom 8 with the pixel grid, a flood fill of a one-colour
// 4096 x 4096 picture, opening a 4096 x 4096 BMP until its first paint, and a
// 100-move pencil stroke on 2048 x 2048 with a repaint at every move. Median
// of several rounds, each as "NAME VALUE ms".
#include "assets/uBmpWriter.h"
#include "assets/uImageEditorFinalTools.h"
#include "assets/widgets/uImageEditorFinal.h"
#include "assets/widgets/uImageEditorFinalCanvas.h"
#include "assets/widgets/uTilemapEditor.h"
#include "shell/uProjectManager.h"

#include "../stopwatch.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace {
constexpr int kRounds = 7;
const QRect kView(0, 0, 1600, 1000);

void print(const char* name, double ms) {
    std::printf("%s %.3f ms\n", name, ms);
    std::fflush(stdout);
}

double medianOf(const std::function<void()>& job) {
    std::vector<double> v;
    for (int i = 0; i < kRounds; ++i) v.push_back(timed_ms(job));
    return median(v);
}

QImage tileset() {
    QImage img(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) img.setPixel(x, y, qRgb(x, y, (x * y) & 0xFF));
    return img;
}

// A 256 x 256 map of both layers over a 16 x 16 tileset.
void paintMap(TTileMapDoc& doc) {
    for (std::size_t i = 0; i < doc.tiles.size(); ++i) {
        doc.tiles[i] = std::uint16_t(i * 7 % 256);
        doc.cellValues[i] = std::uint8_t(i % 5 == 0 ? i % 4 : 0);
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir folder;
    TProjectManager manager;
    ProjectManager = &manager;
    manager.ClearProject();
    manager.ProjectFolder = folder.path();
    manager.ProjectName = "Bench";
    manager.EnsureRequiredFolders();

    {
        TFormTilemapEditor map;
        map.resize(2200, 1300);
        map.show();
        map.SetupMap(256, 256, 16, 16, TTileMapDoc::mdTilesCellValues);
        map.EditDoc().SetTileset(tileset());
        paintMap(map.EditDoc());
        map.SetZoom(1.0);
        print("tilemap.repaint_256", medianOf([&] { (void)map.pbMap->grab(kView); }));
        print("tilemap.fill_256", medianOf([&] {
                  map.EditDoc().activeLayer = TTileMapDoc::lyCellValues;
                  std::fill(map.EditDoc().cellValues.begin(), map.EditDoc().cellValues.end(), 0);
                  map.EditDoc().paintingValue = 3;
                  map.EditDoc().BucketFill(128, 128);
              }));
        tileset().save(folder.filePath("Images/tiles.png"));
        TProjectNode* image = manager.AddImageFile(folder.filePath("Images/tiles.png"), manager.FindFolderByName("Images")->ID);
        TTileMapDoc file;
        file.SetupMap(256, 256, 16, 16, TTileMapDoc::mdTilesCellValues);
        paintMap(file);
        file.tilesetNodeID = image->ID;
        file.SaveMapFile(folder.filePath("Maps/big.map"));
        TProjectNode* node = manager.AddTilemapFile(folder.filePath("Maps/big.map"), manager.FindFolderByName("Maps")->ID);
        print("tilemap.open_256", medianOf([&] {
                  map.SetModified(false);
                  map.OpenMap(node);
              }));
    }
    {
        TFormImageEditorFinal images;
        images.resize(2000, 1200);
        images.show();
        TImageEditorTabData* tab = images.NewTab();
        tab->Document->NewImage(2048, 2048, 0x336699);
        tab->Document->SetZoom(8);
        tab->Document->SetShowGrid(true);
        tab->Canvas->FullRefresh();
        print("image.repaint_2048", medianOf([&] { (void)tab->Canvas->grab(kView); }));

        QImage big(4096, 4096, QImage::Format_ARGB32);
        print("image.fill_4096", medianOf([&] {
                  big.fill(qRgb(10, 10, 10));
                  FloodFill(big, QPoint(2048, 2048), qRgb(200, 0, 0));
              }));
        uBmpWriter::SaveBmp(big, folder.filePath("big.bmp"));
        print("image.open_4096", medianOf([&] {
                  images.CloseAll();
                  TImageEditorTabData* opened = images.OpenImageFile(folder.filePath("big.bmp"), -1);
                  (void)opened->Canvas->grab(kView);
              }));

        images.CloseAll();
        tab = images.NewTab();
        tab->Document->NewImage(2048, 2048, 0xFFFFFF);
        tab->Document->SetZoom(1);
        tab->Canvas->FullRefresh();
        images.SelectTool(iftPencil);
        std::vector<double> moves;
        QTest::mousePress(tab->Canvas, Qt::LeftButton, {}, QPoint(10, 10));
        for (int i = 1; i <= 100; ++i) {
            moves.push_back(timed_ms([&] {
                QTest::mouseMove(tab->Canvas, QPoint(10 + i * 7, 10 + (i * 13) % 900));
                (void)tab->Canvas->grab(kView);
            }));
        }
        QTest::mouseRelease(tab->Canvas, Qt::LeftButton, {}, QPoint(710, 10));
        print("image.stroke_2048", median(moves));
    }
    ProjectManager = nullptr;
    return 0;
}
