/*
 * Builds the ESP32 Tools window and keeps its boxes in step with a TBoardTools model that outlives
 * it. Handlers write a value into the model and call edited(); RefreshFromModel goes the other way
 * and runs the pulls, which fill the boxes, then the rules, which set what is visible or enabled.
 * While filling is on, signals caused by code are not written back. Board operations go through
 * runBoardOperation, and a timer disables the boardActions while the board is busy. All pages have
 * to exist before the first refresh.
 */
#include "boards/widgets/uESP32Tool.h"

#include "boards/uESP32ChipInfo.h"
#include "boards/uESP32DeploySummary.h"
#include "boards/uESP32Paths.h"
#include "boards/uSerialPorts.h"
#include "boards/widgets/uESP32SDCardDialog.h"
#include "shell/IdeServices.h"
#include "shell/uProjectManager.h"
#include "shell/uPrompts.h"
#include "shell/uSettingsManagerIDE.h"
#include "shell/widgets/uIDEThemeWidgets.h"
#include "shell/widgets/uScreenFit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace uESP32Tool {
namespace {
// EditSignedNumKeyPress: the keys a signed whole number may take.
class TSignedNumberFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key, false lets the line edit handle it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        // Arrow keys give an empty text and Backspace a control character, so both pass the next
        // test; what remains after it is a printable character.
        const QString text = key->text();
        // Navigation and editing keys carry no character.
        if (!edit || text.isEmpty() || !text.at(0).isPrint() || key->matches(QKeySequence::Paste)) return false;
        // isDigit also accepts digits of other scripts, such as the Arabic-Indic ones, so the
        // bound of 128 keeps it to 0 to 9.
        if (text.size() == 1 && text.at(0).isDigit() && text.at(0).unicode() < 128) return false;
        // A minus is accepted only at the very start and only once: with the cursor before "5" it
        // gives "-5", while in "-5" a second one is refused.
        if (text == "-" && !edit->text().contains('-') && edit->cursorPosition() == 0 && !edit->hasSelectedText())
            return false;
        return true;
    }
};
}  // namespace

// The filter and the validator are children of the edit and go with it. The pattern also matches
// an empty text and a lone "-", so the box can be cleared or left half typed, and code that reads
// it has to expect both.
void InstallSignedNumberFilter(QLineEdit* edit) {
    edit->installEventFilter(new TSignedNumberFilter(edit));
    // A paste must leave a signed number too.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*"), edit));
}

// A single ampersand in a menu text marks the shortcut letter and disappears. "R&D" becomes
// "R&&D", which the menu shows as "R&D".
QString MenuCaption(const QString& text) {
    QString t = text;
    return t.replace("&", "&&");
}
}  // namespace uESP32Tool

namespace {
// Brings a folder into one form for comparing: absolute, without "." or ".." parts and without a
// slash at the end. The size check keeps the root "/" from becoming empty.
QString expandedFolder(const QString& folder) {
    QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (f.size() > 1 && f.endsWith('/')) f.chop(1);
    return f;
}

// Six hex digits with leading zeros, so 0x00FF7F gives "#00ff7f"; without the padding the style
// sheet would get "#ff7f", which is another colour.
QString colourStyle(std::uint32_t rgb) { return QString("color: #%1;").arg(rgb, 6, 16, QChar('0')); }

QGroupBox* panel(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    return box;
}
}  // namespace

// Builds everything first, then connects the model and loads the devices.
TFormESP32::TFormESP32(TBoardTools& model, QWidget* parent) : QWidget(parent), Model(model) {
    setWindowTitle("ESP32 Tools");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* body = new QWidget(scroll);
    scroll->setWidget(body);
    auto* root = new QVBoxLayout(body);

    // Stays on until all pages exist. Filling the lists emits change signals, and a handler let
    // through now would overwrite the model's settings with the first entry of a list and run
    // rules over pages still being built.
    filling = true;
    buildDevicePanel(root);

    auto* pages = new QHBoxLayout;
    pages->addWidget(new QLabel("Configure", body));
    // Adds a button to the page row and connects it to SelectPage. The click handler keeps its own
    // copy of the pointer b, as it outlives this function.
    auto pageButton = [&](const char* name, const QString& caption) {
        auto* b = new QToolButton(body);
        b->setObjectName(name);
        b->setText(caption);
        pages->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { SelectPage(b); });
        return b;
    };
    btConfigDevice = pageButton("btConfigDevice", "Hardware");
    btConfigSDCard = pageButton("btConfigSDCard", "Storage");
    btConfigWiFi = pageButton("btConfigWiFi", "Network");
    btConfigDisplay = pageButton("btConfigDisplay", "Display");
    btConfigAudio = pageButton("btConfigAudio", "Audio");
    pages->addSpacing(12);
    pages->addWidget(new QLabel("Actions", body));
    btDeploy = pageButton("btDeploy", "Deploy");
    pages->addStretch();
    root->addLayout(pages);

    Notebook1 = new QStackedWidget(body);
    Notebook1->setObjectName("Notebook1");
    // The stack order is Hardware, Storage, Network, Deploy, Display, Audio, which is not the
    // order of the buttons. SelectPage holds the same order, so both have to change together.
    Notebook1->addWidget(buildHardwarePage());
    Notebook1->addWidget(buildStoragePage());
    Notebook1->addWidget(buildNetworkPage());
    Notebook1->addWidget(buildDeployPage());
    Notebook1->addWidget(buildDisplayPage());
    Notebook1->addWidget(buildAudioPage());
    root->addWidget(Notebook1, 1);
    filling = false;

    // The busy state is polled five times a second, so work that was not started from this window
    // disables its buttons too.
    busyTimer = new QTimer(this);
    busyTimer->setInterval(200);
    connect(busyTimer, &QTimer::timeout, this, &TFormESP32::UpdateBusyState);
    busyTimer->start();

    // Set after the pages are built, because both callbacks touch their widgets, and before
    // LoadProjectDevices, so that changes reported by the load reach the window.
    Model.OnSettingsChanged = [this] { RefreshFromModel(); };
    Model.OnSummaryChanged = [this] { RefreshDeploySummary(); };
    refreshHardwareProfiles();
    watchDock();
    Model.LoadProjectDevices();
    SelectPage(btConfigDevice);
    UpdateBusyState();
}

// Both callbacks hold a plain pointer to this window, so they have to be cleared before it is
// gone.
TFormESP32::~TFormESP32() {
    // The model outlives the window.
    Model.OnSettingsChanged = nullptr;
    Model.OnSummaryChanged = nullptr;
}

QToolButton* TFormESP32::actionButton(const QString& name, const QString& caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    uIDETheme::StyleButton(b, 0);
    return b;
}

