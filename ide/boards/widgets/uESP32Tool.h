// ESP32 Tools: the window over the board-tools model. Its boxes mirror the
// model's settings (a box's object name is the setting's name), its buttons
// run the model's operations, and it may close while one of them runs: the
// model, not the window, holds the board.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "boards/uESP32Board.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;
class QTimer;
class QVBoxLayout;

class TFormESP32 : public QWidget {
    Q_OBJECT
public:
    TFormESP32(TBoardTools& model, QWidget* parent = nullptr);
    ~TFormESP32() override;

    // Refills every box from the model.
    void RefreshFromModel();
    // Selects the listed hardware profile of that file; a file not listed changes nothing.
    void SelectHardwareProfileFile(const QString& path);
    // The boards of the open project, unless they are shown already.
    void EnsureProjectLoaded();
    void RefreshDeploySummary();
    void SelectPage(QToolButton* button);
    // Closing asks about unsaved settings; false keeps the window open.
    bool FormClose();
    // The board operations' buttons follow the busy count.
    void UpdateBusyState();
    // A board of another project offered by "New".
    struct TDeviceCopySource {
        QString ProjectName, ProjectFolder, ProfilesFile;
        TESP32Device Device;
    };
    std::vector<TDeviceCopySource> CollectCopySources() const;

    TBoardTools& Model;

    // Devices and port.
    QComboBox *CbDevices, *cmbSelectComPort, *cbBaudRates;
    QLineEdit* EdDeviceName;
    QToolButton *btNewDevice, *btForgetDevice, *btSaveConfig, *btComScan;
    QLabel* lblDeviceDetails;
    QMenu* NewDeviceMenu = nullptr;
    // Pages.
    QToolButton *btConfigDevice, *btConfigSDCard, *btConfigWiFi, *btDeploy, *btConfigDisplay, *btConfigAudio;
    QToolButton* CurrentPageButton = nullptr;
    QStackedWidget* Notebook1;
    // Hardware.
    QComboBox *ComboBox1, *cbBootloaders, *cmbFlashSize, *CbHWProfiles;
    QLineEdit *EditDevID, *EditViewMAC;
    QToolButton *btGetChipInfo, *btGenerateDevID, *btGetMacAddress, *btApplyHWProfile, *btExportProfile,
        *btImportProfile;
    QLabel* lblHWProfileDetails;
    // The board's code (Code/Boards) and the main file's import of Board.gen.kvo.
    QGroupBox* pnlProfiles = nullptr;
    QLabel *lblBoardCodeValue = nullptr, *lblBoardCodeNote = nullptr;
    QToolButton* btEditBoardCode = nullptr;
    QCheckBox* cbUseBoardCode = nullptr;
    void RefreshBoardCodePanel();
    // Storage.
    QToolButton *btBuildLittleFS, *BCButtonOpenFile;
    QWidget* pnDiskStatus;
    QLabel *lblDiskInfo, *shBarUsed, *shBarBackground;
    // Display.
    QComboBox *CbControllerModel, *cbDisplayBus, *CbSPIHost, *CbSPIMode, *CbFrequencyWrite, *CbFrequencyRead,
        *CbDMAChannel;
    QLabel* Label78;
    // Shows, hides and captions the display page's boxes for the selected bus.
    void ApplyDisplayBusLayout();
    // Deploy.
    QToolButton *btFlashFirmware, *btUploadProgram, *btCopyToSDCard, *btSDLoader;
    QLabel *lblCopyToSDState, *lblSDLoaderState, *lblSumWarnings;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildDevicePanel(QVBoxLayout* root);
    QWidget* buildHardwarePage();
    QWidget* buildStoragePage();
    QWidget* buildNetworkPage();
    QWidget* buildDeployPage();
    QWidget* buildDisplayPage();
    QWidget* buildAudioPage();
    QToolButton* actionButton(const QString& name, const QString& caption);
    QLineEdit* edit(QFormLayout* form, const QString& label, const char* name, QString TBoardSettings::*field,
                    bool signedNumber = false);
    QCheckBox* check(QFormLayout* form, const QString& caption, const char* name, bool TBoardSettings::*field);
    QComboBox* textChoice(QFormLayout* form, const QString& label, const char* name, const QStringList& items,
                          QString TBoardSettings::*field, bool editable);
    QComboBox* indexChoice(QFormLayout* form, const QString& label, const char* name, const QStringList& items,
                           int TBoardSettings::*field);
    void edited();
    void displayChoiceChanged();
    QWidget* displayCell(QWidget* parent, const QString& label, QWidget* box, const QString& hint = {});
    QLineEdit* displayEdit(QWidget* parent, const char* name, QString TDisplaySettings::*field, bool signedNumber);
    QLineEdit* displayEdit(QWidget* parent, const QString& name, std::function<QString&(TDisplaySettings&)> field,
                           bool signedNumber);
    QCheckBox* displayCheck(QWidget* parent, const char* name, const QString& caption, bool TDisplaySettings::*field);
    QComboBox* displayChoice(QWidget* parent, const char* name, const QStringList& items,
                             QString TDisplaySettings::*field, bool editable);
    void createBoardCodePanel(QFormLayout* form);
    void refreshDeviceList();
    void refreshHardwareProfiles();
    void showHardwareProfileSummary();
    bool applyHardwareProfile(const QString& path);
    void newDeviceClick();
    void forgetDeviceClick();
    void saveConfigClick();
    void scanPorts();
    void watchDock();
    void runBoardOperation(const std::function<void(TBoardTools::TDoneFn)>& operation);

    std::vector<std::function<void()>> pulls;  // model -> box
    std::vector<std::function<void()>> rules;  // what the boxes' values enable
    std::vector<QWidget*> boardActions;         // disabled while a board operation runs
    std::vector<QLabel*> summaryValues;
    // The display page: a box's labelled cell by the box's name, and the pin groups.
    std::map<QString, QWidget*> displayCells;
    QLabel *Label58 = nullptr, *Label60 = nullptr, *Label61 = nullptr;
    QWidget *secondCoreCell = nullptr, *i80Hint = nullptr, *mipiBlock = nullptr, *rgbBlock = nullptr,
            *memoryRow = nullptr, *pinCaptions[3] = {};
    QGridLayout* pinGroups[3] = {};
    QString laidOutBus;
    bool filling = false;
    QTimer* busyTimer;
    QPointer<QWidget> watchedDock;
};

namespace uESP32Tool {
// The key filter of the signed number boxes: digits, backspace and one
// leading "-"; a paste keeps the same rule.
void InstallSignedNumberFilter(QLineEdit* edit);
// The "New" menu's captions: "&" doubled so it shows as written.
QString MenuCaption(const QString& text);
}  // namespace uESP32Tool
