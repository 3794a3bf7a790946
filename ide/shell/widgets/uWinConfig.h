// The host settings window ("Linux Tools"): edits the open project's VM settings
// in place; Save writes windows.cfg, and every run saves them anyway. The
// main window docks it and keeps one instance.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TWindowsVMConfigManager;

class TFormWindowsCfg : public QWidget {
public:
    TFormWindowsCfg(TWindowsVMConfigManager& config, const QString& projectFolder, QWidget* parent = nullptr);

    QLineEdit *EditDevID, *EditMQTTServer, *EditMQTTPort, *EditMQTTID, *EditMQTTUser, *EditMQTTPassword,
        *EditMQTTWillTopic, *EditMQTTWillMessage;
    QCheckBox *CheckBoxMQTTEnable, *CheckBoxRetain, *CheckBoxWillRetain, *CheckBoxMQTTCleanSessions,
        *CheckBoxMQTTTimeSend, *CheckBoxMQTTStatusSend;
    QComboBox *ComboBoxQoS, *ComboBoxWillQoS, *ComboBoxWindowScale;
    QSpinBox* SpinEditMQTTInterval;

    void btGenerateDevIDClick();
    void btSaveConfigClick();

private:
    void updateEnabled();
    TWindowsVMConfigManager& config;
    QString projectFolder;
    QList<QWidget*> mqttControls;
};
