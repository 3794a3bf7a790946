// The Windows VM settings of the open project: Config/windows.cfg, which
// every run on the PC copies to Build/Flash/boot.cfg for KivoVM to read.
// Both files hold the MQTT password, so both are written for the owner only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

class TWindowsVMConfigManager {
public:
    TWindowsVMConfigManager();
    virtual ~TWindowsVMConfigManager() = default;

    QString DevID;
    bool MqttEnable = false;
    QString MqttServer;
    std::int32_t MqttPort = 1883;
    bool MqttRetain = false;
    std::int32_t MqttQoS = 0;
    QString MqttID;
    QString MqttUser;
    QString MqttPassword;
    bool MqttCleanSessions = true;
    QString MqttWillTopic;
    QString MqttWillMessage;
    std::int32_t MqttWillQoS = 0;
    bool MqttWillRetain = false;
    bool MqttTimeSend = true;
    std::int32_t MqttTimeInterval = 60000;
    bool MqttStatusSend = true;

    std::int32_t Scale() const { return scale; }
    // Keeps the scale in 1..4.
    void SetScale(std::int32_t value);
    void SetDefaults();

    // A damaged file is kept aside as windows.cfg.bad (never overwritten by
    // the defaults that replace it) and the user is told.
    void Load(const QString& projectFolder);
    // Raises EIdeError when the file cannot be written.
    void Save(const QString& projectFolder);
    void Deploy(const QString& projectFolder);

    // The file's text: one line in the IDE's spaced JSON style.
    QByteArray ToText() const;
    static QString ConfigPath(const QString& projectFolder);
    static QString BootPath(const QString& projectFolder);
    // The machine's name, at most 15 characters; empty when unknown.
    static QString GetComputerName();
    // The broker of a new project (a public test broker).
    static const char* const DefaultServer;

private:
    std::int32_t scale = 1;
};
