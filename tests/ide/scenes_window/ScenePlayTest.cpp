// Play and Compile from the Scene Editor: the refusals, a failed build's
// error mapped back to the room, and a room played by the real KivoCompiler
// and KivoVM.
#include "SceneRunSupport.h"

#include "editor/widgets/uCodeEdit.h"
#include "scenes/check/uSceneCheck.h"
#include "scenes/widgets/uFormSceneCode.h"
#include "scenes/widgets/uFormSceneProblems.h"
#include "shell/uCompilerComm.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {
class ScenePlay : public SceneRunFixture {
protected:
    QString status() { return editor()->StatusText(); }
    // The 1-based line of the room's generated file that holds the text.
    int generatedLine(const QString& text) {
        // Reads the file afresh on each call, so it gives the lines of the latest Play and must be
        // called after that Play has written it. The first match wins; 0 means that the text was
        // not found.
        const QStringList lines = QString::fromUtf8(read("Code/Level.gen.kvo")).split("\r\n");
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(text)) return i + 1;
        return 0;
    }
};
}  // namespace

TEST_F(ScenePlay, PlayAndCompileRefuseWithTheseTexts) {
    editor()->OpenScene(level);
    busy = true;
    editor()->btPlayClick();
    EXPECT_EQ(status(), "The IDE is busy compiling or running. Try again when it finishes.");
    editor()->btCompileClick();
    EXPECT_EQ(status(), "The IDE is busy compiling or running. Try again when it finishes.");
    // The refusal has to come before any generating, so neither the harness nor the room's
    // generated file may exist.
    EXPECT_TRUE(QDir(path("Code")).entryList({"_Play_*", "*.gen.kvo"}).isEmpty()) << "busy: nothing written";
    busy = false;
    // Empties the host's hooks, which is how the editor finds itself without a main window. They
    // stay empty for the rest of the test.
    uScenePlayHost::Set({}, {});
    editor()->btPlayClick();
    EXPECT_EQ(status(), "The preview needs the main IDE window.");
    editor()->btCompileClick();
    EXPECT_EQ(status(), "Compiling needs the main IDE window.");
    // Covers the four clicks so far: not one of them handed over a build.
    EXPECT_TRUE(compiled.isEmpty());

    // A room that is not a file of the project.
    TSceneTab* loose = editor()->CurrentTab;
    // The tab stays open but no longer belongs to a project node. The hooks are still empty at
    // this point, so this text also shows that Play checks the node before it looks for the main
    // window.
    loose->Node = nullptr;
    editor()->btPlayClick();
    EXPECT_EQ(status(), "Save the scene into the project before running it.");
}

TEST_F(ScenePlay, PlayStopsWhenTheRoomCouldNotBeSaved) {
    editor()->OpenScene(level);
    editor()->PushUndoNow();
    doc().worldWidth = 400;
    // The room was changed directly, so it is marked by hand; Play then has something to save, and
    // that save is what fails.
    editor()->SetModified(editor()->CurrentTab, true);
    // Not valid JSON, so the game settings cannot be read. DiscardGameSettings() follows so that
    // settings loaded earlier do not stand in for the broken file.
    write("Scenes/Game.json", "{ broken");
    uSceneCodeGen::DiscardGameSettings();
    editor()->btPlayClick();
    EXPECT_TRUE(compiled.isEmpty()) << "a stale room is never run";
    // The exact text is left open: the status only has to say something, and not that a build has
    // begun.
    EXPECT_FALSE(status().startsWith("Building the preview")) << status().toStdString();
    EXPECT_FALSE(status().isEmpty());
}

TEST_F(ScenePlay, CompileSaysWhatItsOwnCompileGave) {
    editor()->OpenScene(level);
    const QString readOut = status();
    // No Compile was clicked in the editor yet, so this result belongs to someone else and the
    // status stays as it was.
    editor()->GameCompiled(true, 0);
    EXPECT_EQ(status(), readOut) << "a Build > Compile of the main window is not reported here";
    editor()->btCompileClick();
    EXPECT_EQ(compiled, QStringList{"game "});
    EXPECT_EQ(status(), "Compiling the game... (the details go to Output)");
    editor()->GameCompiled(false, 2);
    EXPECT_EQ(status(), "The game did not compile: 2 error(s). They are listed in Output and in the Error List.");
    // One click is answered by one result. The failure above used up the first click, so the
    // success needs a click of its own.
    editor()->btCompileClick();
    editor()->GameCompiled(true, 0);
    EXPECT_EQ(status(), "The game compiled without errors.");
}

