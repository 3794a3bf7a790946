#include "../IdeTestSupport.h"
#include "boards/BoardCode.h"
#include "boards/uESP32DeviceStore.h"
#include "boards/uESP32Paths.h"
#include "language/uProjectCodeScan.h"

#include <QProcess>

using namespace BoardCode;

TEST(BoardCodeTest, FileNamesAndImportLines) {
    struct NameCase {
        const char *profile, *device, *file;
    };
    for (const NameCase& c : {NameCase{"My Board 2", "", "My_Board_2.kvo"}, {"4in display", "x", "B_4in_display.kvo"},
                              {"  ", "Kit 1", "Kit_1.kvo"}, {"", " ", ""}, {"7seg", "", "B_7seg.kvo"},
                              {"\xC3\xA9t\xC3\xA9", "", "__t__.kvo"}})
        EXPECT_EQ(BoardCodeFileName(QString::fromUtf8(c.profile), c.device), c.file) << c.profile;
    EXPECT_EQ(BoardCodeFileName(QString(70, 'a'), ""), QString(60, 'a') + ".kvo");

    struct LineCase {
        const char* line;
        bool imports;
    };
    for (const LineCase& c : {LineCase{"import \"Board.gen.kvo\"\n", true}, {"   import \"BOARD.GEN.KVO\" // it\r\n", true},
                              {"import\"Board.gen.kvo\"", true}, {"// import \"Board.gen.kvo\"", false},
                              {"import \"Boards/Board.gen.kvo\"", false}, {"imports \"Board.gen.kvo\"", false},
                              {"import \"Other.kvo\" // not \"Board.gen.kvo\"", false}, {"import", false}})
        EXPECT_EQ(ImportsBoardGen(c.line), c.imports) << c.line;

    const QByteArray importLine = "import \"Board.gen.kvo\"    // the code of the board (Config > ESP32)";
    struct AddCase {
        QByteArray before, after;
    };
    const AddCase adds[] = {
        {"// title\r\n\r\nprintln(1);\r\n", "// title\r\n\r\n" + importLine + "\r\nprintln(1);\r\n"},
        {"x = 1;\nimport \"A.kvo\"\n", "x = 1;\n" + importLine + "\nimport \"A.kvo\"\n"},
        {"", importLine + "\r\n"},
        {"// only\n// comments", "// only\n// comments\n" + importLine + "\n"},
    };
    for (const AddCase& c : adds) {
        QByteArray out;
        EXPECT_TRUE(AddBoardGenImport(c.before, out));
        EXPECT_EQ(out, c.after);
        QByteArray back;
        EXPECT_TRUE(RemoveBoardGenImport(out, back));
        EXPECT_FALSE(ImportsBoardGen(back));
    }
    QByteArray same;
    EXPECT_FALSE(AddBoardGenImport("import \"Board.gen.kvo\"\n", same));
    QByteArray removed;
    EXPECT_TRUE(RemoveBoardGenImport("a\nimport \"Board.gen.kvo\"\r\nb\n  import \"board.gen.kvo\"\n", removed));
    EXPECT_EQ(removed, "a\nb\n");
}

TEST(BoardCodeTest, NamesNeverBecomeCode) {
    const QByteArray gen = BoardGenText("/none", "p1", "Evil\r\nprintln(\"pwned\");\n", "");
    EXPECT_EQ(gen, "// Board.gen.kvo: written by KIVO IDE on every build. Do not edit it:\r\n"
                   "// The board \"Evil  println(\"pwned\"); \" has no board code.\r\n");
    EXPECT_EQ(NewBoardCodeText("A\nB").left(22), "// Board code: A B\r\n//");
    EXPECT_EQ(BoardGenText("/none", "WINDOWS", "b", "f.kvo"),
              "// Board.gen.kvo: written by KIVO IDE on every build. Do not edit it:\r\n"
              "// The build target is Linux: no board code.\r\n");
    EXPECT_EQ(BoardGenText("/none", "x", "", ""),
              "// Board.gen.kvo: written by KIVO IDE on every build. Do not edit it:\r\n"
              "// The build target is not a board of this project: no board code.\r\n");
}

namespace {
class BoardCodeProjectTest : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        SetCodeFileLister([this] {
            QStringList files;
            ProjectCodeScan::ListProjectCodeFiles(manager.get(), files);
            return files;
        });
        TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(folder.path()));
        TESP32Device d{"kit", "Kit 1", "", "ESP32", "", "Kit Profile", "{}"};
        store.SaveDevice(d);
        store.Save();
        manager->TargetID = "kit";
    }
    void TearDown() override {
        SetCodeFileLister(nullptr);
        ProjectFixture::TearDown();
    }
    QString runProgram() {
        QDir().mkpath(path("Build"));
        const QString out = path("Build/out.kxr");
        QProcess compile;
        compile.start(KIVO_COMPILER_BINARY, {"-i", path("Code/Main.kvo"), "-o", out, "-r", folder.path()});
        compile.waitForFinished(120000);
        EXPECT_EQ(compile.exitCode(), 0) << compile.readAllStandardOutput().toStdString();
        QProcess vm;
        vm.setWorkingDirectory(path("Build"));
        vm.start(KIVO_VM_BINARY, {out});
        vm.waitForFinished(120000);
        QStringList lines;
        for (const QString& l : QString::fromUtf8(vm.readAllStandardOutput()).split('\n'))
            if (l == "board up" || l == "main") lines << l;
        return lines.join(',');
    }
};
}  // namespace

