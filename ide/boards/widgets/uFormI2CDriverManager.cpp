/*
 * Lists the I2C drivers held in a cache, narrowed by category or by a search, and turns the
 * selected one into code for the program. Selecting a row stores that driver's metadata in
 * SelectedDriver, and the details, the method grid, the example and the insert actions work from
 * it. Port, pins and instance name feed the example, which is rebuilt when one of them changes.
 * The constructor's order matters: widgets first, then connections, then the cache, then the
 * category items, and after those the counts and rows.
 */
#include "boards/widgets/uFormI2CDriverManager.h"

#include "boards/uDriverLibrary.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/widgets/uESP32Tool.h"
#include "boards/widgets/uFormNewI2CDriver.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Caption is what the tree shows; Key is the lowercase word that a driver's category is compared
// with.
struct TCategoryEntry {
    const char* Caption;
    const char* Key;
};
// An entry's place here is also its row in the category tree and its slot in the counts, so the
// three share one index. Entry 0 stands for the whole cache and is not matched against a driver's
// category. UpdateCategoryCounts and SelectCategory spell the length out as 9, so adding an entry
// means changing those numbers too.
const TCategoryEntry kCategories[] = {{"All drivers", "all"}, {"PMU", "pmu"},         {"RTC", "rtc"},
                                      {"Sensors", "sensor"},  {"Display", "display"}, {"Radio", "radio"},
                                      {"Audio", "audio"},     {"Input", "input"},     {"Miscellaneous", "misc"}};

// Starts as "-", the same mark ClearDriverDetails puts back, and lets the mouse select the text so
// that a file name or an address can be copied.
QLabel* valueLabel(QWidget* parent, const char* name) {
    auto* l = new QLabel("-", parent);
    l->setObjectName(name);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
}  // namespace

