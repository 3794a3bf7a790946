// Meadow as a user gets it: copied by the wizard from the Examples folder,
// built by the run controller (resources, the scene build step, the
// compiler) and played by the real KivoVM on a private Xvfb display, the
// keys pressed by xdotool while the VM holds at each frame.
#include "ExampleSupport.h"
#include "../scenes/UsageExample.h"

#include "shell/uProjectCreation.h"
#include "shell/widgets/uProjectWizard.h"

#include <QListWidget>

#include <QPointF>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A private X display, gone with the object.
class TXvfb {
public:
    TXvfb() {
        // Xvfb picks a free display and writes its number to standard output.
        server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"});
        if (!server.waitForStarted(5000)) return;
        QByteArray number;
        WaitUntil([&] {
            number += server.readAllStandardOutput();
            return number.contains('\n') || server.state() != QProcess::Running;
        }, 20000);
        if (number.contains('\n') && server.state() == QProcess::Running) display = ":" + number.trimmed();
    }
    ~TXvfb() {
        server.kill();
        server.waitForFinished(5000);
    }
    static bool xdotool(const QStringList& args, const QString& on, QByteArray* out = nullptr) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", on);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(30000);
        if (out) *out = p.readAllStandardOutput();
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString display;
    QProcess server;
};

constexpr int kRight = 79, kLeft = 80, kUp = 82, kEscape = 41;  // SDL scancodes

