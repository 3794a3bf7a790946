// The IDE's test programs: no display (offscreen), and a temporary home and
// per-user folders for every run, so that no test touches the user's files.
// Their composition is the resource build and the music subsystem; a test
// registers what else it needs.
#include "assets/uAssetsSubsystem.h"
#include "music/uMusicSubsystem.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home.path() + "/" + name;
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        setenv(name, QFile::encodeName(name == std::string("HOME") ? home.path() : path).constData(), 1);
    }
    // Offscreen, on the screen a test folder may give (offscreen:configfile=...).
    if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith("offscreen")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName("KivoIDE");
    RegisterAssetsSubsystem();
    RegisterMusicSubsystem();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
