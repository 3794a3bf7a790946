// The card chooser of Copy to SD Card, built in code: the removable volumes,
// one line each, a state text that says what the copy will do, and Copy
// enabled only with a card chosen.
#pragma once

#include "boards/uESP32SDCard.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

class TSDCardDialog : public QDialog {
    Q_OBJECT
public:
    TSDCardDialog(QWidget* owner, const QString& appName, int fileCount, std::int64_t totalBytes);

    // Keeps the drives, refills the list and selects the only one.
    void SetDrives(const TSDCardDriveArray& drives);
    // False when no drive is chosen.
    bool SelectedDrive(TSDCardDrive& drive) const;
    void UpdateState();

    void RefreshClick();
    void ListClick();
    void ListDblClick();

    QLabel *lblTitle, *lblPrompt, *lblState;
    QListWidget* lbDrives;
    QPushButton *btRefresh, *btCopy, *btCancel;

private:
    TSDCardDriveArray drives;
};

namespace uESP32SDCard {
// The dialog over the listed drives; false when cancelled or none was chosen.
bool ChooseSDCard(QWidget* owner, const QString& appName, int fileCount, std::int64_t totalBytes,
                  TSDCardDrive& drive);
}  // namespace uESP32SDCard
