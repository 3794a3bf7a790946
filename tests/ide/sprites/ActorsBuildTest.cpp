// The example game with two sprites labelled as poses of one actor, compiled
// through the run controller (resource build, actors step, KivoCompiler) and
// run by KivoVM, which loads a pose through the generated code.
#include "../run/RunTestSupport.h"
#include "SpriteTestSupport.h"
#include "assets/uActors.h"
#include "shell/uRunController.h"

#include <QDirIterator>
#include <QProcess>

namespace {

// The interface has defaults for everything, so an empty host is enough to run a build.
class TestHost : public IRunHost {};

class ActorsBuildTest : public SpriteFixture {
protected:
    // Works on a copy, since the test relabels sprites and edits the main program.
    void copyHopper() {
        const QString from = QStringLiteral(KIVO_EXAMPLES "/hopper");
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QString target = path(QDir(from).relativeFilePath(p));
            QDir().mkpath(QFileInfo(target).path());
            // QFile::copy refuses to overwrite, so a file the fixture already put there is removed
            // first.
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(p, target)) << target.toStdString();
        }
    }
    // Loads the sprite, changes only its two labels and saves it back, so the build sees them as
    // part of the file.
    void label(const QString& name, const QString& actor, const QString& pose) {
        TSpriteDoc doc;
        QString error;
        ASSERT_TRUE(doc.LoadFromFile(path("Sprites/" + name), error)) << error.toStdString();
        doc.State.Actor = actor;
        doc.State.Pose = pose;
        ASSERT_TRUE(doc.SaveToFile(path("Sprites/" + name), error)) << error.toStdString();
    }
};

TEST_F(ActorsBuildTest, HopperLoadsAPoseThroughTheGeneratedCode) {
    copyHopper();
    manager->ClearProject();
    manager->ProjectFolder = folder.path();
    manager->LoadProjectFile("hopper.kpr");
    manager->PathCompiler = KIVO_COMPILER_BINARY;
    manager->PathVM = KIVO_VM_BINARY;
    // Both sprites name the same actor with different poses, which makes them one generated actor,
    // Hero.
    label("hero.spr", "Hero", "run");
    label("slime.spr", "Hero", "hurt");
    QByteArray main = read("Code/main.kvo");
    const QByteArray anchor = "import \"actors.kvo\";\n";
    ASSERT_TRUE(main.contains(anchor));
    // The added line loads the actor through the generated code and prints the frame count of its
    // "run" pose, which the test later looks for in the output.
    main.replace(anchor, anchor + "import \"Actors.gen.kvo\"\nprintln(\"frames \", ActorHeroLoad().run.frames)\n");
    write("Code/main.kvo", main);

    TestHost host;
    TRunController controller(host);
    controller.CompileProject();
    // The build goes on after CompileProject returns, so its log and files are checked only once
    // the controller is idle.
    ASSERT_TRUE(WaitUntil([&] { return !controller.IsBusy(); }, 120000)) << log.join('\n').toStdString();
    ASSERT_TRUE(log.contains("Actors: generated Code\\Actors.gen.kvo")) << log.join('\n').toStdString();
    ASSERT_TRUE(exists("Build/Flash/main.kxr")) << log.join('\n').toStdString();
    // The generated file must also have joined the project tree, not just exist on disk.
    EXPECT_NE(manager->FindNodeByRelativePath("Code\\Actors.gen.kvo"), nullptr);

    QProcess vm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // SDL's dummy drivers let the game run without a display or sound device.
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    vm.setProcessEnvironment(env);
    vm.setWorkingDirectory(path("Build/Flash"));
    vm.start(KIVO_VM_BINARY, {path("Build/Flash/main.kxr")});
    ASSERT_TRUE(vm.waitForStarted(30000));
    // The game goes on after the line: it is stopped once the line is there.
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            vm.waitForReadyRead(50);
            // Output arrives in pieces that may split the line, so it is collected and searched as
            // a whole. The newline in the search text keeps 70 from passing as 7, and a program
            // that ends early stops the wait.
            out += vm.readAllStandardOutput();
            return out.contains("frames 7\n") || vm.state() == QProcess::NotRunning;
        },
        60000));
    vm.kill();
    vm.waitForFinished(10000);
    EXPECT_TRUE(out.contains("frames 7\n")) << out.toStdString() << vm.readAllStandardError().toStdString();
}

}  // namespace