TEST_F(BoardCodeProjectTest, TheBuildWritesBoardGenForTheTargetAndTheProgramRunsIt) {
    // The hardware profile brings the board's code; the first build copies it into the project.
    write("profiles/Kit Profile.kvo", "// Board code: Kit 1\r\nprintln(\"board up\");\r\n");
    qputenv("XDG_DATA_HOME", userData.path().toUtf8());
    QDir().mkpath(uESP32Paths::HWProfilesFolder());
    QFile::copy(path("profiles/Kit Profile.kvo"), uESP32Paths::HWProfilesFolder() + "Kit Profile.kvo");
    write("Code/Main.kvo", "import \"Board.gen.kvo\"\r\nprintln(\"main\");\r\n");
    manager->AddCodeFile(path("Code/Main.kvo"), root("Code")->ID);

    UpdateBoardCode(false);
    EXPECT_EQ(read("Code/Boards/Kit_Profile.kvo"), "// Board code: Kit 1\r\nprintln(\"board up\");\r\n");
    EXPECT_EQ(read("Code/Board.gen.kvo"),
              "import \"Boards/Kit_Profile.kvo\"\r\n\r\n"
              "// Board.gen.kvo: written by KIVO IDE on every build. Do not edit it:\r\n"
              "// The build target is the board \"Kit 1\": its code is Boards\\Kit_Profile.kvo.\r\n");
    EXPECT_TRUE(log.contains("Board code: Code\\Boards\\Kit_Profile.kvo copied from the hardware profile Kit Profile."));
    EXPECT_NE(manager->FindNodeByRelativePath("Code\\Board.gen.kvo"), nullptr);
    EXPECT_NE(manager->FindNodeByRelativePath("Code\\Boards\\Kit_Profile.kvo"), nullptr);
    EXPECT_EQ(FileImportingBoardCode(), "Main.kvo");
    EXPECT_EQ(BoardCodeLocation("Kit Profile", "Kit 1"), "Boards\\Kit_Profile.kvo");
    EXPECT_EQ(runProgram(), "board up,main");

    // The PC: the two header lines only, and the program runs without the board's code.
    manager->TargetID = "windows";
    UpdateBoardCode(false);
    EXPECT_EQ(read("Code/Board.gen.kvo"), "// Board.gen.kvo: written by KIVO IDE on every build. Do not edit it:\r\n"
                                          "// The build target is Linux: no board code.\r\n");
    EXPECT_EQ(runProgram(), "main");

    // Nothing imports it any more: the generated file goes, a user's file of that name stays.
    write("Code/Main.kvo", "println(\"main\");\r\n");
    log.clear();
    UpdateBoardCode(false);
    EXPECT_FALSE(exists("Code/Board.gen.kvo"));
    EXPECT_EQ(manager->FindNodeByRelativePath("Code\\Board.gen.kvo"), nullptr);
    EXPECT_EQ(log, QStringList{"Board code: no file imports Board.gen.kvo any more, removed."});
    write("Code/Board.gen.kvo", "// mine\r\n");
    UpdateBoardCode(false);
    EXPECT_EQ(read("Code/Board.gen.kvo"), "// mine\r\n");
}

TEST_F(BoardCodeProjectTest, AProfileNameThatIsAPathIsIgnored) {
    TESP32DeviceStore store(uESP32Paths::DeviceProfilesFile(folder.path()));
    store.Load();
    TESP32Device d{"kit", "Kit 1", "", "ESP32", "", "../../secret", "{}"};
    store.SaveDevice(d);
    store.Save();
    write("Code/Main.kvo", "import \"Board.gen.kvo\"\n");
    UpdateBoardCode(false);
    EXPECT_TRUE(log.contains("The hardware profile name \"../../secret\" is not a file name of HWProfiles; it is ignored."));
    EXPECT_TRUE(read("Code/Board.gen.kvo").endsWith("// The board \"Kit 1\" has no board code.\r\n"));
    EXPECT_EQ(HWProfileBoardCodePath("a\\b"), "");
    EXPECT_EQ(BoardCodeLocation("", ""), "none");
    EXPECT_EQ(BoardCodeLocation("Nothing", ""), "none for this board");
}