// Adds the device row and the port row above the pages, so they stay in view whichever page is
// selected.
void TFormESP32::buildDevicePanel(QVBoxLayout* root) {
    auto* devices = panel("Devices", this);
    devices->setObjectName("pnlDevices");
    auto* grid = new QGridLayout(devices);
    CbDevices = new QComboBox(devices);
    CbDevices->setObjectName("CbDevices");
    EdDeviceName = new QLineEdit(devices);
    EdDeviceName->setObjectName("EdDeviceName");
    btNewDevice = actionButton("btNewDevice", "New");
    btForgetDevice = actionButton("btForgetDevice", "Forget");
    btSaveConfig = actionButton("btSaveConfig", "Save Device");
    lblDeviceDetails = new QLabel("No device selected.", devices);
    lblDeviceDetails->setObjectName("lblDeviceDetails");
    grid->addWidget(new QLabel("Device:", devices), 0, 0);
    grid->addWidget(CbDevices, 0, 1);
    grid->addWidget(new QLabel("Name:", devices), 0, 2);
    grid->addWidget(EdDeviceName, 0, 3);
    grid->addWidget(btNewDevice, 0, 4);
    grid->addWidget(btForgetDevice, 0, 5);
    grid->addWidget(btSaveConfig, 0, 6);
    grid->addWidget(lblDeviceDetails, 1, 0, 1, 7);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    root->addWidget(devices);

    // activated is emitted for a choice by the user and not for changes from code.
    // refreshDeviceList can therefore refill the box without selecting a device in the model.
    connect(CbDevices, &QComboBox::activated, this, [this](int index) {
        if (filling || index < 0) return;
        Model.SelectDevice(CbDevices->itemData(index).toString());
    });
    connect(EdDeviceName, &QLineEdit::textEdited, this, [this](const QString& text) {
        Model.DeviceName = text;
        edited();
    });
    connect(btNewDevice, &QToolButton::clicked, this, &TFormESP32::newDeviceClick);
    connect(btForgetDevice, &QToolButton::clicked, this, &TFormESP32::forgetDeviceClick);
    connect(btSaveConfig, &QToolButton::clicked, this, &TFormESP32::saveConfigClick);

    auto* port = new QHBoxLayout;
    port->addWidget(new QLabel("Port:", this));
    cmbSelectComPort = new QComboBox(this);
    cmbSelectComPort->setObjectName("cmbSelectComPort");
    cmbSelectComPort->setEditable(true);
    cmbSelectComPort->setMinimumWidth(180);
    port->addWidget(cmbSelectComPort);
    btComScan = actionButton("btComScan", "Scan Ports");
    port->addWidget(btComScan);
    port->addWidget(new QLabel("Baud: ", this));
    cbBaudRates = new QComboBox(this);
    cbBaudRates->setObjectName("cbBaudRates");
    cbBaudRates->addItems(TBoardTools::BaudRates());
    port->addWidget(cbBaudRates);
    port->addStretch();
    root->addLayout(port);
    connect(cmbSelectComPort, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling) return;
        Model.Settings.cmbSelectComPort = text;
        edited();
    });
    connect(cbBaudRates, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling) return;
        Model.Settings.cbBaudRates = text;
        edited();
    });
    // The device name and details come from the model itself, the port and baud rate from its
    // settings. The port is set as edit text, so a port that is not in the list is still shown.
    pulls.push_back([this] {
        cmbSelectComPort->setEditText(Model.Settings.cmbSelectComPort);
        cbBaudRates->setCurrentText(Model.Settings.cbBaudRates);
        EdDeviceName->setText(Model.DeviceName);
        lblDeviceDetails->setText(Model.DeviceDetails);
    });
    connect(btComScan, &QToolButton::clicked, this, &TFormESP32::scanPorts);
    // Widgets in boardActions are disabled while the board is busy. Only controls whose use would
    // disturb a running operation, or start another one, belong here.
    boardActions.push_back(btNewDevice);
    boardActions.push_back(btForgetDevice);
    boardActions.push_back(btSaveConfig);
    boardActions.push_back(CbDevices);
    boardActions.push_back(btComScan);
}

// Adds a labelled line edit to a form and binds it to a string setting: typing writes to the
// model, and the pull brings the model's value back. Most text settings on these pages are made
// this way.
QLineEdit* TFormESP32::edit(QFormLayout* form, const QString& label, const char* name, QString TBoardSettings::*field,
                            bool signedNumber) {
    auto* e = new QLineEdit(form->parentWidget());
    e->setObjectName(name);
    if (signedNumber) uESP32Tool::InstallSignedNumberFilter(e);
    form->addRow(label, e);
    connect(e, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        Model.Settings.*field = text;
        edited();
    });
    pulls.push_back([this, e, field] {
        // A refresh can come while the user is in the box; not setting an equal text keeps the
        // cursor where it is.
        if (e->text() != Model.Settings.*field) e->setText(Model.Settings.*field);
    });
    return e;
}

// The counterpart of edit() for a bool setting. Its signal also fires for setChecked from a pull,
// hence the check of filling.
QCheckBox* TFormESP32::check(QFormLayout* form, const QString& caption, const char* name, bool TBoardSettings::*field) {
    auto* c = new QCheckBox(caption, form->parentWidget());
    c->setObjectName(name);
    form->addRow(c);
    connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
        if (filling) return;
        Model.Settings.*field = on;
        edited();
    });
    pulls.push_back([this, c, field] { c->setChecked(Model.Settings.*field); });
    return c;
}

// Stores the text of the chosen item, so the item texts themselves are part of the settings:
// renaming one leaves existing settings without a match.
QComboBox* TFormESP32::textChoice(QFormLayout* form, const QString& label, const char* name, const QStringList& items,
                                  QString TBoardSettings::*field, bool editable) {
    auto* c = new QComboBox(form->parentWidget());
    c->setObjectName(name);
    c->setEditable(editable);
    c->addItems(items);
    form->addRow(label, c);
    connect(c, &QComboBox::currentTextChanged, this, [this, field](const QString& text) {
        if (filling) return;
        Model.Settings.*field = text;
        edited();
    });
    pulls.push_back([c, this, field] {
        // A stored text that is not listed shows blank in a fixed list and as typed text in an
        // editable one. An audio rate of "48000" would show blank, while a flash size of "2 MB"
        // would appear as it is. The stored value is not changed in either case.
        const int i = c->findText(Model.Settings.*field);
        if (i >= 0 || !c->isEditable())
            c->setCurrentIndex(i);
        else
            c->setEditText(Model.Settings.*field);
    });
    return c;
}

// Stores the position and not the text, so the order of the items is part of the settings. For the
// I2C frequency "400000" is stored as 1; a new entry in front of it would give existing settings
// another meaning, so new ones go at the end.
QComboBox* TFormESP32::indexChoice(QFormLayout* form, const QString& label, const char* name, const QStringList& items,
                                   int TBoardSettings::*field) {
    auto* c = new QComboBox(form->parentWidget());
    c->setObjectName(name);
    c->addItems(items);
    form->addRow(label, c);
    connect(c, &QComboBox::currentIndexChanged, this, [this, field](int index) {
        if (filling) return;
        Model.Settings.*field = index;
        edited();
    });
    pulls.push_back([c, this, field] { c->setCurrentIndex(Model.Settings.*field); });
    return c;
}