class MeadowPlay : public ExampleFixture {
protected:
    // The program the last build wrote.
    QString program() const {
        QDirIterator it(manager->ProjectFolder + "/Build", {"*.kxr"}, QDir::Files, QDirIterator::Subdirectories);
        QString found;
        while (it.hasNext()) {
            const QString p = it.next();
            if (!QFileInfo(p).fileName().startsWith("_Play_")) found = p;
        }
        return found;
    }
    // The program the last build wrote, in a window on x, held at each of
    // its first gates frames.
    void start(QProcess& vm, const TXvfb& x, int gates) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display);
        env.insert("SDL_VIDEODRIVER", "x11");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("KIVO_FRAME_STEP_MS", "20");
        QStringList frames;
        for (int f = 1; f <= gates; ++f) frames << QString::number(f);
        env.insert("KIVO_FRAME_GATE", frames.join(','));
        env.insert("KIVO_SIM_MEMORY", "/kivo-meadow-" + QString::number(QCoreApplication::applicationPid()));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        vm.setProcessEnvironment(env);
        vm.setWorkingDirectory(QFileInfo(program()).path());
        vm.start(KIVO_VM_BINARY, {program()});
        EXPECT_TRUE(vm.waitForStarted(10000));
    }
    // Holds RIGHT from the start; after the life is lost and the meadow
    // starts again, jumps the slime; in the cave lets go and quits. The
    // game's own lines (room, score and lives) are what it returns.
    QStringList play(const TXvfb& x) {
        QProcess vm;
        start(vm, x, 2500);
        QStringList lines, game;
        QByteArray pending;
        // The next line KivoVM prints; at its end, ended is set.
        bool ended = false;
        auto next = [&]() -> QString {
            while (!pending.contains('\n')) {
                if (vm.state() == QProcess::NotRunning && !vm.bytesAvailable()) {
                    ended = true;
                    return {};
                }
                vm.waitForReadyRead(200);
                pending += vm.readAllStandardOutput();
            }
            const qsizetype end = pending.indexOf('\n');
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            return line;
        };
        QString window;
        auto key = [&](const char* action, const char* name, int code) {
            EXPECT_TRUE(TXvfb::xdotool({action, name}, x.display));
            const QString echo = QString("key %1 %2").arg(code).arg(QString(action) == "keydown" ? "down" : "up");
            for (QString line = next(); line != echo; line = next()) {
                if (ended) return;
                lines << line;
            }
        };
        int meadows = 0, restart = -1, cave = -1;
        bool quit = false;
        for (QString line = next(); !ended; line = next()) {
            if (line.startsWith("room ") || line.startsWith("score ")) {
                game << line;
                if (line == "room Meadow" && ++meadows == 2) restart = -2;
                if (line == "room Cave") cave = -2;
            }
            lines << line;
            if (!line.startsWith("frame ")) continue;
            const int frame = line.mid(6).toInt();
            if (restart == -2) restart = frame;
            if (cave == -2) cave = frame;
            if (window.isEmpty()) {
                QByteArray id;
                TXvfb::xdotool({"search", "--sync", "--class", "KivoVM"}, x.display, &id);
                window = QString::fromUtf8(id).split('\n').value(0);
                EXPECT_TRUE(TXvfb::xdotool({"windowfocus", "--sync", window}, x.display)) << window.toStdString();
                key("keydown", "Right", kRight);
            }
            if (restart >= 0 && frame == restart + kJumpAfter) key("keydown", "Up", kUp);
            if (restart >= 0 && frame == restart + kJumpAfter + 4) key("keyup", "Up", kUp);
            if (cave >= 0 && frame == cave + 25) {
                shoot(x, "cave.png");
                key("keyup", "Right", kRight);
                key("keydown", "Escape", kEscape);
                quit = true;
            }
            if (restart < 0 && meadows == 1 && frame == 40) shoot(x, "meadow.png");
            vm.write("\n");
            if (frame >= 2400 || quit) break;
        }
        vm.closeWriteChannel();
        EXPECT_TRUE(vm.waitForFinished(30000));
        if (vm.state() != QProcess::NotRunning) vm.kill(), vm.waitForFinished(5000);
        while (true) {
            const QString line = next();
            if (ended) break;
            lines << line;
        }
        EXPECT_TRUE(quit) << lines.join('\n').toStdString() << vm.readAllStandardError().toStdString();
        EXPECT_EQ(vm.exitCode(), 0) << vm.readAllStandardError().toStdString();
        return game;
    }
    // The game run with one key held from its first frame: the lines it
    // printed up to frame count (the key echoes and gates left out).
    QStringList hold(const TXvfb& x, const char* name, int code, int count) {
        QProcess vm;
        start(vm, x, count);
        QStringList lines;
        QByteArray pending;
        const QString echo = QString("key %1 down").arg(code);
        bool held = false;
        for (;;) {
            if (!pending.contains('\n')) {
                if (vm.state() == QProcess::NotRunning && !vm.bytesAvailable()) break;
                vm.waitForReadyRead(200);
                pending += vm.readAllStandardOutput();
                continue;
            }
            const qsizetype end = pending.indexOf('\n');
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (line == echo) {
                held = true;
                vm.write("\n");
                continue;
            }
            if (!line.startsWith("frame ")) {
                lines << line;
                continue;
            }
            if (!held) {
                QByteArray id;
                TXvfb::xdotool({"search", "--sync", "--class", "KivoVM"}, x.display, &id);
                const QString window = QString::fromUtf8(id).split('\n').value(0);
                EXPECT_TRUE(TXvfb::xdotool({"windowfocus", "--sync", window}, x.display));
                EXPECT_TRUE(TXvfb::xdotool({"keydown", name}, x.display));
            } else {
                vm.write("\n");
            }
            if (line.mid(6).toInt() >= count) break;
        }
        TXvfb::xdotool({"keyup", name}, x.display);
        vm.kill();
        vm.waitForFinished(5000);
        EXPECT_TRUE(held) << lines.join('\n').toStdString();
        return lines;
    }
    // The hero's place and the camera's each frame: the game's loop prints
    // them before the frame shows.
    static QByteArray printingTheHero(QByteArray main) {
        const QByteArray line = "    if (room.named.contains(\"Hero\")) then println(\"hero \", room.named[\"Hero\"].x, "
                                "\" \", room.named[\"Hero\"].y, \" \", room.scene.getCamera()[0]) end\n";
        main.replace("    Display.update()", line + "    Display.update()");
        return main;
    }
    static std::vector<QPointF> heroPlaces(const QStringList& lines) {
        std::vector<QPointF> at;
        for (const QString& l : lines)
            if (l.startsWith("hero ")) at.emplace_back(l.section(' ', 1, 1).toDouble(), l.section(' ', 2, 2).toDouble());
        return at;
    }
    // A picture of the screen, kept where KIVO_EXAMPLE_SHOTS says.
    void shoot(const TXvfb& x, const QString& name) const {
        const QString folder = qEnvironmentVariable("KIVO_EXAMPLE_SHOTS");
        if (folder.isEmpty()) return;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display);
        p.setProcessEnvironment(env);
        p.start("import", {"-window", "root", folder + "/" + shotPrefix + name});
        p.waitForFinished(30000);
    }
    static constexpr int kJumpAfter = 52;
    QString shotPrefix;
};

