/*
 * Shows a modal dialog in which the user picks the drive for a copy. ChooseSDCard creates it,
 * fills it with the listed drives and reads the choice back once it is accepted. Rows of the list
 * and entries of drives share their index, and each change of list or selection ends in
 * UpdateState, which sets the state text and enables Copy.
 */
#include "boards/widgets/uESP32SDCardDialog.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {
// Returns the widget, so it can be created, placed and stored in one expression.
template <typename W>
W* placed(W* widget, int left, int top, int width, int height) {
    widget->setGeometry(left, top, width, height);
    return widget;
}
}  // namespace

TSDCardDialog::TSDCardDialog(QWidget* owner, const QString& appName, int fileCount, std::int64_t totalBytes)
    : QDialog(owner) {
    setWindowTitle("Copy to SD Card");
    setFixedSize(620, 330);
    lblTitle = placed(new QLabel(QString("Copy \"%1\" to an SD card  (%2 files, %3)")
                                     .arg(appName)
                                     .arg(fileCount)
                                     .arg(uESP32SDCard::FormatByteSize(totalBytes)),
                                 this),
                      16, 14, 588, 24);
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblPrompt = placed(new QLabel("Put the card in the card reader of this computer and choose it:", this), 16, 42,
                       588, 20);
    lbDrives = placed(new QListWidget(this), 16, 68, 588, 142);
    lblState = placed(new QLabel(this), 16, 218, 588, 60);
    lblState->setWordWrap(true);
    lblState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btRefresh = placed(new QPushButton("Refresh", this), 16, 288, 100, 30);
    btCopy = placed(new QPushButton("Copy", this), 394, 288, 100, 30);
    btCancel = placed(new QPushButton("Cancel", this), 504, 288, 100, 30);
    // Enter means Copy. The other two give up autoDefault, or they would become the default button
    // while they have the focus.
    btCopy->setDefault(true);
    btRefresh->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    connect(btRefresh, &QPushButton::clicked, this, &TSDCardDialog::RefreshClick);
    connect(btCopy, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbDrives, &QListWidget::itemSelectionChanged, this, &TSDCardDialog::ListClick);
    connect(lbDrives, &QListWidget::itemDoubleClicked, this, &TSDCardDialog::ListDblClick);
    UpdateState();
}

void TSDCardDialog::SetDrives(const TSDCardDriveArray& list) {
    drives = list;
    // Clearing and selecting would otherwise call ListClick on a half-filled list; UpdateState
    // runs once at the end instead.
    lbDrives->blockSignals(true);
    lbDrives->clear();
    for (const TSDCardDrive& drive : drives) lbDrives->addItem(uESP32SDCard::DriveCaption(drive));
    // A single drive is selected at once; with none or several the user has to choose.
    lbDrives->setCurrentRow(drives.size() == 1 ? 0 : -1);
    if (drives.size() != 1) lbDrives->clearSelection();
    lbDrives->blockSignals(false);
    UpdateState();
}

bool TSDCardDialog::SelectedDrive(TSDCardDrive& drive) const {
    // A list can have a current row with nothing selected, so the selection is asked first.
    const int row = lbDrives->selectedItems().isEmpty() ? -1 : lbDrives->currentRow();
    if (row < 0 || row >= drives.size()) return false;
    drive = drives.at(row);
    return true;
}

void TSDCardDialog::UpdateState() {
    const int row = lbDrives->selectedItems().isEmpty() ? -1 : lbDrives->currentRow();
    bool copy = false;
    lblState->setText(uESP32SDCard::CardDialogState(drives, row, copy));
    btCopy->setEnabled(copy);
}

void TSDCardDialog::RefreshClick() { SetDrives(uESP32SDCard::ListCardDrives()); }

void TSDCardDialog::ListClick() { UpdateState(); }

void TSDCardDialog::ListDblClick() {
    // The state is renewed first, so a double click copies only where the Copy button would.
    UpdateState();
    if (btCopy->isEnabled()) accept();
}

bool uESP32SDCard::ChooseSDCard(QWidget* owner, const QString& appName, int fileCount, std::int64_t totalBytes,
                                TSDCardDrive& drive) {
    TSDCardDialog dialog(owner, appName, fileCount, totalBytes);
    dialog.SetDrives(ListCardDrives());
    // The drive is written only after the dialog was accepted with a row selected.
    return dialog.exec() == QDialog::Accepted && dialog.SelectedDrive(drive);
}