// Builds the chip, identity and profile panels. Several controls are wired by hand and not with
// the helpers, because they share a row with a button or do more than store one value.
QWidget* TFormESP32::buildHardwarePage() {
    auto* page = new QWidget;
    page->setObjectName("Page1");
    auto* v = new QVBoxLayout(page);
    auto* title = new QLabel(QString::fromUtf8("\u2699 Hardware Configuration"), page);
    v->addWidget(title);

    auto* mcu = panel("MCU AND  FLASH", page);
    auto* f = new QFormLayout(mcu);
    ComboBox1 = new QComboBox(mcu);
    ComboBox1->setObjectName("ComboBox1");
    ComboBox1->addItems({"ESP32", "ESP32-S3", "ESP32-P4", "ESP32-S31"});
    btGetChipInfo = actionButton("btGetChipInfo", "Get Info");
    auto* chipRow = new QHBoxLayout;
    chipRow->addWidget(ComboBox1, 1);
    chipRow->addWidget(btGetChipInfo);
    f->addRow("MCU model :", chipRow);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& chip) {
        if (filling) return;
        // The new chip can bring changes to other settings, such as the list of flash modes, so
        // all boxes are refilled and not just the rules run.
        Model.ChangeChip(chip);
        RefreshFromModel();
    });
    cbBootloaders = new QComboBox(mcu);
    cbBootloaders->setObjectName("cbBootloaders");
    cbBootloaders->setEditable(true);
    f->addRow("Flash Mode :", cbBootloaders);
    connect(cbBootloaders, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling) return;
        Model.Settings.cbBootloaders = text;
        edited();
    });
    pulls.push_back([this] {
        ComboBox1->setCurrentText(Model.Settings.ComboBox1);
        // The flash modes depend on the model's current list, so they are refilled on each
        // refresh. The text is set last, since clearing and adding items both change it.
        cbBootloaders->clear();
        cbBootloaders->addItems(Model.Settings.cbBootloadersItems);
        cbBootloaders->setEditText(Model.Settings.cbBootloaders);
    });
    cmbFlashSize = textChoice(f, "Flash Size :", "cmbFlashSize", {"4 MB", "8 MB", "16 MB", "32 MB", "Auto detect"},
                              &TBoardSettings::cmbFlashSize, true);
    v->addWidget(mcu);
    boardActions.push_back(ComboBox1);
    boardActions.push_back(btGetChipInfo);
    // The operation receives a done callback from runBoardOperation and has to call it for the
    // window to show the result.
    connect(btGetChipInfo, &QToolButton::clicked, this,
            [this] { runBoardOperation([this](TBoardTools::TDoneFn done) { Model.GetChipInfo(done); }); });

    auto* identity = panel("Device Identity", page);
    auto* fi = new QFormLayout(identity);
    EditDevID = new QLineEdit(identity);
    EditDevID->setObjectName("EditDevID");
    btGenerateDevID = actionButton("btGenerateDevID", "Generate");
    btGenerateDevID->setToolTip("Automatically generate based on the device's mac address.");
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(EditDevID, 1);
    idRow->addWidget(btGenerateDevID);
    fi->addRow("Device Name :", idRow);
    connect(EditDevID, &QLineEdit::textEdited, this, [this](const QString& text) {
        Model.Settings.EditDevID = text;
        edited();
    });
    EditViewMAC = new QLineEdit(identity);
    EditViewMAC->setObjectName("EditViewMAC");
    EditViewMAC->setReadOnly(true);
    btGetMacAddress = actionButton("btGetMacAddress", "Get MAC");
    auto* macRow = new QHBoxLayout;
    macRow->addWidget(EditViewMAC, 1);
    macRow->addWidget(btGetMacAddress);
    fi->addRow("MAC Address :", macRow);
    // The name is a setting, while the MAC address is kept in the model outside the settings and
    // is shown read-only.
    pulls.push_back([this] {
        EditDevID->setText(Model.Settings.EditDevID);
        EditViewMAC->setText(Model.EditViewMAC);
    });
    // Both buttons start the same operation; the refresh at its end fills the name and the MAC
    // address from the model.
    for (QToolButton* b : {btGenerateDevID, btGetMacAddress}) {
        boardActions.push_back(b);
        connect(b, &QToolButton::clicked, this,
                [this] { runBoardOperation([this](TBoardTools::TDoneFn done) { Model.GetMacAddress(done); }); });
    }
    v->addWidget(identity);

    auto* profiles = panel("Hardware Profiles", page);
    pnlProfiles = profiles;
    auto* fp = new QFormLayout(profiles);
    CbHWProfiles = new QComboBox(profiles);
    CbHWProfiles->setObjectName("CbHWProfiles");
    btApplyHWProfile = actionButton("btApplyHWProfile", "Apply");
    btExportProfile = actionButton("btExportProfile", "Export...");
    btImportProfile = actionButton("btImport", "Import...");
    auto* hwRow = new QHBoxLayout;
    hwRow->addWidget(CbHWProfiles, 1);
    hwRow->addWidget(btApplyHWProfile);
    hwRow->addWidget(btImportProfile);
    hwRow->addWidget(btExportProfile);
    fp->addRow("Profile :", hwRow);
    lblHWProfileDetails = new QLabel(profiles);
    lblHWProfileDetails->setObjectName("lblHWProfileDetails");
    lblHWProfileDetails->setWordWrap(true);
    lblHWProfileDetails->setText("No hardware profiles loaded.");
    fp->addRow(lblHWProfileDetails);
    connect(CbHWProfiles, &QComboBox::currentIndexChanged, this, &TFormESP32::showHardwareProfileSummary);
    connect(btApplyHWProfile, &QToolButton::clicked, this, [this] {
        // Each item shows the file's base name and carries the full path as its data. With an
        // empty list there is no data, and the path comes out empty.
        const QString path = CbHWProfiles->currentData().toString();
        if (path.isEmpty()) {
            uDialogs::ShowMessage("ESP32 Tools", "Select a hardware profile first.", TMsgDlgType::mtInformation);
            return;
        }
        // applyHardwareProfile has already shown the error, so nothing more is said here. The
        // source name and the log line are left for a profile that was really applied.
        if (!applyHardwareProfile(path)) return;
        Model.SourceHwProfile = CbHWProfiles->currentText();
        uOutputWin::Log("Selected hardware profile applied: " + QFileInfo(path).fileName(), uESP32ChipInfo::clBoardGreen);
    });
    // The profile is applied from where it lies. If it is not among the listed files,
    // SelectHardwareProfileFile finds no match and the selection stays as it was.
    connect(btImportProfile, &QToolButton::clicked, this, [this] {
        QString path;
        if (uPrompts::GetOpenFileName("Import HW profile", uESP32Paths::HWProfilesFolder(),
                                      "Kivo Hardware Profile (*.khp);;All Files (*.*)", path) &&
            applyHardwareProfile(path))
            SelectHardwareProfileFile(path);
    });
    connect(btExportProfile, &QToolButton::clicked, this, [this] {
        QString path;
        if (!uPrompts::GetSaveFileName("Save HW Profile", uESP32Paths::HWProfilesFolder(),
                                       "Kivo Hardware Profile (*.khp)", "khp", path))
            return;
        QString error;
        if (!Model.ExportHardwareProfile(path, error)) {
            uDialogs::ShowMessage("ESP32 Tools", error, TMsgDlgType::mtError);
            return;
        }
        // The list is read again first, because a newly exported file has no entry to select yet.
        refreshHardwareProfiles();
        SelectHardwareProfileFile(path);
    });
    createBoardCodePanel(fp);
    v->addWidget(profiles);
    v->addStretch();
    return page;
}