// An empty driversPath means the library's default folder.
TFormI2CDriverManager::TFormI2CDriverManager(QWidget* parent, const QString& driversPath) : QWidget(parent) {
    setWindowTitle("I2C Driver Manager");
    DriversPath = driversPath.isEmpty() ? uDriverLibrary::DefaultDriversFolder() : driversPath;
    Cache = std::make_unique<TDriverCacheManager>(DriversPath);
    // The path is read back from the cache, so the wizard and the insertion use the same form of
    // the folder as the cache does.
    DriversPath = Cache->DriversPath;

    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto button = [this, bar](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        bar->addWidget(b);
        return b;
    };
    btNewDriver = button("btNewDriver", "New Driver");
    btImport = button("btImport", "Import");
    btnExport = button("btnExport", "Export");
    btRefresh = button("btRefresh", "Refresh");
    bar->addStretch();
    edtSearch = new QLineEdit(this);
    edtSearch->setObjectName("edtSearch");
    edtSearch->setPlaceholderText("Search drivers");
    edtSearch->setClearButtonEnabled(true);
    bar->addWidget(edtSearch);
    root->addLayout(bar);

    auto* split = new QSplitter(this);
    root->addWidget(split, 1);
    auto* left = new QWidget(split);
    auto* lv = new QVBoxLayout(left);
    lv->setContentsMargins(0, 0, 0, 0);
    lv->addWidget(new QLabel("Device Types", left));
    tvCategories = new QTreeWidget(left);
    tvCategories->setObjectName("tvCategories");
    tvCategories->setHeaderHidden(true);
    tvCategories->setRootIsDecorated(false);
    tvCategories->setStyleSheet("QTreeWidget { background: rgb(26, 28, 34); color: rgb(214, 218, 226); }");
    lv->addWidget(tvCategories);
    auto* middle = new QWidget(split);
    auto* mv = new QVBoxLayout(middle);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->addWidget(new QLabel("Drivers", middle));
    lvDrivers = new QTreeWidget(middle);
    lvDrivers->setObjectName("lvDrivers");
    lvDrivers->setHeaderLabels({"Driver", "Description", "Version"});
    lvDrivers->setRootIsDecorated(false);
    lvDrivers->setSelectionBehavior(QAbstractItemView::SelectRows);
    mv->addWidget(lvDrivers);

    pcDetail = new QTabWidget(split);
    pcDetail->setObjectName("pcDetail");
    auto* info = new QWidget(pcDetail);
    auto* iv = new QVBoxLayout(info);
    lblName = new QLabel(info);
    lblName->setObjectName("lblName");
    QFont big = lblName->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    lblName->setFont(big);
    lblSubtitle = new QLabel(info);
    lblSubtitle->setObjectName("lblSubtitle");
    lblSubtitle->setWordWrap(true);
    iv->addWidget(lblName);
    iv->addWidget(lblSubtitle);
    auto* driverBox = new QGroupBox("DRIVER INFORMATION", info);
    auto* df = new QFormLayout(driverBox);
    df->addRow("Version", lblVersion = valueLabel(driverBox, "lblVersion"));
    df->addRow("File", lblFile = valueLabel(driverBox, "lblFile"));
    df->addRow("Type", lblType = valueLabel(driverBox, "lblType"));
    df->addRow("Author", lblAuthor = valueLabel(driverBox, "lblAuthor"));
    iv->addWidget(driverBox);
    auto* i2cBox = new QGroupBox("I2C INFORMATION", info);
    auto* cf = new QFormLayout(i2cBox);
    cf->addRow("Chip", lblChip = valueLabel(i2cBox, "lblChip"));
    cf->addRow("Addr", lblAddr = valueLabel(i2cBox, "lblAddr"));
    iv->addWidget(i2cBox);
    auto* descBox = new QGroupBox("DESCRIPTION", info);
    auto* dv = new QVBoxLayout(descBox);
    lblDescription = new QLabel(descBox);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setWordWrap(true);
    dv->addWidget(lblDescription);
    iv->addWidget(descBox);
    iv->addStretch();
    pcDetail->addTab(info, "Info");

    sgMethods = new QTableWidget(1, 3, pcDetail);
    sgMethods->setObjectName("sgMethods");
    sgMethods->setHorizontalHeaderLabels({"Method", "Returns", "Description"});
    sgMethods->verticalHeader()->hide();
    sgMethods->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgMethods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgMethods->setWordWrap(true);
    sgMethods->setColumnWidth(0, 220);
    sgMethods->setColumnWidth(1, 100);
    sgMethods->setColumnWidth(2, 350);
    // The grid's own header row is the table's header: data rows start at 0.
    sgMethods->setRowCount(0);
    pcDetail->addTab(sgMethods, "Methods");

    auto* codePage = new QWidget(pcDetail);
    auto* kv = new QVBoxLayout(codePage);
    auto* config = new QGroupBox("I2C Configuration", codePage);
    auto* kf = new QFormLayout(config);
    cmbPort = new QComboBox(config);
    cmbPort->setObjectName("cmbPort");
    cmbPort->addItems({"0", "1"});
    kf->addRow("Port", cmbPort);
    edtSDA = new QLineEdit("10", config);
    edtSDA->setObjectName("edtSDA");
    // The filter takes digits and one leading minus, so -1 can be entered as a pin.
    uESP32Tool::InstallSignedNumberFilter(edtSDA);
    kf->addRow("Pin SDA", edtSDA);
    edtSCL = new QLineEdit("11", config);
    edtSCL->setObjectName("edtSCL");
    uESP32Tool::InstallSignedNumberFilter(edtSCL);
    kf->addRow("Pin SCL", edtSCL);
    edtInstance = new QLineEdit(config);
    edtInstance->setObjectName("edtInstance");
    kf->addRow("Instance Name", edtInstance);
    kv->addWidget(config);
    kv->addWidget(new QLabel("Example of Use", codePage));
    mmoCode = new QPlainTextEdit(codePage);
    mmoCode->setObjectName("mmoCode");
    mmoCode->setReadOnly(true);
    mmoCode->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono("DejaVu Sans Mono");
    mono.setStyleHint(QFont::Monospace);
    mmoCode->setFont(mono);
    kv->addWidget(mmoCode, 1);
    pcDetail->addTab(codePage, "Code");
    split->setStretchFactor(2, 1);
    split->setSizes({170, 330, 520});

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    btnUseDriver = new QPushButton("Inser Driver", this);
    btnUseDriver->setObjectName("btnUseDriver");
    btnInsert = new QPushButton("Copy Code", this);
    btnInsert->setObjectName("btnInsert");
    actions->addWidget(btnUseDriver);
    actions->addWidget(btnInsert);
    root->addLayout(actions);

    connect(edtSearch, &QLineEdit::textChanged, this, &TFormI2CDriverManager::SearchDrivers);
    // The clicked item's row is the index into kCategories. An item that is not at the top level
    // would give -1, which SelectCategory ignores.
    connect(tvCategories, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { SelectCategory(tvCategories->indexOfTopLevelItem(item)); });
    // A row carries just texts, so the driver is looked up again by the name in column 0. The
    // signal also comes when the selection disappears, for example when fillRows clears the list,
    // and then the details are emptied instead of showing a driver that is no longer selected.
    connect(lvDrivers, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> items = lvDrivers->selectedItems();
        if (items.isEmpty()) return ClearDriverDetails();
        SelectedDriver = Cache->FindByName(items.first()->text(0));
        ShowDriverDetails();
    });
    // Shared by the button and the double click. It reads SelectedDriver when it runs, not when it
    // is connected; the first press of a double click has selected the row by then.
    auto insertDriver = [this] { uDriverLibrary::InsertDriverIntoProject(SelectedDriver, DriversPath); };
    connect(lvDrivers, &QTreeWidget::itemDoubleClicked, this, insertDriver);
    connect(btnUseDriver, &QPushButton::clicked, this, insertDriver);
    connect(btnInsert, &QPushButton::clicked, this, [this] {
        if (!SelectedDriver.IsValid) {
            uDialogs::ShowMessage("Information", "Please select a driver from the list.", TMsgDlgType::mtInformation);
            return;
        }
        // The example box is what gets inserted, so a text of nothing but white space counts as no
        // code.
        if (mmoCode->toPlainText().trimmed().isEmpty()) {
            uDialogs::ShowMessage("Information", "There is no example code to insert.", TMsgDlgType::mtInformation);
            return;
        }
        uDriverLibrary::InsertAtCaret(mmoCode->toPlainText(), "code");
    });
    connect(sgMethods, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { InsertMethodCall(row); });
    // The slot reads the boxes itself and ignores the text or index the signals carry, so the four
    // inputs can share it.
    for (QLineEdit* e : {edtSDA, edtSCL, edtInstance})
        connect(e, &QLineEdit::textChanged, this, &TFormI2CDriverManager::UpdateCodePreview);
    connect(cmbPort, &QComboBox::currentIndexChanged, this, &TFormI2CDriverManager::UpdateCodePreview);
    connect(btRefresh, &QPushButton::clicked, this, &TFormI2CDriverManager::Refresh);
    // The wizard begins with the default folder, so this window's folder must be set before exec.
    // It is accepted after the new file has been written, which is why the rescan happens on that
    // result and not on a cancel.
    connect(btNewDriver, &QPushButton::clicked, this, [this] {
        TfrmI2CNewDriver wizard(this);
        wizard.DriversFolder = DriversPath;
        if (wizard.exec() == QDialog::Accepted) Refresh();
    });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        if (!SelectedDriver.IsValid) {
            uDialogs::ShowMessage("", "Select a driver to export.", TMsgDlgType::mtInformation);
            return;
        }
        QString path = SelectedDriver.FileName;
        if (uPrompts::GetSaveFileName("Export Driver", QString(), "KIVO Files (*.kvo)", "kvo", path))
            uDialogs::ShowMessage("", "Export to: " + path, TMsgDlgType::mtInformation);
    });
    connect(btImport, &QPushButton::clicked, this, [] {
        QString path;
        if (uPrompts::GetOpenFileName("Import Driver", QString(), "KIVO Files (*.kvo);;All files (*)", path))
            uDialogs::ShowMessage("", "Import: " + path, TMsgDlgType::mtInformation);
    });

    // The connections exist by now, so filling the pins already runs UpdateCodePreview. No driver
    // is selected yet, and ClearDriverDetails below empties the box again.
    ApplyBoardI2CBus();
    Cache->EnsureUpToDate();
    // The items must exist before UpdateCategoryCounts, which fetches them by index and writes
    // their captions without a null check.
    for (const TCategoryEntry& c : kCategories) new QTreeWidgetItem(tvCategories, {c.Caption});
    UpdateCategoryCounts();
    FillDriverList();
    ClearDriverDetails();
    // This just highlights the first row. The list is already filled for "all", and itemClicked
    // comes from the mouse, so SelectCategory does not run here.
    tvCategories->setCurrentItem(tvCategories->topLevelItem(0));
}

