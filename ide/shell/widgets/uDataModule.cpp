/*
 * Loads the shared pictures at construction by running lists of file names through LoadList, which
 * adds one picture per name in the same order, and draws the breakpoint mark in code.
 */
#include "shell/widgets/uDataModule.h"

#include "shell/uDataModuleFiles.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

// The constructor does not set this pointer; the about box and the explorer test it for null
// before they use the lists.
TDataModule1* DataModule1 = nullptr;

QPixmap TDataModule1::EmptyPicture(int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    return picture;
}

QVector<QPixmap> TDataModule1::LoadList(const QString& programFolder, const QStringList& files, int size) {
    QVector<QPixmap> list;
    for (const QString& name : files) {
        QImage image;
        if (image.load(uDataModuleFiles::IconPath(programFolder, name), "PNG") && !image.isNull()) {
            // The aspect ratio is kept, so a picture can be smaller than the square on one side:
            // 64 x 32 at size 48 gives 48 x 24.
            list << QPixmap::fromImage(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        } else {
            list << EmptyPicture(size);
        }
    }
    return list;
}

TDataModule1::TDataModule1(QObject* owner, const QString& programFolder) : QObject(owner) {
    const QString folder = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    IconList = LoadList(folder, uDataModuleFiles::IconListFiles(), 48);
    IconNodeList = LoadList(folder, uDataModuleFiles::IconNodeListFiles(), 20);
    ImgListButtonsLarge = LoadList(folder, uDataModuleFiles::RibbonImageFiles(), 32);
    TodoImageList = LoadList(folder, uDataModuleFiles::TodoIconFiles(), 20);
    // The breakpoint mark: a red dot with a red outline.
    QPixmap dot = EmptyPicture(16);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(255, 0, 0));
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(QRectF(0.5, 0.5, 14, 14));
    // Painting has to end before the pixmap is copied into the list.
    painter.end();
    ImgBreakpointsList << dot;
}