// Builds the application, SD card, I2C and storage check panels.
QWidget* TFormESP32::buildStoragePage() {
    auto* page = new QWidget;
    page->setObjectName("Page3");
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QString::fromUtf8("\U0001F4BE Storage and SD Card"), page));

    auto* app = panel("KIVO Application", page);
    auto* fa = new QFormLayout(app);
    // The project's main file names the program; "..." picks another built one.
    auto* appFile = new QLineEdit(app);
    appFile->setObjectName("EditKivoApp");
    appFile->setReadOnly(true);
    appFile->setToolTip("Configured in the Project Explorer");
    BCButtonOpenFile = actionButton("BCButtonOpenFile", "...");
    auto* appRow = new QHBoxLayout;
    appRow->addWidget(appFile, 1);
    appRow->addWidget(BCButtonOpenFile);
    fa->addRow("App File:  ", appRow);
    pulls.push_back([this, appFile] { appFile->setText(Model.Settings.EditKivoApp); });
    connect(BCButtonOpenFile, &QToolButton::clicked, this, [this] {
        // The file dialog starts in a folder of the open project, so without a project there is
        // nothing to offer.
        if (!ProjectManager) return;
        QString file;
        if (!uPrompts::GetOpenFileName("Select a file", uESP32Paths::FlashBuildFolder(ProjectManager->ProjectFolder),
                                       "Kivo Executables (*.kxr)", file))
            return;
        // Keeps the name without the folder and the last suffix: "demo.v2.kxr" is stored as
        // "demo.v2".
        Model.Settings.EditKivoApp = QFileInfo(file).completeBaseName();
        Model.MarkModified("KIVO application changed.");
        RefreshFromModel();
    });
    v->addWidget(app);

    auto* sd = panel("SD Card", page);
    auto* fs = new QFormLayout(sd);
    check(fs, "Enable SSD", "CheckBoxSDCard", &TBoardSettings::chkSDEnable);
    indexChoice(fs, "Primary:  ", "ComboBoxDriveMaster", {"No", "Yes"}, &TBoardSettings::cmbSDDriveMaster);
    edit(fs, "MISO :", "EditSDCardMISO", &TBoardSettings::edSDMiso, true);
    edit(fs, "MOSI :", "EditSDCardMOSI", &TBoardSettings::edSDMosi, true);
    edit(fs, "SCLK :", "EditSDCardSCLK", &TBoardSettings::edSDSclk, true);
    edit(fs, "CS :", "EditSDCardCS", &TBoardSettings::edSDCs, true);
    auto* powerPin = edit(fs, "Power pin :", "edSdPowerPin", &TBoardSettings::edSDPowerPin, true);
    auto* powerOn = indexChoice(fs, "Power on :", "cbSdPowerOn", {"LOW", "HIGH"}, &TBoardSettings::cmbSDPowerOn);
    auto* keyboard = check(fs, "USB keyboard", "chkUsbKeyboard", &TBoardSettings::chkUsbKeyboard);
    keyboard->setToolTip("Keyboard on the USB-A port: Input.map(action, \"LEFT\") uses the same key names as on "
                         "the computer");
    // The ESP32-S31's own storage controls.
    pulls.push_back([this, fs, powerPin, powerOn, keyboard] {
        // Hides the whole row, label included, for the other chips; the settings behind the rows
        // keep their values. This can be a pull because a change of chip goes through
        // RefreshFromModel.
        const bool s31 = Model.Settings.ComboBox1 == "ESP32-S31";
        fs->setRowVisible(powerPin, s31);
        fs->setRowVisible(powerOn, s31);
        fs->setRowVisible(keyboard, s31);
    });
    v->addWidget(sd);

    auto* i2c = panel("I2C Bus", page);
    auto* fc = new QFormLayout(i2c);
    indexChoice(fc, "Port :", "ComboBoxI2CPort", {"0", "1"}, &TBoardSettings::cmbI2CPort);
    edit(fc, "SDA :", "EditI2CSDA", &TBoardSettings::edI2CSda, true);
    edit(fc, "SCL :", "EditI2CSCL", &TBoardSettings::edI2CScl, true);
    indexChoice(fc, "Freq :", "ComboBoxI2CFreq", {"100000", "400000"}, &TBoardSettings::cmbI2CFreq);
    v->addWidget(i2c);

    // From here on this local name hides the method check(), so check boxes for this page have to
    // be added above.
    auto* check = panel("LittleFS Storage Check", page);
    auto* cv = new QVBoxLayout(check);
    btBuildLittleFS = actionButton("btBuildLittleFS", "Check Storage");
    cv->addWidget(btBuildLittleFS, 0, Qt::AlignLeft);
    pnDiskStatus = new QWidget(check);
    pnDiskStatus->setObjectName("pnDiskStatus");
    auto* dv = new QVBoxLayout(pnDiskStatus);
    shBarBackground = new QLabel(pnDiskStatus);
    shBarBackground->setObjectName("shBarBackground");
    shBarBackground->setFixedSize(320, 14);
    shBarBackground->setStyleSheet("background: #484646;");
    // The used part is a child of the background bar and starts with width 0; the report below
    // gives it its width in pixels.
    shBarUsed = new QLabel(shBarBackground);
    shBarUsed->setObjectName("shBarUsed");
    shBarUsed->setGeometry(0, 0, 0, 14);
    lblDiskInfo = new QLabel(pnDiskStatus);
    lblDiskInfo->setObjectName("lblDiskInfo");
    dv->addWidget(shBarBackground);
    dv->addWidget(lblDiskInfo);
    pnDiskStatus->hide();
    cv->addWidget(pnDiskStatus);
    v->addWidget(check);
    boardActions.push_back(btBuildLittleFS);
    connect(btBuildLittleFS, &QToolButton::clicked, this, [this] {
        // The check may end after the window is closed. The guarded pointer turns null then, and
        // the callback returns without touching any widget.
        const QPointer<TFormESP32> self(this);
        UpdateBusyState();
        // The bar's width of 320 is handed over so that the report can give the used part in
        // pixels of this bar.
        Model.CheckStorage(shBarBackground->width(), [self](bool ok, const TStorageReport& r) {
            if (!self) return;
            self->RefreshFromModel();
            // After a failed check the bar and its label keep what they last showed, or stay
            // hidden if no check has succeeded yet.
            if (!ok) return;
            self->pnDiskStatus->show();
            self->shBarUsed->setGeometry(0, 0, r.BarWidth, self->shBarBackground->height());
            self->shBarUsed->setStyleSheet("background: " + uIDETheme::ToQColor(r.BarColour).name() + ";");
            self->lblDiskInfo->setText(r.Label);
            self->lblDiskInfo->setStyleSheet("color: " + uIDETheme::ToQColor(r.LabelColour).name() + ";");
        });
    });
    v->addStretch();
    return page;
}