// Copies the active board's bus into the Code page and returns whether there was one. The tests
// run left to right: the project manager is checked before its folder is read, and the profile is
// looked up when a folder is known. On false the boxes keep what they had, and the caller chooses
// other pins.
bool TFormI2CDriverManager::ApplyBoardI2CBus() {
    TESP32I2CBus bus;
    if (!ProjectManager || ProjectManager->ProjectFolder.isEmpty() ||
        !uESP32DeviceStore::I2CBusForProfile(ProjectManager->ProjectFolder, ProjectManager->ActiveESP32ProfileID, bus))
        return false;
    // The combo holds "0" and "1" in that order, so the port number is also the index. Another
    // port number leaves the combo as it is, while the pins below are still taken.
    if (bus.Port == 0 || bus.Port == 1) cmbPort->setCurrentIndex(bus.Port);
    edtSDA->setText(QString::number(bus.Sda));
    edtSCL->setText(QString::number(bus.Scl));
    return true;
}

// Writes the number of drivers behind each caption. With three drivers of the categories "Sensor",
// "sensor" and "xyz", the first row reads "All drivers (3)" and the sensor row "Sensors (2)": case
// does not matter, and an unlisted category counts in the total alone.
void TFormI2CDriverManager::UpdateCategoryCounts() {
    int counts[9] = {};
    counts[0] = Cache->Count();
    // Starts at 1 because slot 0 already holds the total; "all" is not a category to match.
    for (const TDriverMetadata& d : Cache->Drivers)
        for (int i = 1; i < 9; ++i)
            if (d.Category.toLower() == kCategories[i].Key) ++counts[i];
    for (int i = 0; i < 9; ++i)
        tvCategories->topLevelItem(i)->setText(0, QString("%1 (%2)").arg(kCategories[i].Caption).arg(counts[i]));
}

