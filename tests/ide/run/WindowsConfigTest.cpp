/*
 * Checks how TWindowsVMConfigManager carries the Linux VM settings between memory,
 * Config/windows.cfg and Build/Flash/boot.cfg. The tests work on the fixture's one config object
 * and real files in the project folder, and mostly read the result back from disk or through a
 * second, fresh manager, so a value that only stayed in memory does not pass. What the user is
 * told is read from messages, progress lines from log. The deploy test also starts the virtual
 * machine on the written file, and the last test edits the same config object through the settings
 * form.
 */
#include "RunTestSupport.h"
#include "shell/uWindowsVMConfigManager.h"

#include <QProcess>
#include <sys/stat.h>

namespace {

class WindowsConfigTest : public ProjectFixture {
protected:
    // The mask keeps only the permission bits, so the result compares directly with 0600. A file
    // that cannot be read by stat gives -1, which no expected mode equals.
    int mode(const QString& relative) {
        struct stat st {};
        return ::stat(QFile::encodeName(path(relative)).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    TWindowsVMConfigManager config;
};

TEST_F(WindowsConfigTest, WritesTheSpacedOneLineFormOwnerOnly) {
    // The quotes inside the name exercise escaping: Desk "1" must stand in the file as Desk \"1\"
    // and come back unchanged.
    config.DevID = "Desk \"1\"";
    config.MqttPassword = "s3cret";
    config.SetScale(2);
    config.Save(folder.path());
    const QByteArray text = read("Config/windows.cfg");
    EXPECT_TRUE(text.startsWith(
        "{ \"dev_id\" : \"Desk \\\"1\\\"\", \"file_version\" : \"0.8.6\", \"mqtt\" : { \"enable\" : false, "
        "\"server\" : "))
        << text.toStdString();
    // The will message is itself JSON text held in a string, so its inner quotes are escaped once
    // more.
    EXPECT_TRUE(text.contains("\"willMessage\" : \"{\\\"connected\\\": false}\""));
    EXPECT_TRUE(text.endsWith("\"status_send\" : true }, \"window\" : { \"scale\" : 2 } }"));
    EXPECT_FALSE(text.contains('\n'));
    // The file holds the MQTT password, hence read and write for the owner and nothing for others.
    EXPECT_EQ(mode("Config/windows.cfg"), 0600);

    TWindowsVMConfigManager back;
    back.Load(folder.path());
    EXPECT_EQ(back.DevID, "Desk \"1\"");
    EXPECT_EQ(back.MqttPassword, "s3cret");
    EXPECT_EQ(back.Scale(), 2);
    // Comparing the whole text covers the members that are not checked one by one above.
    EXPECT_EQ(back.ToText(), text);
}

TEST_F(WindowsConfigTest, AbsentOrWrongMembersTakeTheirDefaults) {
    struct Case {
        QByteArray file;
        QString devId;
        int scale;
    };
    // The scale is held to 1 to 4: 9 becomes 4, while 0 and -3 become 1, as does a missing one. In
    // the last case dev_id and port are of the wrong kind and fall back singly; enable beside them
    // is still taken.
    const Case cases[] = {
        {R"({"dev_id":"A"})", "A", 1},
        {R"({"dev_id":"A","window":{"scale":9}})", "A", 4},
        {R"({"dev_id":"A","window":{"scale":0}})", "A", 1},
        {R"({"dev_id":"A","window":{"scale":-3}})", "A", 1},
        {R"({"dev_id":7,"mqtt":{"port":"x","enable":true}})", TWindowsVMConfigManager::GetComputerName(), 1},
    };
    const TWindowsVMConfigManager defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        write("Config/windows.cfg", c.file);
        // A leftover value from earlier use: Load must put 1883 back although no case gives a
        // usable port. Without this line an untouched default would pass too.
        config.MqttPort = 1;
        config.Load(folder.path());
        EXPECT_EQ(config.DevID, c.devId);
        EXPECT_EQ(config.Scale(), c.scale);
        EXPECT_EQ(config.MqttPort, 1883);
        EXPECT_EQ(config.MqttWillTopic, defaults.MqttWillTopic);
    }
    // This sees the last case only, whose file turns MQTT on next to the unusable port.
    EXPECT_TRUE(config.MqttEnable);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WindowsConfigTest, ADamagedFileIsKeptAsideAndTheUserTold) {
    // The first text is no JSON at all; the second parses but has an array where the mqtt object
    // belongs. They lead to two different messages.
    for (const QByteArray& bad : {QByteArray("{"), QByteArray(R"({"mqtt":[1]})")}) {
        messages.clear();
        write("Config/windows.cfg", bad);
        // Makes the fall back to the computer name visible, since a fresh object could hold that
        // name already.
        config.DevID = "changed";
        config.Load(folder.path());
        EXPECT_EQ(config.DevID, TWindowsVMConfigManager::GetComputerName());
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(bad == "{" ? "Error parsing config file \"windows.cfg\": "
                                                    : "Error loading configuration from \"windows.cfg\": "))
            << messages[0].toStdString();
        // The damaged bytes are kept unchanged under the .bad name. In the second round a .bad
        // file from the first is already there and has to give way.
        EXPECT_EQ(read("Config/windows.cfg.bad"), bad);
        EXPECT_FALSE(exists("Config/windows.cfg"));
    }
}

TEST_F(WindowsConfigTest, DeployCreatesTheFileAndKivoVMReadsItBack) {
    config.Load(folder.path());
    EXPECT_TRUE(Joined(log).contains("Linux settings: the defaults (the project has no Config/windows.cfg yet)."));
    config.DevID = "KivoTest";
    config.Deploy(folder.path());  // no file yet: the defaults are written first
    EXPECT_TRUE(Joined(log).contains("Info: \"windows.cfg\" not found. Creating with default values..."));
    const QByteArray boot = read("Build/Flash/boot.cfg");
    EXPECT_EQ(boot, read("Config/windows.cfg"));
    EXPECT_EQ(mode("Build/Flash/boot.cfg"), 0600);
    EXPECT_TRUE(Joined(log).contains("Deployment configuration generated at: " + path("Build/Flash/boot.cfg")));

    // KivoVM takes it as it stands: it would rewrite a file it cannot read.
    write("Build/Flash/main.kxr", "not a program");
    // Only the configuration step matters here, so main.kxr need not be a real program and the
    // exit code is not checked.
    QProcess vm;
    vm.setWorkingDirectory(folder.path());
    vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
    ASSERT_TRUE(vm.waitForFinished(10000));
    EXPECT_TRUE(vm.readAllStandardOutput().contains("Config Ok"));
    EXPECT_EQ(read("Build/Flash/boot.cfg"), boot);
}

}  // namespace

