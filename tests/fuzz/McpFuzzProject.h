// The AI tools' fuzz targets' project: a GUI application on no display (the
// tools draw pictures) and the fixture project with a 32 x 16 tileset image,
// node 9001 (Images/tiles.png).
#pragma once

#include "FuzzProject.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

namespace fuzz_project {
inline QDir OpenWithTiles(int* argc, char*** argv) {
    static QGuiApplication app(*argc, *argv);
    const QDir folder(Open(argc, argv));
    QImage tiles(32, 16, QImage::Format_ARGB32);
    tiles.fill(qRgba(40, 90, 200, 255));
    tiles.save(folder.filePath("Images/tiles.png"), "PNG");
    AddNode(9001, pntImage, "Images", "tiles.png");
    return folder;
}
}  // namespace fuzz_project