TEST_F(ScenePlay, ACompilerErrorIsMappedBackToItsPlace) {
    editor()->OpenScene(level);
    TSceneElement* door = doc().FindElement(1);
    door->code = "println(1)\r\nprintln(2)\r\nmarker_three()";
    doc().creationCode = "println(\"made\")";
    editor()->SetModified(editor()->CurrentTab, true);
    const QString message = "something is wrong";
    struct TRow {
        const char* Name;
        // A function and not ready values, because the line number can only be looked up once Play
        // has written the generated file. The loop below calls it after the click.
        std::function<void()> Fail;
        QString Problem;
        std::int32_t Element, Line;
    };
    const QString generated = path("Code/Level.gen.kvo");
    const std::vector<TRow> rows = {
        {"the room's generated file, a line of door's code",
         [&] { editor()->PlayCompiled(false, generatedLine("marker_three()"), message, generated); },
         "Play did not compile. Code of \"door\", line 3: something is wrong  (Double click to go there.)", 1, 3},
        {"another file",
         [&] { editor()->PlayCompiled(false, 7, message, path("Code/main.kvo")); },
         "Play did not compile. main.kvo, line 7: something is wrong  (Generated code: the Output window has the "
         "whole compiler output.)",
         -1, 0},
        {"stopped before compiling",
         [&] {
             // No line and no file: the build stopped before the compiler ran, so the text has no
             // position and the problem leads nowhere.
             editor()->PlayCompiled(false, 0, "the resources (images, sprites, maps) could not be built");
         },
         "Play did not compile: the resources (images, sprites, maps) could not be built.  (Generated code: the "
         "Output window has the whole compiler output.)",
         -1, 0},
        {"the \"In file \" form naming the room's file",
         [&] {
             // The file comes only inside the message here. The prefix has to be recognised, used
             // for the mapping and cut from the text shown.
             editor()->PlayCompiled(false, generatedLine("println(\"made\")"), "In file Level.gen.kvo, " + message);
         },
         "Play did not compile. Creation code, line 1: something is wrong  (Double click to go there.)", 0, 1},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        editor()->btPlayClick();
        // Shows that the build was really handed over. Without it, Fail() could look up lines in a
        // file left by an earlier pass.
        ASSERT_TRUE(harness().endsWith("_Play_Level.gen.kvo")) << status().toStdString();
        row.Fail();
        const TSceneTab* tab = editor()->CurrentTab;
        EXPECT_EQ(tab->PlayError, row.Problem);
        EXPECT_EQ(tab->PlayErrorElement, row.Element);
        EXPECT_EQ(tab->PlayErrorLine, row.Line);
        // ASSERT, because the next line reads the first problem.
        ASSERT_FALSE(editor()->Problems().empty());
        EXPECT_EQ(editor()->Problems()[0]->Text, row.Problem) << "a failed Play is the first problem";
        ASSERT_TRUE(editor()->ProblemsWindow());
        EXPECT_TRUE(editor()->ProblemsWindow()->isVisible());
        EXPECT_EQ(editor()->ProblemsWindow()->pos(), QPoint(340, 200)) << "its place before any is saved";
        EXPECT_EQ(editor()->ProblemsWindow()->lbProblems->item(0)->text(), row.Problem);
    }
    // A double click on door's problem opens its code at line 3.
    editor()->btPlayClick();
    // The last row of the table left an error in the creation code, so the door's failure is
    // produced again before the jump.
    editor()->PlayCompiled(false, generatedLine("marker_three()"), message, generated);
    editor()->JumpToProblem(0);
    ASSERT_TRUE(editor()->ObjectCodeDialog());
    EXPECT_TRUE(editor()->ObjectCodeDialog()->isVisible());
    EXPECT_EQ(editor()->ObjectCodeDialog()->ElementId, 1);
    int fromLine = 0, fromIndex = 0, toLine = 0, toIndex = 0;
    editor()->ObjectCodeDialog()->edCode->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    EXPECT_EQ(fromLine, 2);
    EXPECT_EQ(toIndex, 14);
    // Editing that code clears the Play error.
    editor()->ObjectCodeDialog()->edCode->setText("println(3)");
    // Moves the text of the open dialogs into the document; it is this step that clears the error,
    // not the typing.
    editor()->ApplyCodeDialogs();
    EXPECT_TRUE(editor()->CurrentTab->PlayError.isEmpty());
    // Other problems may remain in the list, so only the start of the first one is checked.
    EXPECT_NE(editor()->Problems().empty() ? QString() : editor()->Problems()[0]->Text.left(4), "Play");
}