#include "shell/widgets/uWinConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

TEST_F(WindowsConfigTest, TheWindowEditsTheSettingsInPlace) {
    write("Config/windows.cfg", R"({"dev_id":"A","window":{"scale":3}})");
    TFormWindowsCfg form(config, folder.path());
    EXPECT_EQ(form.EditDevID->text(), "A");
    // The list index is the scale less one: scale 3 shows as index 2, and index 0 chosen below is
    // saved as scale 1.
    EXPECT_EQ(form.ComboBoxWindowScale->currentIndex(), 2);
    EXPECT_FALSE(form.EditMQTTServer->isEnabled());  // MQTT is off

    form.CheckBoxMQTTEnable->setChecked(true);
    EXPECT_TRUE(form.EditMQTTServer->isEnabled());
    // An emptied port box counts as the default 1883, not as 0.
    form.EditMQTTPort->setText("");
    EXPECT_EQ(config.MqttPort, 1883);
    form.EditMQTTPort->setText("8883");
    form.EditMQTTPassword->setText("pw");
    form.ComboBoxWindowScale->setCurrentIndex(0);
    form.CheckBoxMQTTEnable->setChecked(false);
    EXPECT_FALSE(form.EditMQTTPassword->isEnabled());
    form.btSaveConfigClick();
    EXPECT_EQ(messages.last(), "Linux Tools: Linux VM configuration saved.");

    TWindowsVMConfigManager back;
    back.Load(folder.path());
    EXPECT_EQ(back.MqttPort, 8883);
    EXPECT_EQ(back.MqttPassword, "pw");  // kept while MQTT is off
    EXPECT_EQ(back.Scale(), 1);
    EXPECT_FALSE(back.MqttEnable);
}

}  // namespace
