/*
 * Edits a project's VM settings directly in the TWindowsVMConfigManager it is given. The
 * constructor loads the settings, fills the controls from them and only then connects the signals,
 * so filling writes nothing back. From there each edit lands in the manager at once, and the Save
 * button has the manager write them for the project folder. The MQTT check box also decides
 * whether the other MQTT controls can be used.
 */
#include "shell/widgets/uWinConfig.h"
#include "shell/uHostNames.h"

#include "shell/IdeServices.h"
#include "shell/uWindowsVMConfigManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

// The manager is held by reference and the signal handlers write to its fields, so it must outlive
// this window.
TFormWindowsCfg::TFormWindowsCfg(TWindowsVMConfigManager& c, const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), config(c), projectFolder(folder) {
    setWindowTitle(uHostNames::Host() + " Tools");
    // Closing the window deletes it, so whoever keeps a pointer to it must notice that, for
    // example with a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Must come before the controls are made, because they take their first values from config.
    config.Load(projectFolder);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(uHostNames::Host() + " Configuration"));
    auto* btSaveConfig = new QPushButton(" Save Config");
    btSaveConfig->setObjectName("btSaveConfig");
    header->addStretch();
    header->addWidget(btSaveConfig);
    layout->addLayout(header);

    auto line = [](const QString& name, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(name);
        return e;
    };
    auto check = [](const QString& name, const QString& caption, bool on) {
        auto* b = new QCheckBox(caption);
        b->setObjectName(name);
        b->setChecked(on);
        return b;
    };
    auto combo = [](const QString& name, const QStringList& items, int index) {
        auto* b = new QComboBox;
        b->setObjectName(name);
        b->addItems(items);
        b->setCurrentIndex(index);
        return b;
    };

    auto* identity = new QGroupBox("Device Identity");
    auto* idForm = new QFormLayout(identity);
    EditDevID = line("EditDevID", config.DevID);
    // The field cuts longer text to 29 characters, including a computer name put in by the "..."
    // button.
    EditDevID->setMaxLength(29);
    EditDevID->setToolTip("Name generated from the mac address");
    auto* btGenerateDevID = new QPushButton("...");
    btGenerateDevID->setObjectName("btGenerateDevID");
    btGenerateDevID->setToolTip("Get Computer Name");
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(EditDevID);
    idRow->addWidget(btGenerateDevID);
    idForm->addRow("Device Name :", idRow);
    layout->addWidget(identity);

    auto* mqtt = new QGroupBox("MQTT");
    auto* form = new QFormLayout(mqtt);
    const QStringList qos{"0", "1", "2"};
    CheckBoxMQTTEnable = check("CheckBoxMQTTEnable", "Enable MQTT", config.MqttEnable);
    EditMQTTServer = line("EditMQTTServer", config.MqttServer);
    EditMQTTPort = line("EditMQTTPort", QString::number(config.MqttPort));
    // The pattern lets digits through and also an empty field, so the text can still fail to
    // convert; the port's handler below deals with that.
    EditMQTTPort->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), EditMQTTPort));
    ComboBoxQoS = combo("ComboBoxQoS", qos, config.MqttQoS);
    CheckBoxRetain = check("CheckBoxRetain", "Retain", config.MqttRetain);
    EditMQTTID = line("EditMQTTID", config.MqttID);
    EditMQTTUser = line("EditMQTTUser", config.MqttUser);
    EditMQTTPassword = line("EditMQTTPassword", config.MqttPassword);
    EditMQTTPassword->setEchoMode(QLineEdit::Password);
    EditMQTTWillTopic = line("EditMQTTWillTopic", config.MqttWillTopic);
    ComboBoxWillQoS = combo("ComboBoxWillQoS", qos, config.MqttWillQoS);
    CheckBoxWillRetain = check("CheckBoxWillRetain", "Will Retain", config.MqttWillRetain);
    EditMQTTWillMessage = line("EditMQTTWillMessage", config.MqttWillMessage);
    CheckBoxMQTTCleanSessions = check("CheckBoxMQTTCleanSessions", "Clean Sessions", config.MqttCleanSessions);
    CheckBoxMQTTTimeSend = check("CheckBoxMQTTTimeSend", "Time Send", config.MqttTimeSend);
    CheckBoxMQTTStatusSend = check("CheckBoxMQTTStatusSend", "Send Status", config.MqttStatusSend);
    SpinEditMQTTInterval = new QSpinBox;
    SpinEditMQTTInterval->setObjectName("SpinEditMQTTInterval");
    // A spin box starts with the range 0 to 99 and would clamp a loaded interval such as 5000 to
    // 99.
    SpinEditMQTTInterval->setRange(INT_MIN, INT_MAX);
    SpinEditMQTTInterval->setValue(config.MqttTimeInterval);
    form->addRow(CheckBoxMQTTEnable);
    form->addRow("Broker: ", EditMQTTServer);
    form->addRow("Port: ", EditMQTTPort);
    form->addRow("QoS: ", ComboBoxQoS);
    form->addRow(CheckBoxRetain);
    form->addRow("Client ID: ", EditMQTTID);
    form->addRow("User: ", EditMQTTUser);
    form->addRow("Password: ", EditMQTTPassword);
    form->addRow("Will Topic: ", EditMQTTWillTopic);
    form->addRow("Will QoS: ", ComboBoxWillQoS);
    form->addRow(CheckBoxWillRetain);
    form->addRow("Will Message: ", EditMQTTWillMessage);
    form->addRow(CheckBoxMQTTCleanSessions);
    form->addRow(CheckBoxMQTTTimeSend);
    form->addRow(CheckBoxMQTTStatusSend);
    form->addRow("Interval ms: ", SpinEditMQTTInterval);
    layout->addWidget(mqtt);
    // The controls that updateEnabled switches. CheckBoxMQTTEnable is left out on purpose: once
    // disabled with the rest, it could not be used to turn MQTT on again.
    mqttControls = {EditMQTTServer,  EditMQTTPort,         EditMQTTID,          EditMQTTUser,
                    EditMQTTPassword, EditMQTTWillTopic,   EditMQTTWillMessage, CheckBoxRetain,
                    CheckBoxWillRetain, CheckBoxMQTTCleanSessions, CheckBoxMQTTTimeSend, CheckBoxMQTTStatusSend,
                    ComboBoxQoS,      ComboBoxWillQoS,     SpinEditMQTTInterval};

    auto* display = new QGroupBox("Display");
    auto* displayForm = new QFormLayout(display);
    // The list index is the scale less one: scale 3 selects index 2, "x3". The handler below adds
    // the one back.
    ComboBoxWindowScale = combo("ComboBoxWindowScale", {"x1", "x2", "x3", "x4"}, config.Scale() - 1);
    ComboBoxWindowScale->setToolTip("Size of the VM window. The program keeps running at its own resolution.");
    displayForm->addRow("Window Scale :", ComboBoxWindowScale);
    layout->addWidget(display);
    // The toggled signal is not connected yet, so the loaded state has to be applied by hand once.
    updateEnabled();

    // Every change goes into the settings at once; they reach the disk with
    // Save or with the next run.
    auto text = [](QLineEdit* e, QString& field) { QObject::connect(e, &QLineEdit::textChanged, e, [&field](const QString& t) { field = t; }); };
    // The helper captures a reference to the manager's own field, not a copy, and the connection
    // ends with the line edit. Port, interval and the combo boxes need a conversion or a different
    // signal and are connected separately.
    text(EditDevID, config.DevID);
    text(EditMQTTServer, config.MqttServer);
    text(EditMQTTID, config.MqttID);
    text(EditMQTTUser, config.MqttUser);
    text(EditMQTTPassword, config.MqttPassword);
    text(EditMQTTWillTopic, config.MqttWillTopic);
    text(EditMQTTWillMessage, config.MqttWillMessage);
    auto flag = [](QCheckBox* b, bool& field) { QObject::connect(b, &QCheckBox::toggled, b, [&field](bool on) { field = on; }); };
    flag(CheckBoxRetain, config.MqttRetain);
    flag(CheckBoxWillRetain, config.MqttWillRetain);
    flag(CheckBoxMQTTCleanSessions, config.MqttCleanSessions);
    flag(CheckBoxMQTTTimeSend, config.MqttTimeSend);
    flag(CheckBoxMQTTStatusSend, config.MqttStatusSend);
    // Not done through flag, because this box must also enable or disable the other controls.
    connect(CheckBoxMQTTEnable, &QCheckBox::toggled, this, [this](bool on) {
        config.MqttEnable = on;
        updateEnabled();
    });
    connect(EditMQTTPort, &QLineEdit::textChanged, this, [this](const QString& t) {
        bool ok = false;
        const int port = t.toInt(&ok);
        // An empty field, or digits too large for an int such as 99999999999, gives 1883, the
        // usual MQTT port. The field itself keeps what was typed, so the two can differ.
        config.MqttPort = ok ? port : 1883;
    });
    // The entries are "0", "1" and "2" in order, so the index is the QoS value itself.
    connect(ComboBoxQoS, &QComboBox::currentIndexChanged, this, [this](int i) { config.MqttQoS = i; });
    connect(ComboBoxWillQoS, &QComboBox::currentIndexChanged, this, [this](int i) { config.MqttWillQoS = i; });
    connect(SpinEditMQTTInterval, &QSpinBox::valueChanged, this, [this](int v) { config.MqttTimeInterval = v; });
    connect(ComboBoxWindowScale, &QComboBox::currentIndexChanged, this, [this](int i) { config.SetScale(i + 1); });
    connect(btGenerateDevID, &QPushButton::clicked, this, [this] { btGenerateDevIDClick(); });
    connect(btSaveConfig, &QPushButton::clicked, this, [this] { btSaveConfigClick(); });
}

void TFormWindowsCfg::updateEnabled() {
    // Disabling only greys the controls out; their values stay in config and return when MQTT is
    // enabled again.
    for (QWidget* w : mqttControls) w->setEnabled(CheckBoxMQTTEnable->isChecked());
}

// Setting the text fires textChanged, which carries the name into config.DevID; no separate
// assignment is needed.
void TFormWindowsCfg::btGenerateDevIDClick() { EditDevID->setText(TWindowsVMConfigManager::GetComputerName()); }

void TFormWindowsCfg::btSaveConfigClick() {
    try {
        // The handlers have already put every edit into config, so nothing is collected from the
        // controls here.
        config.Save(projectFolder);
    } catch (const EIdeError& e) {
        uDialogs::ShowMessage(uHostNames::Host() + " Tools", e.Message, TMsgDlgType::mtError);
        // Leaves before the success message. The edits remain in config, so Save can be pressed
        // again.
        return;
    }
    uDialogs::ShowMessage(uHostNames::Host() + " Tools", uHostNames::HostVM() + " configuration saved.", TMsgDlgType::mtInformation);
}
