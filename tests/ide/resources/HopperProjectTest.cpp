// The shipped game is a project of the IDE: its resource build, run on a copy
// of examples/hopper, writes the very Build/Flash that is committed, so the
// game runs on what the IDE would build. With KIVO_HOPPER_REFRESH set the test
// writes its build into the example instead (after assets/make_assets.py).
#include "ResourceTestSupport.h"

#include <QDirIterator>

namespace {

QString hopperFolder() { return QStringLiteral(KIVO_EXAMPLES "/hopper"); }

// Every file in the folders below top, by path relative to it, with its
// bytes. Files at the top itself (the compiled program, its boot.cfg) come from
// compiling and running, not from the resource build.
QMap<QString, QByteArray> filesBelow(const QString& top) {
    QMap<QString, QByteArray> files;
    QDirIterator it(top, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (QFileInfo(p).absolutePath() == QFileInfo(top).absoluteFilePath()) continue;
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        files.insert(QDir(top).relativeFilePath(p), f.readAll());
    }
    return files;
}

void copyTree(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(p);
        QDir().mkpath(QFileInfo(target).path());
        ASSERT_TRUE(QFile::copy(p, target)) << target.toStdString();
    }
}

nlohmann::ordered_json withoutSizes(nlohmann::ordered_json doc) {
    if (doc.is_object()) {
        doc.erase("filesize");
        for (auto& member : doc) member = withoutSizes(member);
    } else if (doc.is_array()) {
        for (auto& element : doc) element = withoutSizes(element);
    }
    return doc;
}

class HopperProjectTest : public ResourceFixture {};

TEST_F(HopperProjectTest, ResourceBuildWritesTheCommittedFlash) {
    const QString source = hopperFolder();
    ASSERT_TRUE(QFileInfo(source + "/hopper.kpr").isFile()) << source.toStdString();
    copyTree(source, folder.path());
    // A stale file of an older layout must not survive the build's clearing.
    QDir(path("Build/Flash")).removeRecursively();

    manager->LoadProjectFile(path("hopper.kpr"));
    // The project file is as the project model writes it, but for the sizes
    // of the files, which it takes anew from the disk.
    EXPECT_EQ(withoutSizes(nlohmann::ordered_json::parse(manager->ProjectToText())),
              withoutSizes(nlohmann::ordered_json::parse(read("hopper.kpr").toStdString())));
    ASSERT_TRUE(build()) << logText().toStdString();
    EXPECT_FALSE(logHas("ERROR")) << logText().toStdString();

    const QMap<QString, QByteArray> built = filesBelow(path("Build/Flash"));
    if (qEnvironmentVariableIsSet("KIVO_HOPPER_REFRESH")) {
        QDir(source + "/Build/Flash").removeRecursively();
        copyTree(path("Build/Flash"), source + "/Build/Flash");
        return;
    }
    const QMap<QString, QByteArray> committed = filesBelow(source + "/Build/Flash");
    EXPECT_EQ(built.keys(), committed.keys());
    for (auto it = built.cbegin(); it != built.cend(); ++it)
        EXPECT_TRUE(committed.value(it.key()) == it.value()) << it.key().toStdString() << " differs from the committed one";
}

}  // namespace
