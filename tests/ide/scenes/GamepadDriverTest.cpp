// The I2C gamepad's driver: its version line, the library it is copied from
// and the copy into the project, and the shipped driver on the VM.
#include "../FullDisk.h"
#include "../IdeTestSupport.h"
#include "SceneTestSupport.h"

#include "scenes/buildstep/uSceneGamepadDriver.h"

#include <QCoreApplication>

namespace {
const QString Shipped = QString(KIVO_DRIVERS_I2C) + "/input/DRV_SEESAW_GAMEPAD.kvo";

class GamepadDriver : public ProjectFixture {
protected:
    QString perUser(const QString& place = "input") const {
        return userData.filePath("KivoIDE/DriversI2C/" + place + "/DRV_SEESAW_GAMEPAD.kvo");
    }
    QString version(const QString& file, const QByteArray& text) const {
        WriteTextFile(file, text);
        return file;
    }
};
}  // namespace

TEST_F(GamepadDriver, TheVersionLine) {
    const QString file = path("v.kvo");
    const QByteArray forty = QByteArray("// line\n").repeated(40);
    struct Case {
        QByteArray text;
        int version;
    } cases[] = {{"// @version 1.1\n", 10100},
                 {"//  @version 1.0.9\n", 10009},
                 {"// @version 2.3.4.5\n", 20304},
                 {"// @version x.2\n", 200},
                 {"// @version\n", 0},
                 {forty + "// @version 1.1.0\n", 0},
                 {QByteArray("// line\n").repeated(39) + "// @version 1.1.0\n// @version 9\n", 10100}};
    for (const Case& c : cases) {
        WriteTextFile(file, c.text);
        EXPECT_EQ(uSceneCodeGen::DriverFileVersion(file), c.version) << c.text.right(40).constData();
    }
    EXPECT_EQ(uSceneCodeGen::DriverFileVersion(path("none.kvo")), 0);
    EXPECT_EQ(uSceneCodeGen::DriverFileVersion(Shipped), 10101);
}

TEST_F(GamepadDriver, TheNewestLibraryCopyWinsAndOfEqualsTheFirst) {
    EXPECT_EQ(uSceneCodeGen::DriverLibraryFolders().first(), userData.filePath("KivoIDE/DriversI2C"));
    EXPECT_TRUE(uSceneCodeGen::FindGamepadDriverInLibrary().isEmpty());
    // Versions below the shipped driver's: the copies beside the program sit in
    // a folder every test program shares, and a test elsewhere that puts the
    // shipped driver into its own library still finds that one.
    version(perUser("misc"), "// @version 1.0.0\n");
    EXPECT_EQ(uSceneCodeGen::FindGamepadDriverInLibrary(), perUser("misc"));
    // Beside the program: an equal version loses, a newer one wins.
    const QString program = QCoreApplication::applicationDirPath() + "/DriversI2C";
    struct Cleanup {
        QString folder;
        ~Cleanup() { QDir(folder).removeRecursively(); }
    } cleanup{program};
    version(program + "/DRV_SEESAW_GAMEPAD.kvo", "// @version 1.0.0\n");
    EXPECT_EQ(uSceneCodeGen::FindGamepadDriverInLibrary(), perUser("misc"));
    version(program + "/input/DRV_SEESAW_GAMEPAD.kvo", "// @version 1.0.1\n");
    EXPECT_EQ(uSceneCodeGen::FindGamepadDriverInLibrary(), program + "/input/DRV_SEESAW_GAMEPAD.kvo");
}

TEST_F(GamepadDriver, TheCopyIntoTheProject) {
    QString message;
    EXPECT_FALSE(uSceneCodeGen::EnsureGamepadDriver(message));
    EXPECT_EQ(message, "The I2C gamepad is on (Game > Controls), but its driver DRV_SEESAW_GAMEPAD.kvo is not in the "
                       "I2C driver library of the IDE (DriversI2C), so the game would not compile.");

    WriteTextFile(perUser(), ReadTextFile(Shipped));
    // A copy that cannot be made leaves no driver behind that a later build would trust.
    write("Code/Drivers", "a file in the way");
    EXPECT_FALSE(uSceneCodeGen::EnsureGamepadDriver(message));
    EXPECT_EQ(message, "Could not copy the I2C gamepad driver to Code/Drivers/DRV_SEESAW_GAMEPAD.kvo.");
    QFile::remove(path("Code/Drivers"));
    {
        TFullDisk full;
        EXPECT_FALSE(uSceneCodeGen::EnsureGamepadDriver(message));
    }
    EXPECT_FALSE(exists("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo"));
    EXPECT_TRUE(QDir(path("Code/Drivers")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    QDir(path("Code/Drivers")).removeRecursively();

    log.clear();
    ASSERT_TRUE(uSceneCodeGen::EnsureGamepadDriver(message)) << message.toStdString();
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(read("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo"), ReadTextFile(Shipped));
    EXPECT_EQ(log, QStringList{"Scene editor: I2C gamepad driver copied to Code/Drivers/DRV_SEESAW_GAMEPAD.kvo"});
    TProjectNode* node = manager->FindNodeByRelativePath("Code\\Drivers\\DRV_SEESAW_GAMEPAD.kvo");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Parent->NodeType, pntFolder);
    EXPECT_EQ(node->Parent->Name, "Drivers");

    // An old copy in the project stays, with a warning.
    write("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo", "// @version 1.0.9\n");
    log.clear();
    EXPECT_TRUE(uSceneCodeGen::EnsureGamepadDriver(message));
    EXPECT_TRUE(message.startsWith("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo is older than 1.1.0: ")) << message.toStdString();
    EXPECT_EQ(log, QStringList{"Scene editor: WARNING " + message});
    EXPECT_EQ(read("Code/Drivers/DRV_SEESAW_GAMEPAD.kvo"), "// @version 1.0.9\n");
}

TEST_F(GamepadDriver, TheShippedDriverRunsWithoutADevice) {
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("DRV_SEESAW_GAMEPAD.kvo"), ReadTextFile(Shipped));
    // The VM on a PC answers no I2C device: the game goes on with its keys.
    WriteTextFile(dir.filePath("main.kvo"),
                  "use Display, Input\nimport \"DRV_SEESAW_GAMEPAD.kvo\"\n"
                  "var gp = SeesawGamepad(0)\ngp.configureAddress(80)\n"
                  "println(gp.beginChecked())\ngp.bind(3, gp.BTN_A)\ngp.bindAxes(0, 1, 2, -1, 200)\n"
                  "var i = 0\nwhile (i < 60)\n    gp.update()\n    i = i + 1\nend\nprintln(\"60 frames\")\n");
    const QByteArray out = RunKivoProgram(dir.path());
    EXPECT_TRUE(out.endsWith("false\n60 frames\n")) << out.constData();
}