TEST_F(ScenePlay, TwoRoomsThatDifferInCaseKeepTheirOwnErrors) {
    TProjectNode* lower = addRoom("level", 320, 240);
    editor()->OpenScene(level);
    editor()->OpenScene(lower);
    editor()->btPlayClick();
    // endsWith() is case sensitive, so this tells the harness of "level" from that of "Level".
    ASSERT_TRUE(harness().endsWith("_Play_level.gen.kvo")) << harness().toStdString();
    editor()->PlayCompiled(false, 0, "stop");
    // Both tabs are open and their names differ only in case. The error must reach the tab that
    // was played, so a lookup that ignores case would put it in the wrong room.
    EXPECT_FALSE(editor()->FindTab(lower)->PlayError.isEmpty());
    EXPECT_TRUE(editor()->FindTab(level)->PlayError.isEmpty());
}

TEST_F(ScenePlay, PlayRunsTheRoomInTheRealVmAndAnErrorGoesToItsLine) {
    editor()->OpenScene(level);
    doc().backgroundColor = 0x203040;
    doc().creationCode = "println(\"the room is up\")";
    editor()->SetModified(editor()->CurrentTab, true);
    editor()->btPlayClick();
    ASSERT_EQ(compiled.size(), 1) << status().toStdString();
    EXPECT_EQ(status(), "Building the preview of Level...");
    int line = 0;
    QString file, message;
    // Runs the real compiler on the harness. A true result means that it found an error, with its
    // line, file and message in the arguments; false means that it compiled.
    ASSERT_FALSE(compileFirstError(harness(), line, file, message)) << message.toStdString();
    // The test stands in for the main window: it compiles by itself and then reports the result to
    // the editor.
    editor()->PlayCompiled(true, 0, {});
    EXPECT_EQ(status(), "The preview of Level is running: ESC closes it.");
    // Runs the program built by the compile above, until its first frame. The creation code has to
    // print its line and a frame has to be drawn.
    const QByteArray out = runToFirstFrame(path("Build/out.kxr"));
    EXPECT_TRUE(out.contains("the room is up")) << out.constData();
    EXPECT_TRUE(out.contains("frame 1")) << out.constData();

    // Line 2 does not compile: the first problem is there, and editing it clears it.
    doc().creationCode = "println(\"the room is up\")\r\nvar = ;";
    editor()->SetModified(editor()->CurrentTab, true);
    editor()->btPlayClick();
    ASSERT_TRUE(compileFirstError(harness(), line, file, message));
    // The real compiler's line and file go in unchanged, so this checks the mapping against actual
    // output and not against a position worked out by the test.
    editor()->PlayCompiled(false, line, message, file);
    ASSERT_FALSE(editor()->Problems().empty());
    // Only the start is compared, since the rest is the compiler's own wording. On failure the
    // lines around the error are printed.
    EXPECT_TRUE(editor()->Problems()[0]->Text.startsWith("Play did not compile. Creation code, line 2: "))
        << editor()->Problems()[0]->Text.toStdString() << " (" << file.toStdString() << ":" << line << ")\n"
        << QString::fromUtf8(read("Code/Level.gen.kvo")).split("\r\n").mid(line - 4, 6).join("\n").toStdString();
    EXPECT_EQ(status(), "The preview did not compile: Creation code, line 2. See Problems.");
    editor()->JumpToProblem(0);
    ASSERT_TRUE(editor()->CreationCodeDialog());
    editor()->CreationCodeDialog()->edCode->setText("println(\"fixed\")");
    editor()->ApplyCodeDialogs();
    EXPECT_TRUE(editor()->CurrentTab->PlayError.isEmpty());
}