// Replaces the rows of the list. Clearing it drops a selected row, and the selection handler then
// empties the details. With no drivers it stops there and the columns keep their widths.
void TFormI2CDriverManager::fillRows(const TDriverMetadataArray& drivers) {
    lvDrivers->clear();
    for (const TDriverMetadata& d : drivers) new QTreeWidgetItem(lvDrivers, {d.Name, d.Description, d.Version});
    if (drivers.empty()) return;
    for (int c = 0; c < 3; ++c) lvDrivers->resizeColumnToContents(c);
    // Adds 20 pixels of air to the fitted width. The version column is then capped: a fitted 390
    // becomes 410 and is cut to 400.
    for (int c = 0; c < 3; ++c) lvDrivers->setColumnWidth(c, lvDrivers->columnWidth(c) + 20);
    if (lvDrivers->columnWidth(2) > 400) lvDrivers->setColumnWidth(2, 400);
}

void TFormI2CDriverManager::FillDriverList() {
    fillRows(CurrentCategory == "all" ? Cache->Drivers : Cache->FilterByCategory(CurrentCategory));
}

// A blank search falls back to the chosen category. Other text goes to the cache by itself,
// without CurrentCategory, so matches can come from other categories.
void TFormI2CDriverManager::SearchDrivers(const QString& text) {
    if (text.trimmed().isEmpty())
        FillDriverList();
    else
        fillRows(Cache->Search(text));
}

// Switching the category ends a running search and drops the shown driver. CurrentCategory has to
// be set before FillDriverList, which filters by it.
void TFormI2CDriverManager::SelectCategory(int index) {
    if (index < 0 || index >= 9) return;
    CurrentCategory = kCategories[index].Key;
    // Without the blocker, clearing the box would call SearchDrivers with an empty text and fill
    // the list a second time.
    const QSignalBlocker block(edtSearch);
    edtSearch->clear();
    FillDriverList();
    ClearDriverDetails();
}

// Fills the detail pages from SelectedDriver, which the caller has set. A lookup that gave no
// valid driver ends in the cleared state.
void TFormI2CDriverManager::ShowDriverDetails() {
    if (!SelectedDriver.IsValid) return ClearDriverDetails();
    const TDriverMetadata& d = SelectedDriver;
    pcDetail->setEnabled(true);
    lblName->setText(d.Name);
    lblSubtitle->setText(d.Description);
    lblVersion->setText(d.Version);
    lblFile->setText(d.FileName);
    lblType->setText(uDriverLibrary::CategoryDisplayName(d.Category));
    lblAuthor->setText(d.Author);
    lblChip->setText(d.Chip);
    // Shows both notations of the address, such as "0x76 (118)".
    lblAddr->setText(QString("%1 (%2)").arg(d.I2CAddr).arg(d.I2CAddrDec));
    lblDescription->setText(d.Description);
    fillMethodGrid();
    {
        // Each of these three boxes would rebuild the example as its text changes, with the others
        // still holding the previous driver's values. Their signals are held back until the three
        // are set, and UpdateCodePreview then runs once below.
        const QSignalBlocker b1(edtInstance), b2(edtSDA), b3(edtSCL);
        edtInstance->setText(uDriverMetadataParser::DefaultInstanceName(d.Name, d.Category));
        // The pins come from the board's bus if there is one, else from the driver's own defaults,
        // else 10 and 11. A driver with defaults 21 and 22 shows those when no project is open.
        // Pins typed by hand are replaced whenever another driver is selected.
        if (!ApplyBoardI2CBus()) {
            edtSDA->setText(QString::number(d.HasDefaultPins ? d.DefaultSDA : 10));
            edtSCL->setText(QString::number(d.HasDefaultPins ? d.DefaultSCL : 11));
        }
    }
    UpdateCodePreview();
    btnInsert->setEnabled(true);
    btnUseDriver->setEnabled(true);
}