// Builds the WiFi, MQTT and NTP panels. Addresses and names are plain text here and are not
// checked while typing.
QWidget* TFormESP32::buildNetworkPage() {
    auto* page = new QWidget;
    page->setObjectName("Page4");
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QString::fromUtf8("\U0001F310 Network Configuration"), page));
    auto* wifi = panel("WiFi", page);
    auto* fw = new QFormLayout(wifi);
    check(fw, "Enable WiFi", "CheckBoxWiFiEnable", &TBoardSettings::chkWifiEnable);
    edit(fw, "SSID :", "EditWiFiSSID", &TBoardSettings::edWifiSSID);
    // Password mode hides the characters on screen only; the setting receives the text as typed.
    edit(fw, "Password :", "edWifiPassword", &TBoardSettings::edWifiPassword)->setEchoMode(QLineEdit::Password);
    check(fw, "Static IP", "chkWifiStatic", &TBoardSettings::chkWifiStatic);
    edit(fw, "IPv4 :", "edWifiIPv4", &TBoardSettings::edWifiIPv4);
    edit(fw, "Subnet :", "edWifiSubnet", &TBoardSettings::edWifiSubnet);
    edit(fw, "Gateway :", "edWifiGateway", &TBoardSettings::edWifiGateway);
    edit(fw, "DNS 1 :", "edWifiDns1", &TBoardSettings::edWifiDns1);
    edit(fw, "DNS 2 :", "edWifiDns2", &TBoardSettings::edWifiDns2);
    v->addWidget(wifi);

    auto* mqtt = panel("MQTT", page);
    auto* fm = new QFormLayout(mqtt);
    check(fm, "Enable MQTT", "CheckBoxMQTTEnable", &TBoardSettings::chkMQTTEnable);
    edit(fm, "Server :", "EditMQTTServer", &TBoardSettings::edMQTTServer);
    edit(fm, "Port :", "EditMQTTPort", &TBoardSettings::edMQTTPort, true);
    edit(fm, "Client ID :", "EditMQTTID", &TBoardSettings::EditMQTTID);
    edit(fm, "User :", "edMQTTUser", &TBoardSettings::edMQTTUser);
    edit(fm, "Password :", "edMQTTPassword", &TBoardSettings::edMQTTPassword)->setEchoMode(QLineEdit::Password);
    indexChoice(fm, "QoS :", "cmbMQTTQoS", {"0", "1", "2"}, &TBoardSettings::cmbMQTTQoS);
    check(fm, "Retain", "chkMQTTRetain", &TBoardSettings::chkMQTTRetain);
    check(fm, "Clean session", "chkMQTTClean", &TBoardSettings::chkMQTTClean);
    edit(fm, "Will topic :", "edMQTTWillTopic", &TBoardSettings::edMQTTWillTopic);
    edit(fm, "Will message :", "edMQTTWillMessage", &TBoardSettings::edMQTTWillMessage);
    indexChoice(fm, "Will QoS :", "cmbMQTTWillQoS", {"0", "1", "2"}, &TBoardSettings::cmbMQTTWillQoS);
    check(fm, "Will retain", "chkMQTTWillRetain", &TBoardSettings::chkMQTTWillRetain);
    check(fm, "Send the time", "chkMQTTTimeSend", &TBoardSettings::chkMQTTTimeSend);
    auto* interval = new QLineEdit(mqtt);
    interval->setObjectName("spMQTTTimeInterval");
    uESP32Tool::InstallSignedNumberFilter(interval);
    fm->addRow("Time interval (ms) :", interval);
    connect(interval, &QLineEdit::textEdited, this, [this](const QString& text) {
        bool ok = false;
        // An empty box, a lone "-" or a number beyond 64 bits does not convert, and the model then
        // keeps its last value. Clearing a box that held 5000 leaves 5000 stored, and the next
        // refresh shows it again.
        const qint64 v = text.toLongLong(&ok);
        if (ok) Model.Settings.spMQTTTimeInterval = v;
        edited();
    });
    pulls.push_back([this, interval] { interval->setText(QString::number(Model.Settings.spMQTTTimeInterval)); });
    check(fm, "Send the status", "chkMQTTStatusSend", &TBoardSettings::chkMQTTStatusSend);
    v->addWidget(mqtt);

    auto* ntp = panel("NTP", page);
    auto* fn = new QFormLayout(ntp);
    check(fn, "Enable NTP", "CheckBoxNTPEnable", &TBoardSettings::chkNTPEnable);
    edit(fn, "Server :", "EditNTPServer", &TBoardSettings::edNTPServer);
    v->addWidget(ntp);
    v->addStretch();
    return page;
}

// Builds the summary grid and the buttons that send things to the board or to a card. The captions
// are fixed here, while the values start as "-" and are filled by RefreshDeploySummary.
QWidget* TFormESP32::buildDeployPage() {
    auto* page = new QWidget;
    page->setObjectName("Page6");
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(QString::fromUtf8("\U0001F680Deploy to Device"), page));

    auto* summary = panel("Deploy Summary", page);
    summary->setObjectName("BCPanel11");
    auto* grid = new QGridLayout(summary);
    grid->setVerticalSpacing(4);
    // The lines as the summary gives them: eight on the left, eight on the right.
    const uESP32DeploySummary::TDeploySummary shape = uESP32DeploySummary::BuildDeploySummary(Model);
    for (std::size_t i = 0; i < shape.Lines.size(); ++i) {
        const int column = i < 8 ? 0 : 2;
        const int row = int(i % 8) + ((i % 8) >= 5 && i < 8 ? 1 : 0) + (i >= 10 ? 1 : 0);
        auto* caption = new QLabel(shape.Lines[i].Caption, summary);
        caption->setStyleSheet("color: #9AA0AE; font-size: 9pt;");
        auto* value = new QLabel("-", summary);
        value->setObjectName(shape.Lines[i].Name);
        value->setStyleSheet("color: #D6DAE2; font-size: 9pt;");
        grid->addWidget(caption, row, column);
        grid->addWidget(value, row, column + 1);
        // Value labels are collected in the order of the summary's lines, and the refresh matches
        // them by index.
        summaryValues.push_back(value);
    }
    grid->setRowMinimumHeight(5, 8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    lblSumWarnings = new QLabel(summary);
    lblSumWarnings->setObjectName("lblSumWarnings");
    lblSumWarnings->setWordWrap(true);
    lblSumWarnings->setStyleSheet(colourStyle(uESP32DeploySummary::clWarnings));
    grid->addWidget(lblSumWarnings, 10, 0, 1, 4);
    v->addWidget(summary);

    auto* firmware = panel("Firmware and Program", page);
    auto* fh = new QHBoxLayout(firmware);
    btFlashFirmware = actionButton("btFlashFirmware", "Flash Firmware");
    btUploadProgram = actionButton("btUploadProgram", "Upload Program");
    fh->addWidget(btFlashFirmware);
    fh->addWidget(btUploadProgram);
    fh->addStretch();
    v->addWidget(firmware);
    connect(btFlashFirmware, &QToolButton::clicked, this,
            [this] { runBoardOperation([this](TBoardTools::TDoneFn done) { Model.FlashFirmwarePausingMonitor(done); }); });
    connect(btUploadProgram, &QToolButton::clicked, this,
            [this] { runBoardOperation([this](TBoardTools::TDoneFn done) { Model.UploadProgram(done); }); });

    auto* card = panel("SD Card", page);
    auto* cg = new QGridLayout(card);
    btCopyToSDCard = actionButton("btCopyToSDCard", "Copy to SD Card");
    btSDLoader = actionButton("btSDLoader", "SD Loader");
    lblCopyToSDState = new QLabel(card);
    lblCopyToSDState->setObjectName("lblCopyToSDState");
    lblCopyToSDState->setWordWrap(true);
    lblSDLoaderState = new QLabel(card);
    lblSDLoaderState->setObjectName("lblSDLoaderState");
    lblSDLoaderState->setWordWrap(true);
    cg->addWidget(btCopyToSDCard, 0, 0);
    cg->addWidget(lblCopyToSDState, 0, 1);
    cg->addWidget(btSDLoader, 1, 0);
    cg->addWidget(lblSDLoaderState, 1, 1);
    cg->setColumnStretch(1, 1);
    v->addWidget(card);
    connect(btCopyToSDCard, &QToolButton::clicked, this, [this] {
        // The model calls this when it needs a card and gets the drive back through the last
        // parameter; false means that the user chose none. Passing the dialog in this way keeps
        // the model free of widgets.
        Model.CopyToSDCard([this](const QString& appName, int files, std::int64_t bytes, TSDCardDrive& drive) {
            return uESP32SDCard::ChooseSDCard(this, appName, files, bytes, drive);
        });
        // CopyToSDCard takes no done callback, so the window is refreshed when the call returns.
        RefreshFromModel();
    });
    connect(btSDLoader, &QToolButton::clicked, this,
            [this] { runBoardOperation([this](TBoardTools::TDoneFn done) { Model.SendSDLoader(done); }); });
    // The casts give the list one element type, as the range loop cannot deduce it from other
    // pointers to a base class.
    for (QWidget* w : {static_cast<QWidget*>(btFlashFirmware), static_cast<QWidget*>(btUploadProgram),
                       static_cast<QWidget*>(btCopyToSDCard), static_cast<QWidget*>(btSDLoader)})
        boardActions.push_back(w);
    v->addStretch();
    return page;
}

