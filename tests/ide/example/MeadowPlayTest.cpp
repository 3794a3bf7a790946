// Meadow as a user gets it: copied by the wizard from the Examples folder,
// built by the run controller (resources, the scene build step, the
// compiler) and played by the real KivoVM on a private Xvfb display, the
// keys pressed by xdotool while the VM holds at each frame.
#include "ExampleSupport.h"

#include "shell/uProjectCreation.h"
#include "shell/widgets/uProjectWizard.h"

#include <QListWidget>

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

constexpr int kRight = 79, kUp = 82, kEscape = 41;  // SDL scancodes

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
    // Holds RIGHT from the start; after the life is lost and the meadow
    // starts again, jumps the slime; in the cave lets go and quits. The
    // game's own lines (room, score and lives) are what it returns.
    QStringList play(const TXvfb& x) {
        QProcess vm;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display);
        env.insert("SDL_VIDEODRIVER", "x11");
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("KIVO_FRAME_STEP_MS", "20");
        QStringList gates;
        for (int f = 1; f <= 2500; ++f) gates << QString::number(f);
        env.insert("KIVO_FRAME_GATE", gates.join(','));
        env.insert("KIVO_SIM_MEMORY", "/kivo-meadow-" + QString::number(QCoreApplication::applicationPid()));
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        vm.setProcessEnvironment(env);
        vm.setWorkingDirectory(QFileInfo(program()).path());
        vm.start(KIVO_VM_BINARY, {program()});
        EXPECT_TRUE(vm.waitForStarted(10000));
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