// The state with no driver. SelectedDriver is reset along with the labels, because the insert
// actions, the export and the preview look at it and not at the list.
void TFormI2CDriverManager::ClearDriverDetails() {
    SelectedDriver = TDriverMetadata{};
    lblName->setText("Select a driver");
    lblSubtitle->clear();
    for (QLabel* l : {lblVersion, lblFile, lblType, lblAuthor, lblChip, lblAddr}) l->setText("-");
    lblDescription->setText("Select a driver from the list to view its details.");
    sgMethods->setRowCount(0);
    mmoCode->clear();
    btnInsert->setEnabled(false);
    btnUseDriver->setEnabled(false);
}

// Puts the methods into the grid in their own order, so that a row number is also the index
// InsertMethodCall uses.
void TFormI2CDriverManager::fillMethodGrid() {
    const TMethodInfoArray& methods = SelectedDriver.Methods;
    sgMethods->setRowCount(int(methods.size()));
    // The description takes what the other two columns (220 and 100) and a reserve of 25 leave,
    // but at least 200. A viewport of 600 gives 255; one of 500 would give 155 and gets 200.
    sgMethods->setColumnWidth(2, std::max(200, sgMethods->viewport()->width() - 220 - 100 - 25));
    for (int i = 0; i < int(methods.size()); ++i) {
        const TMethodInfo& m = methods[std::size_t(i)];
        // Name and parameters stand on two lines of one cell, "read" above "(reg)". The table owns
        // the items once they are set.
        auto* name = new QTableWidgetItem(m.Name + "\n(" + m.ParamsText + ")");
        name->setForeground(QColor(245, 222, 179));
        sgMethods->setItem(i, 0, name);
        sgMethods->setItem(i, 1, new QTableWidgetItem(m.Returns));
        sgMethods->setItem(i, 2, new QTableWidgetItem(m.Desc));
    }
    // Has to follow the column width and the texts, since wrapped text decides the height. Rows
    // that come out lower than 24 are raised to it.
    sgMethods->resizeRowsToContents();
    for (int i = 0; i < sgMethods->rowCount(); ++i)
        if (sgMethods->rowHeight(i) < 24) sgMethods->setRowHeight(i, 24);
}

// Rebuilds the example from the selected driver and the boxes. An empty pin box, or one with a
// lone "-", does not parse and is passed on as 0.
void TFormI2CDriverManager::UpdateCodePreview() {
    if (!SelectedDriver.IsValid) {
        mmoCode->setPlainText("// Select a driver");
        return;
    }
    uDriverLibrary::TCodeSettings settings;
    settings.Port = cmbPort->currentText();
    settings.Sda = edtSDA->text().toInt();
    settings.Scl = edtSCL->text().toInt();
    settings.Instance = edtInstance->text();
    mmoCode->setPlainText(uDriverLibrary::BuildExampleCode(SelectedDriver, settings));
}

// Inserts a call on the instance named on the Code page: instance "rtc", method "read" and
// parameters "reg" give "rtc.read(reg)". A row outside the method list does nothing.
void TFormI2CDriverManager::InsertMethodCall(int row) {
    if (row < 0 || row >= int(SelectedDriver.Methods.size())) return;
    const TMethodInfo& m = SelectedDriver.Methods[std::size_t(row)];
    uDriverLibrary::InsertAtCaret(edtInstance->text() + "." + m.Name + "(" + m.ParamsText + ")", "method");
}

// Rebuilds the cache unconditionally, unlike the constructor's EnsureUpToDate. Counts and rows are
// read from it, so they follow; the chosen category stays.
void TFormI2CDriverManager::Refresh() {
    Cache->Rebuild();
    UpdateCategoryCounts();
    FillDriverList();
}
