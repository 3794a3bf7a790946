// The command-line tools, run as a user runs them, on documents of every kind
// that nest too deep, are too large, or are no regular file: each is refused
// with its reason, without a crash, a hang or a memory that grows.
#include "HostileFiles.h"
#include "../FullDisk.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {
struct TToolKind {
    const char* Name;
    const char* File;  // where the document lies in the project
    std::int64_t MaxBytes;
    const char* Tool;
    QStringList Args;  // %F the document, %D the project folder
    // What a tool that finds its documents in the project says of a link out
    // of it (null: the reader's reason).
    const char* OutsideMessage = nullptr;
};

const TToolKind ToolKinds[] = {
    {"sprite", "Sprites/A.spr", JsonReader::Sprite.MaxBytes, KIVO_ASSETS_BINARY, {"resave", "%F", "%D/out.spr"}},
    {"map", "Maps/A.map", JsonReader::TileMap.MaxBytes, KIVO_ASSETS_BINARY, {"resave", "%F", "%D/out.map"}},
    {"song", "Music/A.kms", JsonReader::Song.MaxBytes, KIVO_MUSIC_BINARY, {"resave", "%F", "%D/out.kms"}},
    {"project", "P.kpr", JsonReader::Project.MaxBytes, KIVO_SCENEGEN_BINARY, {"%F"}},
    {"scene", "Scenes/A.scn", JsonReader::Scene.MaxBytes, KIVO_SCENEGEN_BINARY, {"--room", "%F", "%D/P.kpr"}, "is not inside the project folder"},
    {"game", "Scenes/Game.json", JsonReader::Game.MaxBytes, KIVO_SCENEGEN_BINARY, {"%D/P.kpr"}},
    {"board configuration", "board.json", JsonReader::Settings.MaxBytes, KIVO_BOARD_TOOL, {"config-normalize", "%F"}},
    {"hardware profile", "Config/ESP32/A.khp", JsonReader::Settings.MaxBytes, KIVO_BOARD_TOOL, {"config-normalize", "%F"}},
    {"device profiles", "Config/ESP32/device_profiles.json", JsonReader::Settings.MaxBytes, KIVO_BOARD_TOOL,
     {"boot-cfg", "%F", "A", "%D/out"}},
    {"driver metadata", "driver.json", JsonReader::Settings.MaxBytes, KIVO_BOARD_TOOL, {"driver-template", "%F"}},
};

struct TRun {
    bool Finished;
    int Status;
    QString Output;
};

TRun run(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    const bool finished = p.waitForFinished(60000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    return {finished, p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}
}  // namespace

TEST(HostileTools, EveryKindRefusesEveryHostileFileWithItsReason) {
    for (const TToolKind& kind : ToolKinds)
        for (const THostileFile& hostile : HostileFiles()) {
            SCOPED_TRACE(std::string(kind.Name) + ", " + hostile.Name);
            THostileProject project;
            const QString file = project.Path(kind.File);
            hostile.Make(file, kind.MaxBytes);
            QStringList args;
            for (QString a : kind.Args) args << a.replace("%F", file).replace("%D", project.Folder());
            const TRun r = run(kind.Tool, args);
            ASSERT_TRUE(r.Finished) << "the tool hung";
            ASSERT_TRUE(DevZeroIntact()) << "the tool wrote through the link";
            EXPECT_NE(r.Status, 0);
            const QString message = hostile.LeadsOut && kind.OutsideMessage ? QString(kind.OutsideMessage)
                                                                             : hostile.Message(kind.MaxBytes);
            EXPECT_TRUE(r.Output.contains(message)) << r.Output.toStdString();
        }
}

// The driver list's cache is the tool's own: a hostile one is not read but
// made again, and one that links elsewhere is neither read nor written through.
TEST(HostileTools, ADriverCacheThatCannotBeReadIsMadeAgain) {
    for (const THostileFile& hostile : HostileFiles()) {
        if (QString(hostile.Name) == "/dev/zero") continue;  // the link case below, on a file of its own
        SCOPED_TRACE(hostile.Name);
        THostileProject project;
        const QString cache = project.Path("Drivers/drivers.cache.json");
        hostile.Make(cache, JsonReader::Settings.MaxBytes);
        const TRun r = run(KIVO_BOARD_TOOL, {"driver-cache", project.Path("Drivers")});
        ASSERT_TRUE(r.Finished) << "the tool hung";
        EXPECT_EQ(r.Status, 0) << r.Output.toStdString();
        const QFileInfo info(cache);
        EXPECT_TRUE(info.isFile() && info.size() < 4096) << info.size();
    }
    THostileProject project;
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("kept.json");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(DeepNesting());
    f.close();
    ASSERT_TRUE(QFile::link(outside, project.Path("Drivers/drivers.cache.json")));
    const TRun r = run(KIVO_BOARD_TOOL, {"driver-cache", project.Path("Drivers")});
    ASSERT_TRUE(r.Finished);
    // Not written, and said so: a stale cache is no success.
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Output.contains("cannot write " + project.Path("Drivers/drivers.cache.json") +
                                  ": it is a link, and a link is never written through"))
        << r.Output.toStdString();
    EXPECT_TRUE(QFileInfo(outside).isFile());
    EXPECT_EQ(QFileInfo(outside).size(), DeepNesting().size());
}

// A cache that cannot be written (a full disk, a folder in its place) fails
// the command with the reason.
TEST(HostileTools, ADriverCacheThatCannotBeWrittenFails) {
    THostileProject project;
    const QString cache = project.Path("Drivers/drivers.cache.json");
    QProcess p;
    p.setChildProcessModifier(FullDiskChild);
    p.start(KIVO_BOARD_TOOL, {"driver-cache", project.Path("Drivers")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(output.contains("cannot write " + cache + ": File too large")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cache));

    ASSERT_TRUE(QDir().mkpath(cache));
    const TRun r = run(KIVO_BOARD_TOOL, {"driver-cache", project.Path("Drivers")});
    EXPECT_EQ(r.Status, 1);
    EXPECT_TRUE(r.Output.contains("cannot write " + cache + ": Is a directory")) << r.Output.toStdString();
}