// What the scripted run prints: a coin and a second, a life lost to the slime
// and the meadow again, two more coins, the goal and the cave.
const QStringList kPlayedLines = {"room Meadow",      "score 10 lives 3", "score 20 lives 3", "score 20 lives 2",
                                  "room Meadow",      "score 30 lives 2", "score 40 lives 2", "room Cave"};


}  // namespace

TEST_F(MeadowPlay, TheWizardsCopyBuildsAndPlays) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    // The wizard lists the IDE's Examples folder, the kit's examples in the build tree.
    QTemporaryDir ide;
    ASSERT_TRUE(QFile::link(KIVO_EXAMPLES, ide.filePath("Examples")));
    manager->IdeFolder = ide.path() + "/";
    QString chosen;
    {
        TFormProjectWizard wizard(*manager);
        for (int i = 0; i < wizard.ListBoxExampleProjects->count(); ++i) {
            const QStringList row = TFormProjectWizard::SplitRow(wizard.ListBoxExampleProjects->item(i)->text());
            if (row.value(0) == "meadow") {
                EXPECT_TRUE(row.value(1).startsWith("Meadow: a platform game of two rooms")) << row.value(1).toStdString();
                chosen = row.value(2);
            }
        }
    }
    ASSERT_EQ(QFileInfo(chosen).canonicalFilePath(), QFileInfo(kExampleFolder).canonicalFilePath());
    manager->IdeFolder = KIVO_EXAMPLES "/../ide/";
    TProjectCreator creator(*manager);
    creator.ExampleFolder = chosen;
    const QString target = projects.path() + "/MyMeadow";
    ASSERT_TRUE(creator.CreateFromExample("MyMeadow", target, "Mine")) << messages.join("\n").toStdString();
    ASSERT_EQ(manager->ProjectFolder, target);
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    ASSERT_FALSE(program().isEmpty());
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(log.filter("Processing scene: Meadow.scn").isEmpty()) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter("warning", Qt::CaseInsensitive), QStringList());

    TXvfb x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    EXPECT_EQ(play(x), kPlayedLines);
}

// The same game with its rooms as data (the main file calls SceneLoad): the
// build writes the rooms table and no room files, every behaviour and text
// of the rooms goes into the table, and the run prints the same lines.
TEST_F(MeadowPlay, AsDataPlaysTheSameLines) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    TProjectCreator creator(*manager);
    creator.ExampleFolder = kExampleFolder;
    const QString target = projects.path() + "/DataMeadow";
    ASSERT_TRUE(creator.CreateFromExample("DataMeadow", target, "")) << messages.join("\n").toStdString();
    QFile main(target + "/Code/meadow.kvo");
    ASSERT_TRUE(main.open(QIODevice::WriteOnly | QIODevice::Truncate));
    main.write(MeadowMain(true));
    main.close();
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    ASSERT_FALSE(program().isEmpty());
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(log.filter("warning", Qt::CaseInsensitive), QStringList()) << log.join('\n').toStdString();
    EXPECT_FALSE(log.filter("2 room(s) are only data").isEmpty()) << log.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(target + "/Build/Flash/Scenes/World.gmap"));
    EXPECT_FALSE(QFileInfo::exists(target + "/Code/Meadow.gen.kvo"));

    TXvfb x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    shotPrefix = "data-";
    EXPECT_EQ(play(x), kPlayedLines);
}

// The same project built for a board: the board tools add one from its
// hardware profile and make it the build target.
TEST_F(MeadowPlay, BuildsForABoard) {
    TProjectCreator creator(*manager);
    creator.ExampleFolder = kExampleFolder;
    const QString target = projects.path() + "/BoardMeadow";
    ASSERT_TRUE(creator.CreateFromExample("BoardMeadow", target, "")) << messages.join("\n").toStdString();
    InstallShippedHwProfiles();
    Tool("board_add", {{"profile", "ESP32 DevKit"}, {"name", "Kit"}});
    Tool("set_build_target", {{"target", "Kit"}});
    log.clear();
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    EXPECT_TRUE(FileBytes(target + "/Code/Board.gen.kvo").contains("The board \"Kit\" has no board code."));
    EXPECT_TRUE(FileBytes(target + "/Code/SceneRuntime.gen.kvo").contains("Input.map(1, 33)    // right"));
    EXPECT_EQ(log.filter("warning", Qt::CaseInsensitive), QStringList());
}