// Builds the audio page and collects its fields into groups that are enabled together, depending
// on the backend.
QWidget* TFormESP32::buildAudioPage() {
    auto* page = new QWidget;
    page->setObjectName("PageAudio");
    auto* v = new QVBoxLayout(page);
    v->addWidget(new QLabel(" Audio Configuration", page));
    auto* top = new QFormLayout;
    v->addLayout(top);
    check(top, "Enable audio hardware", "CheckBoxAudioEnable", &TBoardSettings::chkAudioEnable);
    auto* hardware = panel("Audio hardware", page);
    auto* fh = new QFormLayout(hardware);
    QWidget* general[] = {
        textChoice(fh, "Backend:", "CbAudioBackend", {"null", "i2s", "buzzer"}, &TBoardSettings::cmbAudioBackend, false),
        textChoice(fh, "Rate:", "CbAudioSampleRate", {"22050", "44100"}, &TBoardSettings::cmbAudioSampleRate, false),
        edit(fh, "Frames:", "EdAudioBlockFrames", &TBoardSettings::edAudioBlockFrames, true)};
    v->addWidget(hardware);
    auto* buzzer = panel("Buzzer", page);
    auto* fb = new QFormLayout(buzzer);
    QWidget* buzzerPin = edit(fb, "GPIO:", "EdAudioBuzzerPin", &TBoardSettings::edAudioBuzzerPin, true);
    v->addWidget(buzzer);
    auto* pins = panel("I2S pins", page);
    auto* fp = new QFormLayout(pins);
    std::vector<QWidget*> i2s = {edit(fp, "Port:", "EdAudioI2SPort", &TBoardSettings::edAudioI2SPort, true),
                                 edit(fp, "MCLK:", "EdAudioMCLK", &TBoardSettings::edAudioMclk, true),
                                 edit(fp, "BCLK:", "EdAudioBCLK", &TBoardSettings::edAudioBclk, true),
                                 edit(fp, "WS/LRCK:", "EdAudioWS", &TBoardSettings::edAudioWs, true),
                                 edit(fp, "DOUT:", "EdAudioDOUT", &TBoardSettings::edAudioDout, true),
                                 edit(fp, "DIN:", "EdAudioDIN", &TBoardSettings::edAudioDin, true),
                                 edit(fp, "MCLK multiple:", "EdAudioMCLKMultiple", &TBoardSettings::edAudioMclkMultiple,
                                      true),
                                 check(fp, "Stereo output", "CheckBoxAudioStereo", &TBoardSettings::chkAudioStereo)};
    v->addWidget(pins);
    auto* task = panel("Render task", page);
    auto* ft = new QFormLayout(task);
    // The render task's fields sit in their own panel but join the I2S group, so they are enabled
    // and disabled with the I2S pins.
    i2s.push_back(
        textChoice(ft, "Core:", "CbAudioTaskCore", {"opposite", "0", "1"}, &TBoardSettings::cmbAudioTaskCore, false));
    i2s.push_back(edit(ft, "Priority:", "EdAudioTaskPriority", &TBoardSettings::edAudioTaskPriority, true));
    i2s.push_back(edit(ft, "", "EdAudioTaskStack", &TBoardSettings::edAudioTaskStack, true));
    v->addWidget(task);
    v->addStretch();
    // Enabled or disabled by the backend, never hidden.
    rules.push_back([this, general, i2s, buzzerPin] {
        // The states are worked out anew on each run, so a change of backend takes effect on the
        // edit itself. The rule holds its own copies of the widget groups, as the local ones end
        // with this function.
        const TAudioControlStates states = AudioControlStates(Model.Settings);
        for (QWidget* w : general) w->setEnabled(states.General);
        for (QWidget* w : i2s) w->setEnabled(states.I2S);
        buzzerPin->setEnabled(states.Buzzer);
    });
    return page;
}

// Loads a profile into the model and shows the result. An empty path gives false without a
// message; a file that cannot be applied gives false after its error was shown, and then the model
// is not marked and the boxes are not refilled.
bool TFormESP32::applyHardwareProfile(const QString& path) {
    if (path.isEmpty()) return false;
    QString error;
    if (!Model.ApplyHardwareProfileFile(path, error)) {
        uDialogs::ShowMessage("ESP32 Tools", error, TMsgDlgType::mtError);
        return false;
    }
    Model.MarkModified("Hardware profile applied.");
    RefreshFromModel();
    return true;
}

// To be called after a handler has written its value to the model. It runs the rules but no pulls,
// so the box the user is typing in is never rewritten by its own edit.
void TFormESP32::edited() {
    if (filling) return;
    for (const auto& rule : rules) rule();
    // Building the summary on each keystroke is spared while its page is hidden; SelectPage brings
    // it up to date when the page is opened.
    if (CurrentPageButton == btDeploy) RefreshDeploySummary();
}

// Shows the model's whole state. The pulls run in the order in which the pages registered them,
// and the rules and the device list follow.
void TFormESP32::RefreshFromModel() {
    filling = true;
    for (const auto& pull : pulls) pull();
    for (const auto& rule : rules) rule();
    refreshDeviceList();
    // Switched off outright and not restored, so this method must not be called in the middle of
    // another fill.
    filling = false;
    RefreshDeploySummary();
}

