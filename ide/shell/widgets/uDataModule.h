// The IDE's shared image lists, loaded from the program's Icons folder. Windows
// address icons by position; a missing or broken file leaves an empty picture
// at its place, so positions never shift.
#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVector>

class TDataModule1 : public QObject {
    Q_OBJECT
public:
    // programFolder empty: the executable's folder.
    explicit TDataModule1(QObject* owner = nullptr, const QString& programFolder = QString());
    QVector<QPixmap> IconList;
    QVector<QPixmap> IconNodeList;
    QVector<QPixmap> ImgBreakpointsList;
    QVector<QPixmap> ImgListButtonsLarge;
    QVector<QPixmap> TodoImageList;
    // An empty (fully transparent) picture of the size: what a missing file gives.
    static QPixmap EmptyPicture(int size);
    static QVector<QPixmap> LoadList(const QString& programFolder, const QStringList& files, int size);
};

extern TDataModule1* DataModule1;