TEST_F(ScenePlay, InDataModePlayForcesTheRoomsRuntimeAndPutsItBackAfter) {
    // A call of SceneLoad in the project's own code is what puts it in data mode; the next line
    // makes sure that it was recognised.
    write("Code/main.kvo", "import \"SceneRuntime.gen.kvo\"\r\nvar room = SceneLoad(\"Level\", nil)\r\n");
    ASSERT_TRUE(uSceneCheck::ProjectUsesSceneLoad());
    editor()->OpenScene(level);
    doc().creationCode = "println(\"data mode room\")";
    editor()->SetModified(editor()->CurrentTab, true);
    editor()->SaveCurrentScene();
    ASSERT_FALSE(doc().Modified) << status().toStdString();
    // The runtime as an ordinary save writes it in data mode. It is the reference for both
    // restores below.
    const QByteArray asData = read("Code/SceneRuntime.gen.kvo");
    ASSERT_FALSE(asData.isEmpty());

    editor()->btPlayClick();
    ASSERT_EQ(compiled.size(), 1) << status().toStdString();
    // The order matters: the click starts the Play, this call writes the forced runtime, then
    // comes the compile, and PlayCompiled() puts the old runtime back. Compiling before this call
    // would use a runtime without the pieces the room needs.
    editor()->PreparePlayBuild();  // what the run controller calls before compiling
    const QByteArray forced = read("Code/SceneRuntime.gen.kvo");
    EXPECT_NE(forced, asData) << "the room's own program text needs its pieces";
    int line = 0;
    QString file, message;
    ASSERT_FALSE(compileFirstError(harness(), line, file, message))
        << file.toStdString() << ":" << line << ": " << message.toStdString();
    editor()->PlayCompiled(true, 0, {});
    EXPECT_EQ(read("Code/SceneRuntime.gen.kvo"), asData) << "the project's runtime is back as it was";
    // The program was built before the runtime was put back, so it still runs with what it was
    // compiled from.
    const QByteArray out = runToFirstFrame(path("Build/out.kxr"));
    EXPECT_TRUE(out.contains("data mode room")) << out.constData();
    EXPECT_TRUE(out.contains("frame 1")) << out.constData();

    // A failed build puts it back too.
    editor()->btPlayClick();
    editor()->PreparePlayBuild();
    // The second Play has to write exactly the same forced runtime as the first, which also shows
    // that the restore below has something to undo.
    EXPECT_EQ(read("Code/SceneRuntime.gen.kvo"), forced);
    editor()->PlayCompiled(false, 0, "stop");
    EXPECT_EQ(read("Code/SceneRuntime.gen.kvo"), asData);
}

TEST_F(ScenePlay, TheStatusLineSaysWhenThePreviewHasEnded) {
    editor()->OpenScene(level);
    editor()->btPlayClick();
    // Set after the click, because a busy IDE refuses Play.
    busy = true;  // built, then running
    editor()->PlayCompiled(true, 0, {});
    // Long enough for a too early "has ended" to show up while the preview still counts as
    // running.
    QTest::qWait(700);
    EXPECT_EQ(status(), "The preview of Level is running: ESC closes it.");
    busy = false;
    // The end is noticed some time after busy drops, so this waits for the text, for at most 2
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status() == "The preview of Level has ended."; }, 2000))
        << status().toStdString();

    // A message given meanwhile stays.
    editor()->btPlayClick();
    busy = true;
    editor()->PlayCompiled(true, 0, {});
    editor()->SetStatus("Saved.");
    busy = false;
    // The preview ends during this wait. Its message may replace only its own "is running" text,
    // so "Saved." has to survive.
    QTest::qWait(700);
    EXPECT_EQ(status(), "Saved.");
}