void TFormESP32::refreshDeviceList() {
    // Runs inside RefreshFromModel, where filling is already on. Restoring the old value keeps it
    // on for the caller.
    const bool was = filling;
    filling = true;
    CbDevices->clear();
    TESP32DeviceStore& devices = Model.DeviceStore();
    for (int i = 0; i < devices.Count(); ++i) {
        const TESP32Device d = devices.GetDevice(i);
        CbDevices->addItem(TESP32DeviceStore::DisplayName(d), d.ProfileId);
    }
    // No selected profile, or one that is not in the store, gives index -1 and an empty box.
    CbDevices->setCurrentIndex(Model.SelectedProfileId.isEmpty() ? -1 : CbDevices->findData(Model.SelectedProfileId));
    btForgetDevice->setEnabled(CbDevices->currentIndex() >= 0 && !uESP32ChipInfo::ESP32Busy());
    // Details that the model does supply were set by the pull and are left standing, even with no
    // device selected.
    if (CbDevices->currentIndex() < 0 && Model.DeviceDetails.isEmpty()) lblDeviceDetails->setText("No device selected.");
    filling = was;
}

// Reads the profile folder again and keeps the selection by name. It is called at the start and
// after an export.
void TFormESP32::refreshHardwareProfiles() {
    const QString current = CbHWProfiles->currentText();
    // Blocks the signal that would read a profile's summary on each step of the refill; the call
    // at the end does it once for the final selection.
    const QSignalBlocker quiet(CbHWProfiles);
    CbHWProfiles->clear();
    QDir().mkpath(uESP32Paths::HWProfilesFolder());  // a folder that cannot be made lists nothing
    for (const QString& file : uESP32HWProfiles::ListHardwareProfiles(uESP32Paths::HWProfilesFolder()))
        CbHWProfiles->addItem(QFileInfo(file).completeBaseName(), file);
    const int i = CbHWProfiles->findText(current);
    // The earlier choice if it is still there, else the first profile, else none. If "BoardA" was
    // selected and its file is gone, index 0 is taken.
    CbHWProfiles->setCurrentIndex(i >= 0 ? i : CbHWProfiles->count() > 0 ? 0 : -1);
    CbHWProfiles->setEnabled(CbHWProfiles->count() > 0);
    btApplyHWProfile->setEnabled(CbHWProfiles->isEnabled());
    showHardwareProfileSummary();
}

void TFormESP32::showHardwareProfileSummary() {
    const QString path = CbHWProfiles->currentData().toString();
    // Also the case when nothing is selected, since the current data is then empty.
    if (path.isEmpty()) {
        lblHWProfileDetails->setText("No hardware profiles found in HWProfiles.");
        return;
    }
    const QString summary = uESP32HWProfiles::HardwareProfileSummary(path);
    lblHWProfileDetails->setText(summary.isEmpty() ? QString("Unable to read profile summary.") : summary);
}

// Selects the entry for a file and leaves the selection alone if there is none.
void TFormESP32::SelectHardwareProfileFile(const QString& path) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < CbHWProfiles->count(); ++i) {
        // Both sides are made absolute and compared without regard to case, since a file dialog
        // and a folder listing can write the same path differently.
        if (QFileInfo(CbHWProfiles->itemData(i).toString()).absoluteFilePath().compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        CbHWProfiles->setCurrentIndex(i);
        // Called directly because setCurrentIndex emits nothing when the index is already current.
        // A profile exported again over its own file would otherwise keep its old summary on
        // screen.
        showHardwareProfileSummary();
        return;
    }
}

void TFormESP32::RefreshDeploySummary() {
    RefreshBoardCodePanel();
    // The labels exist only once the deploy page is built; an earlier call stops here.
    if (summaryValues.empty()) return;
    const uESP32DeploySummary::TDeploySummary s = uESP32DeploySummary::BuildDeploySummary(Model);
    // Bounded by both sizes, so a summary with more or fewer lines than at build time neither runs
    // past the labels nor past the lines.
    for (std::size_t i = 0; i < s.Lines.size() && i < summaryValues.size(); ++i) {
        summaryValues[i]->setText(s.Lines[i].Text);
        // setStyleSheet replaces the whole style, so the font size has to be given again with the
        // colour.
        summaryValues[i]->setStyleSheet(colourStyle(s.Lines[i].Colour) + " font-size: 9pt;");
    }
    lblSumWarnings->setText(s.WarningsText.trimmed());
    lblSumWarnings->setStyleSheet(colourStyle(s.WarningsColour));
    const TBoardTools::TSDCardStates cards = Model.SDCardStates();
    lblCopyToSDState->setText(cards.CopyText);
    lblCopyToSDState->setStyleSheet("color: " + uIDETheme::ToQColor(cards.CopyColour).name() + ";");
    lblSDLoaderState->setText(cards.LoaderText);
    lblSDLoaderState->setStyleSheet("color: " + uIDETheme::ToQColor(cards.LoaderColour).name() + ";");
    // Both conditions are needed: the state allows the loader and no board operation is running.
    // UpdateBusyState applies the same pair.
    btSDLoader->setEnabled(cards.LoaderEnabled && !uESP32ChipInfo::ESP32Busy());
}

// Marks the button of the chosen page and shows that page.
void TFormESP32::SelectPage(QToolButton* button) {
    // The position in this list is the index in Notebook1, so btDeploy stands at 3 although its
    // button is the last in the row.
    const QToolButton* order[] = {btConfigDevice, btConfigSDCard, btConfigWiFi, btDeploy, btConfigDisplay, btConfigAudio};
    for (int i = 0; i < 6; ++i) {
        auto* b = const_cast<QToolButton*>(order[i]);
        uIDETheme::StyleButton(b, 4, b == button);
        if (b == button) Notebook1->setCurrentIndex(i);
    }
    CurrentPageButton = button;
    // edited() skips the summary while another page is open, so it is built again on arrival.
    if (button == btDeploy) RefreshDeploySummary();
}

// Runs from the timer as well as around each operation, so it has to stay cheap and give the same
// result when repeated.
void TFormESP32::UpdateBusyState() {
    const bool busy = uESP32ChipInfo::ESP32Busy();
    for (QWidget* w : boardActions) w->setEnabled(!busy);
    // The loop has just enabled everything, including two buttons with conditions of their own:
    // Forget needs a selected device and SD Loader a state that allows it. They are set again
    // after the loop for that reason.
    if (!busy) {
        btForgetDevice->setEnabled(CbDevices->currentIndex() >= 0);
        btSDLoader->setEnabled(Model.SDCardStates().LoaderEnabled);
    }
}

// Starts an operation and hands it the callback that ends it. The result flag is ignored on
// purpose of display: the window is refreshed after a failure just as after a success.
void TFormESP32::runBoardOperation(const std::function<void(TBoardTools::TDoneFn)>& operation) {
    const QPointer<TFormESP32> self(this);
    operation([self](bool) {
        // The window may be gone when the operation ends, and then there is nothing to refresh.
        if (!self) return;
        self->RefreshFromModel();
        self->UpdateBusyState();
    });
    // Disables the buttons at once if the operation is still running, without waiting up to 200 ms
    // for the timer.
    UpdateBusyState();
}

