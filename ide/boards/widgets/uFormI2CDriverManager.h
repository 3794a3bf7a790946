// I2C Driver Manager: the driver library by category, a search, one
// driver's details, methods and example, and the buttons that put a driver
// into the program.
#pragma once

#include "boards/uDriverCacheManager.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

class TFormI2CDriverManager : public QWidget {
    Q_OBJECT
public:
    explicit TFormI2CDriverManager(QWidget* parent = nullptr, const QString& driversPath = {});

    // The Code page takes the active board's I2C bus; false when it has none.
    bool ApplyBoardI2CBus();
    void UpdateCategoryCounts();
    void FillDriverList();
    void SearchDrivers(const QString& text);
    void SelectCategory(int index);
    void ShowDriverDetails();
    void ClearDriverDetails();
    void UpdateCodePreview();
    void Refresh();
    void InsertMethodCall(int row);

    QString DriversPath;
    std::unique_ptr<TDriverCacheManager> Cache;
    TDriverMetadata SelectedDriver;
    QString CurrentCategory = "all";

    QPushButton *btNewDriver, *btImport, *btnExport, *btRefresh, *btnUseDriver, *btnInsert;
    QLineEdit *edtSearch, *edtSDA, *edtSCL, *edtInstance;
    QTreeWidget *tvCategories, *lvDrivers;
    QTabWidget* pcDetail;
    QTableWidget* sgMethods;
    QComboBox* cmbPort;
    QPlainTextEdit* mmoCode;
    QLabel *lblName, *lblSubtitle, *lblVersion, *lblFile, *lblType, *lblAuthor, *lblChip, *lblAddr, *lblDescription;

private:
    void fillRows(const TDriverMetadataArray& drivers);
    void fillMethodGrid();
};
