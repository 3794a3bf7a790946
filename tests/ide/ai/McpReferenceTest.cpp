// The reference tool: the index, the pages of the documentation trees, the
// selection by name, the error for an unknown name, and the guide pages'
// code, every sample of which the real KivoCompiler must accept.
#include "McpTestSupport.h"
#include "ai/uMcpReference.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneRoomGen.h"
#include "scenes/model/uSceneTypes.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <utility>

namespace {

QString Page(const std::string& name, bool* isError = nullptr) {
    McpJson r = RunTool("reference", name.empty() ? McpJson::object() : McpJson{{"name", name}});
    if (isError) *isError = IsError(r);
    return Text(r);
}

QString FirstLine(const QString& text) { return text.section('\n', 0, 0); }

TEST(McpReference, IndexListsPagesModulesAndNativeTypes) {
    bool isError = true;
    const QString index = Page("", &isError);
    EXPECT_FALSE(isError);
    EXPECT_TRUE(index.startsWith("# KIVO reference\n\nCall reference again with one of these in \"name\":\n- language: "));
    EXPECT_TRUE(index.contains("\n- a module or a native type from the lists below.\n\n"
                               "## VM modules (a program opens them with `use Name`)\n- Display: "));
    EXPECT_TRUE(index.contains("\n- Math: Common mathematical functions and constants.\n"));
    EXPECT_FALSE(index.contains("_NativeStd"));
    EXPECT_TRUE(index.contains("\n\n## Native types (their methods are called on a value: text.size())\n- Integer: "));
    EXPECT_TRUE(index.contains("\n- String: Native string methods.\n"));
    EXPECT_TRUE(index.endsWith(".\n"));
}

TEST(McpReference, PagesAreChosenByNameIgnoringCase) {
    const struct {
        const char* name;
        const char* heading;
    } rows[] = {
        {"language", "# KIVO in one page"},
        {"LANGUAGE", "# KIVO in one page"},
        {"game", "# Making a game in KIVO IDE"},
        {"Games", "# Making a game in KIVO IDE"},
        {"scenes", "# A game made with scenes: the generated code and the game loop"},
        {"ROOMS", "# A game made with scenes: the generated code and the game loop"},
        {"behaviors", "# Behaviours of the objects of a scene"},
        {"BEHAVIOURS", "# Behaviours of the objects of a scene"},
        {"rules", "# Rules of a scene"},
        {"States", "# State machine of an object of a scene"},
        {"builtins", "# Built-in functions (global, no `use` needed)"},
        {"  display ", "# Module Display"},
        {"string", "# Native type String"},
    };
    for (const auto& row : rows) {
        bool isError = true;
        const QString text = Page(row.name, &isError);
        EXPECT_FALSE(isError) << row.name;
        EXPECT_EQ(FirstLine(text), row.heading) << row.name;
        EXPECT_TRUE(text.endsWith('\n')) << row.name;
    }
    // The scene pages come from the catalogue (McpReferencePagesTest checks them).
    EXPECT_TRUE(Page("rules").contains("\n## Events: what fires a rule\n"));
}

TEST(McpReference, ModulePageListsMembersWithTheirDescriptions) {
    const QString page = Page("display");
    EXPECT_TRUE(page.startsWith("# Module Display\n"
                                "Functions and properties to manage the screen, background, and rendering modes.\n"
                                "A program needs `use Display` before it calls these.\n\n"
                                "Display.open(width, height)\n"
                                "    Opens the window of width x height pixels (1-8192 each) and clears it to black.\n"));
    EXPECT_TRUE(page.contains("\nDisplay.width  (constant)\n    Width of the open window in pixels"));
    EXPECT_TRUE(page.contains("\nDisplay.fps  (property)\n    Fixed logic rate"));
    // Descriptions on one line, whole (the completion's copy is shortened).
    EXPECT_TRUE(page.contains("returns how many steps are due (1, or more if the frame was late); otherwise it returns true."));
    // The sub-module comes after the members, with the note that it is Draw.
    const QString alias = "Display.draw is the module Draw itself: `var draw = Display.draw` and then "
                          "`draw.function(...)` is the same as `Draw.function(...)`. Its functions: reference with "
                          "name \"Draw\".";
    EXPECT_TRUE(page.contains("\n\n## Display.draw\nSub-module containing primitive drawing commands (shapes, text, "
                              "bitmaps).\n" + alias + "\n"));
    EXPECT_GT(page.indexOf("## Display.draw"), page.indexOf("Display.autoClear  (property)"));

    // A dotted path in any case gives the sub-module's own page, spelt as
    // the tree spells it.
    const QString sub = Page("DISPLAY . Draw");
    EXPECT_EQ(sub, "# Module Display.draw\nSub-module containing primitive drawing commands (shapes, text, bitmaps).\n"
                   "A program needs `use Display` before it calls these.\n" + alias + "\n\n");
    // A function that returns a value of a native type says so on its line.
    EXPECT_TRUE(Page("file").contains("\nFile.open(path, mode)  -> File\n"));
}

TEST(McpReference, NativeTypeAndBuiltinPages) {
    const QString type = Page("list");
    EXPECT_TRUE(type.startsWith("# Native type List\nNative list methods.\n"
                                "Its methods are called on a variable or a property, never on a literal or on "
                                "parentheses.\n\n."));
    EXPECT_TRUE(type.contains(QRegularExpression("\n\\.append\\([^)]*\\)\n    ")));

    // The catalogue lacks the compiler's own print and println: the page
    // gives them first, then every built-in of the catalogue.
    const QString builtins = Page("builtins");
    EXPECT_TRUE(builtins.startsWith("# Built-in functions (global, no `use` needed)\n\nprint(value, ...)\n"
                                    "    Writes its arguments to the console, one after another.\n"
                                    "println(value, ...)\n    Like print, and then ends the line.\n"));
    EXPECT_TRUE(builtins.contains("\nlen(value)\n    Returns the length of a string, list or map.\n"));
    EXPECT_TRUE(builtins.contains("\nrandom([max] | [min, max])\n"));
}

TEST(McpReference, UnknownNamesAnswerTheIndex) {
    const QString index = Page("");
    for (const char* name : {"nosuch", "_NativeStd", "Display.open", "Display.nosuch"}) {
        bool isError = false;
        const QString text = Page(name, &isError);
        EXPECT_TRUE(isError) << name;
        EXPECT_EQ(text, "KIVO has no module or native type called \"" + QString(name) +
                            "\". These are the ones that exist:\n\n" + index)
            << name;
    }
    // A name of megabytes is cut; a name that is no text is refused, not taken for the index.
    bool isError = false;
    const QString cut = Page(std::string(4 * 1024 * 1024, 'x'), &isError);
    EXPECT_TRUE(isError);
    EXPECT_TRUE(cut.startsWith("KIVO has no module or native type called \"" + QString(77, 'x') + "...\"."));
    EXPECT_LT(cut.size(), index.size() + 200);
    for (const McpJson& name : {McpJson(nullptr), McpJson::array({"Display"}), McpJson::object()}) {
        const McpJson r = RunTool("reference", McpJson{{"name", name}});
        EXPECT_TRUE(IsError(r)) << name.dump();
        EXPECT_TRUE(Text(r).startsWith("name must be the name of a page, module or native type, as a text")) << name.dump();
    }
}

// The names of every page the index offers: the guides, then the modules and
// native types it lists.
QStringList PageNames() {
    QStringList names;
    for (const QString& line : Page("").split('\n')) {
        if (!line.startsWith("- ") || !line.contains(':')) continue;
        const QString name = line.mid(2).section(':', 0, 0);
        if (!name.contains(' ')) names << name;
    }
    return names;
}

// A sample's folder under dir, with the files it imports there, empty.
QString SampleFolder(const QTemporaryDir& dir, int n, const QString& code) {
    static const QRegularExpression import("import \"([^\"]+)\"");
    const QString folder = dir.filePath(QString::number(n));
    QDir().mkpath(folder);
    for (auto im = import.globalMatch(code); im.hasNext();) {
        QFile stub(folder + "/" + im.next().captured(1));
        EXPECT_TRUE(stub.open(QIODevice::WriteOnly));
    }
    QFile main(folder + "/main.kvo");
    EXPECT_TRUE(main.open(QIODevice::WriteOnly));
    main.write(code.toUtf8());
    return folder;
}

// Every ```kvo block of every reference page, compiled as the main file of
// its own folder; the files it imports are there, empty.
TEST(McpReference, EveryPageSampleCompiles) {
    const QStringList names = PageNames();
    for (const char* guide : {"language", "builtins", "game", "scenes", "behaviours", "rules", "states", "Display", "List"})
        ASSERT_TRUE(names.contains(guide)) << guide;
    const QRegularExpression block("```kvo\n(.*?)```", QRegularExpression::DotMatchesEverythingOption);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    std::map<QString, int> counts;
    for (const QString& name : names) {
        int& count = counts[name];
        for (auto it = block.globalMatch(Page(name.toStdString())); it.hasNext(); ++count) {
            const QString code = it.next().captured(1);
            const QString folder = SampleFolder(dir, n++, code);
            QProcess compiler;
            compiler.setWorkingDirectory(folder);
            compiler.start(KIVO_COMPILER_BINARY, {"-i", folder + "/main.kvo"});
            ASSERT_TRUE(compiler.waitForFinished(60000));
            const QString out = QString::fromUtf8(compiler.readAllStandardOutput() + compiler.readAllStandardError());
            EXPECT_EQ(compiler.exitCode(), 0) << name.toStdString() << " sample " << count << ":\n"
                                              << code.toStdString() << "\n" << out.toStdString();
            EXPECT_TRUE(QFileInfo::exists(folder + "/main.kxr")) << name.toStdString() << " sample " << count;
        }
    }
    EXPECT_GE(counts["language"], 8);
    EXPECT_GE(counts["scenes"], 1);
}

// The sample under a page's heading, with a line printed after each frame.
QString LoopSample(const std::string& page, const QString& heading, const QString& printed) {
    const QString text = Page(page);
    const QString head = heading + "\n```kvo\n";
    const qsizetype at = text.indexOf(head);
    EXPECT_GE(at, 0) << heading.toStdString();
    QString code = text.mid(at + head.size());
    code.truncate(code.indexOf("```"));
    EXPECT_EQ(code.count("  Display.update();\n"), 1);
    return code.replace("  Display.update();\n", "  Display.update();\n  " + printed + "\n");
}

// Compiles folder/main.kvo and runs it in KivoVM without a window or sound
// until enough of its output has come (or it ends): what it printed, then
// its error output.
QByteArray RunHeadless(const QString& folder, const std::function<bool(const QByteArray&)>& enough) {
    QProcess compiler;
    compiler.setWorkingDirectory(folder);
    compiler.start(KIVO_COMPILER_BINARY, {"-i", folder + "/main.kvo", "-o", folder + "/main.kxr"});
    compiler.waitForFinished(60000);
    if (compiler.exitCode() != 0) return "COMPILE: " + compiler.readAllStandardOutput();
    QProcess vm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("SDL_VIDEODRIVER", "dummy");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("KIVO_SIM_MEMORY", "/" + QFileInfo(folder).fileName());
    env.insert("KIVO_FRAME_STEP_MS", "20");
    vm.setProcessEnvironment(env);
    vm.setWorkingDirectory(folder);
    QByteArray out;
    QObject::connect(&vm, &QProcess::readyReadStandardOutput, [&] { out += vm.readAllStandardOutput(); });
    vm.start(KIVO_VM_BINARY, {folder + "/main.kxr"});
    if (!vm.waitForStarted(20000)) return "the VM did not start";
    WaitUntil([&] { return enough(out) || vm.state() == QProcess::NotRunning; }, 60000);
    const QByteArray err = vm.readAllStandardError();
    vm.kill();
    vm.waitForFinished(10000);
    return out + err;
}

// The language page's game loop runs in KivoVM without a window: frames pass
// with no runtime error (a line printed each frame tells them).
TEST(McpReference, GameLoopSampleRunsHeadless) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString code = LoopSample("language", "## A game loop: screen, drawing and keys", "println(\"frame \", int(x));");
    const QByteArray out = RunHeadless(SampleFolder(dir, 0, code), [](const QByteArray& o) { return o.count("frame 160\n") >= 5; });
    EXPECT_GE(out.count("frame 160\n"), 5) << out.toStdString();
}

