// Create New I2C Driver: the wizard that files a new driver source from its
// fields and the driver template, in the library's folder of its category.
#pragma once

#include "boards/DriverTemplate.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TfrmI2CNewDriver : public QDialog {
    Q_OBJECT
public:
    explicit TfrmI2CNewDriver(QWidget* parent = nullptr);

    // The first failing check's message is shown and its field focused.
    bool ValidateInputs(bool addressRequired);
    TDriverInfo BuildDriverInfo() const;
    // Writes the driver; the dialog closes with OK when it was written.
    void CreateClick();

    QString DriversFolder;  // with a trailing "/"
    QString CreatedFile;

    QLineEdit *edtName, *edtVersion, *edtDescription, *edtChip, *edtAddr, *edtUserNotes;
    QComboBox* cmbCategory;
    QCheckBox *chkRead, *chkWrite, *chkReadWord, *chkSetBit;
    QPlainTextEdit *mmoDatasheetText, *mmoGeneratedCode;
    QPushButton *btnGenerateAI, *btnCancel, *btnCreate;
    QLabel* lblAIStatus;
};
