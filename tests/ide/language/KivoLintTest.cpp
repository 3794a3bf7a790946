// kivo-lint, the program: its output, its exit status and its imports.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Result {
    int Status;
    QString Out;
};

// The folder is the working directory, so relative names in the arguments are looked up there and
// come back relative in the output. Standard error is left out of Out.
Result Lint(const QStringList& args, const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start(KIVO_LINT_BINARY, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

// QFile does not create folders, so they are made first. The file is closed when f goes out of
// scope, before the linter starts.
void Write(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

TEST(KivoLint, DiagnosticsSortedWithImportsAndExitStatus) {
    QTemporaryDir dir;
    Write(dir.filePath("main.kvo"), "import \"lib/util\"\nimport \"gone\"\nx = (1 +\nif (a) then\nend\n");
    Write(dir.filePath("lib/util.kvo"), "func f()\nend\nvar q = 0x\n");
    const Result r = Lint({"--syntax-only", "main.kvo"}, dir.path());
    // Status 1 means errors were found, 0 none, and 2 that the call itself failed: no file, an
    // unknown option or a file that does not exist.
    EXPECT_EQ(r.Status, 1);
    const QStringList lines = r.Out.split('\n', Qt::SkipEmptyParts);
    // At least four, because recovery after the broken lines may add more.
    ASSERT_GE(lines.size(), 4);
    // By file, then line and column.
    EXPECT_EQ(lines[0], "lib/util.kvo:1:8: warning: Empty code block detected.");
    EXPECT_EQ(lines[1], "lib/util.kvo:3:11: error: Numero hexadecimal incorrecto.");
    EXPECT_EQ(lines[2], "main.kvo:2:8: error: Imported file not found: gone.kvo");
    EXPECT_TRUE(lines[3].startsWith("main.kvo:4:1: error: Invalid expression: if")) << lines[3].toStdString();

    Write(dir.filePath("ok.kvo"), "print(1)\n");
    EXPECT_EQ(Lint({"--main", "ok.kvo"}, dir.path()).Status, 0);
    EXPECT_EQ(Lint({}, dir.path()).Status, 2);
    EXPECT_EQ(Lint({"--bogus", "ok.kvo"}, dir.path()).Status, 2);
    EXPECT_EQ(Lint({"missing.kvo"}, dir.path()).Status, 2);
}

}  // namespace
