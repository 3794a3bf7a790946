// kivo_codeintel, the command-line check hook: a copy of the example project
// and a folder of loose sources, asked as a script would, columns counted in
// characters.
#include "CodeIntelTestSupport.h"

#include <QProcess>
#include <nlohmann/json.hpp>

namespace {

// gtest builds a new fixture for each test, so a file put in the temporary folder by one test is
// not seen by another.
class CheckHookTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QDir source(KIVO_EXAMPLES "/hopper");
        // QFile::copy and QFile::open do not create folders, so each folder has to exist before a
        // file goes into it.
        QDir().mkpath(dir.path() + "/hopper/Code");
        ASSERT_TRUE(QFile::copy(source.filePath("hopper.kpr"), dir.path() + "/hopper/hopper.kpr"));
        for (const QString& name : QDir(source.filePath("Code")).entryList({"*.kvo"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(source.filePath("Code/" + name), dir.path() + "/hopper/Code/" + name));
        QDir().mkpath(dir.path() + "/loose/sub");
        // The import names b.kvo alone although the file lies in sub, so its definition has to be
        // found in the subfolder. The call on the third line stays unclosed for the signature
        // requests.
        put("loose/a.kvo", "import \"b.kvo\";\n/* \xE2\x86\x92 */ var s = addUp(1, 2);\nx = rgb(1, \n");
        put("loose/sub/b.kvo", "func addUp(a, b)\n  return a + b;\nend\n");
    }
    void put(const QString& relative, const QByteArray& bytes) {
        QFile f(dir.path() + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The program's output and exit code.
    std::pair<std::string, int> run(const QStringList& args) {
        // A function that returns a value cannot use ASSERT, so a run longer than 60 seconds is
        // recorded as a failure and the function still returns. Only standard output is handed
        // back, without the white space around it.
        QProcess p;
        p.start(KIVO_CODEINTEL_BINARY, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), p.exitCode()};
    }
    // For requests the program must accept: finding no answer is still exit code 0. Refused
    // arguments are tested through run instead.
    std::string ask(const QString& project, const QString& mode, const QString& place) {
        const auto [out, code] = run({"--project", dir.path() + "/" + project, mode, place});
        EXPECT_EQ(code, 0) << out;
        return out;
    }
    // "FILE:LINE:COL" of the first occurrence of a text in a file of the example, COL in characters.
    QString placeOf(const QString& file, const QString& text) {
        QFile f(dir.path() + "/hopper/" + file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (const int at = int(lines[i].indexOf(text)); at >= 0)
                return QString("%1:%2:%3").arg(file).arg(i + 1).arg(at + 1);
        return file + ":0:0";
    }
    QTemporaryDir dir;
};

TEST_F(CheckHookTest, DefinitionHoverAndSignature) {
    using Json = nlohmann::ordered_json;
    EXPECT_EQ(ask("hopper", "--definition", placeOf("Code/main.kvo", "Hero(")),
              R"j({"file":"Code/actors.kvo","line":24,"column":1,"name":"Hero","kind":"ntClass"})j");
    // open is declared by the module Display and not by a source file, so there is nothing to jump
    // to and the answer is an empty object.
    EXPECT_EQ(ask("hopper", "--definition", placeOf("Code/main.kvo", "open(320")), "{}");
    const Json open = Json::parse(ask("hopper", "--hover", placeOf("Code/main.kvo", "open(320")));
    ASSERT_GE(open["lines"].size(), 3u);
    EXPECT_EQ(open["lines"][0], "func Display.open(width, height)");
    EXPECT_EQ(open["lines"].back(), "Declared in module Display");
    // Loose sources, no project file; an arrow of three bytes before the name.
    EXPECT_EQ(ask("loose", "--hover", "a.kvo:2:18"), R"j({"lines":["func addUp(a, b)","Project function"]})j");
    // Counted in characters, column 18 is the first d of addUp, whose a is at 17. Counted in
    // bytes, the arrow would shift the name by two and column 18 would be the space before it.
    EXPECT_EQ(ask("loose", "--definition", "a.kvo:2:18"),
              R"j({"file":"sub/b.kvo","line":1,"column":1,"name":"addUp","kind":"ntFunction"})j");
    // The line has 11 characters, so column 12 is the caret at its end. One comma precedes it,
    // which makes green, the second parameter, the current one.
    EXPECT_EQ(ask("loose", "--signature", "a.kvo:3:12"), R"j({"lines":["rgb(red,  green , blue)"],"current":0,"param":"green"})j");
    EXPECT_EQ(ask("loose", "--signature", "a.kvo:3:1"), "{}");
    // Hover without an answer keeps its lines key with an empty list, unlike definition and
    // signature, which give an empty object.
    EXPECT_EQ(ask("loose", "--hover", "a.kvo:1:1"), R"j({"lines":[]})j");
}

TEST_F(CheckHookTest, Completion) {
    using Json = nlohmann::ordered_json;
    auto names = [](const Json& out) {
        std::vector<std::string> n;
        for (const Json& item : out["items"]) n.push_back(item["name"]);
        return n;
    };
    // Right after "Display." of main.kvo: Display's members only.
    QString at = placeOf("Code/main.kvo", "Display.open(320");
    // placeOf points at the D; the seven letters of Display and the dot make 8, so column 5 would
    // become 13, just after the dot.
    at = at.left(at.lastIndexOf(':') + 1) + QString::number(at.mid(at.lastIndexOf(':') + 1).toInt() + 8);
    const Json members = Json::parse(ask("hopper", "--complete", at));
    const std::vector<std::string> shown = names(members);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "update"), shown.end());
    // println is no member of Display, so finding it here would mean that general names were mixed
    // in.
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "println"), shown.end());
    const Json first = members["items"][0];
    EXPECT_EQ(first.size(), 5u);
    EXPECT_EQ(first["kind"], "Property");
    EXPECT_EQ(first["priority"], 85);
    // The word before the caret filters; COL counts characters ("é" is two bytes).
    put("loose/d.kvo", "func sumAll(a, b)\nend\ns = \"\xC3\xA9\"; x = sumA\n");
    // The line has 17 characters, so column 20 lies past its end and the caret counts as standing
    // after sumA.
    const Json typed = Json::parse(ask("loose", "--complete", "d.kvo:3:20"));
    ASSERT_EQ(typed["items"].size(), 1u) << typed.dump();
    EXPECT_EQ(typed["items"][0]["name"], "sumAll");
    EXPECT_EQ(typed["items"][0]["detail"], "(a,b)");
    // Nothing matches: an empty list, and still exit 0.
    put("loose/c.kvo", "zzqx");
    EXPECT_EQ(ask("loose", "--complete", "c.kvo:1:5"), R"j({"items":[]})j");
    // The line's end and beyond it.
    EXPECT_EQ(ask("loose", "--complete", "c.kvo:1:99"), R"j({"items":[]})j");
}

// Covers a line of 0, a place without line and column, a missing file, a missing project folder,
// an unknown mode and no mode. A script tells a refusal from an empty answer by exit code 2 and an
// empty standard output.
TEST_F(CheckHookTest, BadArgumentsAreRefused) {
    const QString loose = dir.path() + "/loose";
    for (const QStringList& args : {QStringList{"--project", loose, "--hover", "a.kvo:0:1"},
                                    QStringList{"--project", loose, "--hover", "a.kvo"},
                                    QStringList{"--project", loose, "--hover", "missing.kvo:1:1"},
                                    QStringList{"--project", loose + "/none", "--hover", "a.kvo:1:1"},
                                    QStringList{"--project", loose, "--guess", "a.kvo:1:1"},
                                    QStringList{"--project", loose}}) {
        const auto [out, code] = run(args);
        EXPECT_EQ(code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(out, "");
    }
}

}  // namespace