// Lists the ports again while keeping a useful choice in the box.
void TFormESP32::scanPorts() {
    const QString current = cmbSelectComPort->currentText().trimmed();
    QStringList ports;
    const QString selected = TBoardTools::ScanPorts(current, ports);
    // Clearing the list empties the box and adding items selects the first one; filling keeps both
    // from being stored as the user's port.
    filling = true;
    cmbSelectComPort->clear();
    cmbSelectComPort->addItems(ports);
    filling = false;
    // With nothing listed the box keeps what it had.
    const QString keep = selected.isEmpty() ? current : selected;
    cmbSelectComPort->setEditText(keep);
    // Setting the text above emits a signal only if it changes the box. When the port to keep is
    // also the first in the list, addItems has already put it there with filling on, so the
    // handler never stored it and this does.
    if (keep != Model.Settings.cmbSelectComPort) {
        Model.Settings.cmbSelectComPort = keep;
        edited();
    }
}

// Gathers the devices of the other recent projects. Devices of one file are added one after
// another, and newDeviceClick relies on that to group them.
std::vector<TFormESP32::TDeviceCopySource> TFormESP32::CollectCopySources() const {
    std::vector<TDeviceCopySource> sources;
    if (!ProjectManager) return sources;
    const QString current = expandedFolder(ProjectManager->ProjectFolder);
    for (const TRecentProjectInfo& recent : uSettingsManagerIDE::LoadRecentProjects()) {
        const QString folder = expandedFolder(recent.Path);
        // The open project is left out, as its devices are already in the device box.
        if (folder.compare(current, Qt::CaseInsensitive) == 0) continue;
        const QString file = uESP32Paths::DeviceProfilesFile(folder);
        // A project that is gone or has no saved devices is passed over.
        if (!QFileInfo::exists(file)) continue;
        TESP32DeviceStore store(file);
        store.Load();
        for (int i = 0; i < store.Count(); ++i) sources.push_back({recent.Name, folder, file, store.GetDevice(i)});
    }
    return sources;
}

// With nothing to copy from, an empty profile is made at once; otherwise a menu offers the empty
// profile and a submenu for each project.
void TFormESP32::newDeviceClick() {
    const std::vector<TDeviceCopySource> sources = CollectCopySources();
    if (sources.empty()) {
        Model.NewEmptyProfile();
        return;
    }
    // The menu is made once and emptied before each use.
    if (!NewDeviceMenu) NewDeviceMenu = new QMenu(this);
    NewDeviceMenu->clear();
    NewDeviceMenu->addAction("Empty profile", this, [this] { Model.NewEmptyProfile(); });
    NewDeviceMenu->addSeparator();
    QMenu* sub = nullptr;
    QString subFile;
    for (const TDeviceCopySource& source : sources) {
        // A change of file starts a new submenu. The file and not the project name decides,
        // because two projects can have the same name.
        if (!sub || source.ProfilesFile != subFile) {
            QString name = source.ProjectName;
            for (const TDeviceCopySource& other : sources)
                if (other.ProjectName.compare(source.ProjectName, Qt::CaseInsensitive) == 0 &&
                    other.ProfilesFile != source.ProfilesFile) {
                    // Projects with the same name are told apart by their last two folders:
                    // "Blink" in /work/a/Blink becomes "Blink  (a/Blink)".
                    const QFileInfo info(source.ProjectFolder);
                    name += "  (" + QFileInfo(info.path()).fileName() + "/" + info.fileName() + ")";
                    // One match is enough; going on would add the folders again for each further
                    // device of the other project.
                    break;
                }
            sub = NewDeviceMenu->addMenu(uESP32Tool::MenuCaption("From " + name));
            subFile = source.ProfilesFile;
        }
        const QString caption = source.Device.Name + "  (" + source.Device.Chip + ")";
        // The source is captured by value, since popup() returns at once and the list is gone by
        // the time an entry is chosen.
        sub->addAction(uESP32Tool::MenuCaption(caption), this, [this, source] {
            // Qt does not support exceptions that leave a slot, so the error is caught here and
            // shown.
            try {
                Model.CopyProfileFrom(source.ProjectName, source.Device);
            } catch (const std::exception& e) {
                uDialogs::ShowMessage("ESP32 Tools", QString::fromUtf8(e.what()), TMsgDlgType::mtError);
            }
            RefreshFromModel();
        });
    }
    NewDeviceMenu->popup(btNewDevice->mapToGlobal(btNewDevice->rect().bottomLeft()));
}

void TFormESP32::forgetDeviceClick() {
    const QString id = CbDevices->currentData().toString();
    // Stops for an empty box and for a profile that is no longer in the store, before the user is
    // asked anything.
    if (id.isEmpty() || Model.DeviceStore().IndexOfProfileId(id) < 0) return;
    if (!uPrompts::ConfirmDestructive("ESP32 Tools", "Forget device \"" + CbDevices->currentText() + "\"?")) return;
    Model.ForgetDevice(id);
    RefreshFromModel();
}

// An error while saving is shown, and the boxes are refreshed in either case so that they match
// what the model holds.
void TFormESP32::saveConfigClick() {
    try {
        Model.SaveDeviceProfile();
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("ESP32 Tools", QString::fromUtf8(e.what()), TMsgDlgType::mtError);
    }
    RefreshFromModel();
}

// Tells whether the window may close. An exception counts as no, so the window stays open with its
// unsaved changes.
bool TFormESP32::FormClose() {
    try {
        return Model.ConfirmUnsavedChanges();
    } catch (const std::exception& e) {
        uDialogs::ShowMessage("ESP32 Tools", "Error closing ESP32 Tools: " + QString::fromUtf8(e.what()),
                              TMsgDlgType::mtError);
        return false;
    }
}

// Follows the window from one dock to another. The filter is removed from the old dock, so closing
// that one no longer asks about this window's changes, and is not installed again for the same
// dock.
void TFormESP32::watchDock() {
    // The dock around the window is the one that closes.
    QWidget* dock = HoldingDock(this);
    if (dock == watchedDock) return;
    if (watchedDock) watchedDock->removeEventFilter(this);
    watchedDock = dock;
    if (dock) dock->installEventFilter(this);
}

// A change of parent can mean another dock, so the watch is renewed. Both cases only look at the
// event, and the base class still handles it.
bool TFormESP32::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange) watchDock();
    if (event->type() == QEvent::WindowActivate) RefreshBoardCodePanel();
    return QWidget::event(event);
}

// The project is checked on each show, as another one may have been opened while the window was
// hidden.
void TFormESP32::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchDock();
    EnsureProjectLoaded();
}

// Loads only when the folder differs from the one loaded last, so showing the window again does
// not reload the same project. With no project open it does nothing.
void TFormESP32::EnsureProjectLoaded() {
    // Made before a project was open, or for another one.
    if (ProjectManager && Model.LoadedProjectFolder != ProjectManager->ProjectFolder) Model.LoadProjectDevices();
}

bool TFormESP32::eventFilter(QObject* watched, QEvent* event) {
    // The pointer entering one of these widgets refreshes the panel, and the event then goes on as
    // usual.
    if (event->type() == QEvent::Enter &&
        (watched == pnlProfiles || watched == btEditBoardCode || watched == cbUseBoardCode))
        RefreshBoardCodePanel();
    // The order of the tests matters: FormClose can ask the user, so it is reached only for a
    // close of the watched dock.
    if (watched == watchedDock && event->type() == QEvent::Close && !FormClose()) {
        // Ignoring the event tells Qt that the close was refused, and returning true keeps the
        // dock from handling it and accepting it after all.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