// The scenes page's main file, as it stands, over two real generated rooms
// that send each other on at once: it runs headless and enters both rooms.
TEST(McpReference, ScenesPageLoopRunsTwoRoomsHeadless) {
    const QString code = LoopSample("scenes", "## A complete main file", "println(\"in \", current);");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const QString& name, const QString& text) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    };
    QStringList features;
    for (const auto& [name, next] : {std::pair<QString, QString>{"Level1", "Level2"}, {"Level2", "Level1"}}) {
        TSceneDocument scene;
        scene.name = name;
        scene.events.push_back(std::make_unique<TSceneEvent>());
        scene.events.back()->kind = "start";
        scene.events.back()->actions.push_back(std::make_unique<TSceneAction>());
        scene.events.back()->actions.back()->kind = "goto";
        scene.events.back()->actions.back()->values.Add("scene", next);
        // The page's loop calls FollowCamera for Level1, whose camera follows an object.
        if (name == "Level1") {
            TSceneLayer& layer = *scene.AddLayer("Objects", lkEntities);
            auto box = std::make_unique<TSceneElement>();
            box->id = scene.NewElementId();
            box->kind = ekShape;
            box->name = "box";
            scene.followId = box->id;
            layer.elements.push_back(std::move(box));
        }
        const QString text = uSceneCodeGen::RoomSourceText(scene);
        uSceneCodeGen::CollectRoomFeatures(scene, features);
        uSceneCodeGen::CollectNamedHelpers(text, features);
        write(uSceneCodeGen::RoomFileName(scene), text);
    }
    TSceneGame game;
    write("SceneRuntime.gen.kvo", uSceneCodeGen::SharedRuntimeText(features, &game));
    write("Screen.kvo", "use Display\nDisplay.open(320, 240);\n");
    write("main.kvo", code);
    const QByteArray out = RunHeadless(dir.path(), [](const QByteArray& o) {
        return o.count("in Level1\n") >= 3 && o.count("in Level2\n") >= 3;
    });
    EXPECT_GE(out.count("in Level1\n"), 3) << out.right(2000).toStdString();
    EXPECT_GE(out.count("in Level2\n"), 3) << out.right(2000).toStdString();
    EXPECT_FALSE(out.contains("rror")) << out.right(2000).toStdString();
}

}  // namespace