// Left held from the start, in code mode and with the rooms as data: the hero
// walks to the room's left edge and stays there, on the floor.
TEST_F(MeadowPlay, TheHeroStopsOnTheFloorAtTheLeftEdge) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    for (const bool asData : {false, true}) {
        SCOPED_TRACE(asData ? "data mode" : "code mode");
        TProjectCreator creator(*manager);
        creator.ExampleFolder = kExampleFolder;
        const QString name = asData ? "LeftData" : "LeftCode";
        const QString target = projects.path() + "/" + name;
        ASSERT_TRUE(creator.CreateFromExample(name, target, "")) << messages.join("\n").toStdString();
        QFile main(target + "/Code/meadow.kvo");
        ASSERT_TRUE(main.open(QIODevice::WriteOnly | QIODevice::Truncate));
        main.write(printingTheHero(MeadowMain(asData)));
        main.close();
        ASSERT_NO_FATAL_FAILURE(BuildProject());
        TXvfb x;
        ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
        const QStringList lines = hold(x, "Left", kLeft, 200);
        const std::vector<QPointF> at = heroPlaces(lines);
        ASSERT_GE(at.size(), 190u) << lines.join('\n').toStdString();
        // Landed by frame 30; from there on the same height, its collider
        // (4 px left of its pivot) never left of the room's edge.
        const double floor = at[30].y();
        for (size_t f = 30; f < at.size(); ++f) {
            EXPECT_NEAR(at[f].y(), floor, 1.0) << "frame " << f + 1 << "\n" << lines.join('\n').toStdString();
            EXPECT_GE(at[f].x() - 4, -0.01) << "frame " << f + 1 << "\n" << lines.join('\n').toStdString();
            if (testing::Test::HasFailure()) break;
        }
        EXPECT_NEAR(at.back().x(), 4, 0.01) << "it did not reach the edge";
        EXPECT_FALSE(lines.join('\n').contains("rror")) << lines.join('\n').toStdString();
        manager->ClearProject();
    }
}

// The usage example at the top of Code/Meadow.gen.kvo, copied alone into the
// main file and Screen.kvo: the build compiles it, and the hero runs under
// Right with the camera behind him.
TEST_F(MeadowPlay, TheRoomsUsageExampleAloneRunsTheHeroUnderTheKeys) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    TProjectCreator creator(*manager);
    creator.ExampleFolder = kExampleFolder;
    const QString target = projects.path() + "/FromExample";
    ASSERT_TRUE(creator.CreateFromExample("FromExample", target, "")) << messages.join("\n").toStdString();
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    const TUsageExample example = UsageExampleOf(QString::fromUtf8(FileBytes(target + "/Code/Meadow.gen.kvo")));
    ASSERT_TRUE(example.Main.contains("MeadowFollowCamera(room)")) << example.Main.toStdString();
    for (const auto& [file, text] : {std::pair{"meadow.kvo", printingTheHero(example.Main.toUtf8())},
                                     std::pair{"Screen.kvo", example.Screen.toUtf8()}}) {
        QFile f(target + "/Code/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    TXvfb x;
    ASSERT_FALSE(x.display.isEmpty()) << "Xvfb did not start";
    const QStringList lines = hold(x, "Right", kRight, 120);
    std::vector<double> camera;
    for (const QString& l : lines)
        if (l.startsWith("hero ")) camera.push_back(l.section(' ', 3, 3).toDouble());
    const std::vector<QPointF> at = heroPlaces(lines);
    ASSERT_GE(at.size(), 110u) << lines.join('\n').toStdString();
    EXPECT_GT(at.back().x(), at.front().x() + 100) << lines.join('\n').toStdString();
    EXPECT_GT(camera.back(), 20) << "the camera did not follow\n" << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.join('\n').contains("rror")) << lines.join('\n').toStdString();
}
