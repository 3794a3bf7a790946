// The full model (parse, doc comments, semantic check) against the compiler
// and the VM the user runs: it flags no program that compiles and runs, and it
// finds, on the line where KivoVM stops, what the VM stops on.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Runs a program to its end, for at most two minutes, and returns its normal and error output as
// one text. The status is the exit code, or -1 after a crash, which keeps a crash apart from an
// ordinary refusal.
QString Run(const QString& program, const QStringList& args, const QString& folder, int* status = nullptr) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(120000);
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The lines of the model's errors on a file.
QList<int> LintErrorLines(const QString& folder, const QString& file, QString* text = nullptr) {
    const QString out = Run(KIVO_LINT_BINARY, {"--main", file}, folder);
    if (text) *text = out;
    // From "main.kvo:4:1: error: ..." this captures 4. Lines with another severity do not match,
    // so warnings are not counted.
    static const QRegularExpression line(R"(^.*:(\d+):\d+: error: )", QRegularExpression::MultilineOption);
    QList<int> lines;
    for (auto it = line.globalMatch(out); it.hasNext();) lines.append(it.next().captured(1).toInt());
    return lines;
}

TEST(SemanticAgreement, NoProgramThatRunsIsFlagged) {
    const QString root = KIVO_SOURCE_DIR;
    QStringList programs;
    for (const QString& folder : {QString("tests/programs"), QString("examples")}) {
        // A subfolder counts as a program only if it holds a main.kvo; the bench folder is read
        // differently, with each .kvo file there being a program.
        for (const QString& name : QDir(root + "/" + folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString main = root + "/" + folder + "/" + name + "/main.kvo";
            if (QFile::exists(main)) programs.append(main);
        }
    }
    for (const QString& name : QDir(root + "/bench/programs").entryList({"*.kvo"}, QDir::Files))
        programs.append(root + "/bench/programs/" + name);
    // Guards against a wrong source path: with no programs found, the loop below would pass
    // without checking anything.
    ASSERT_GE(programs.size(), 50);
    int clean = 0;
    for (const QString& main : programs) {
        QString out;
        // Linted from the program's own folder. Failures do not end the loop, so all flagged
        // programs are reported and the ratio covers the whole corpus.
        const QList<int> errors = LintErrorLines(QFileInfo(main).absolutePath(), main, &out);
        EXPECT_TRUE(errors.isEmpty()) << main.toStdString() << "\n" << out.toStdString();
        clean += errors.isEmpty();
    }
    std::printf("lang.semantic.corpus %.3f ratio\n", double(clean) / programs.size());
}

// The line of KivoVM's stop, or 0 when the program compiles and runs through.
int VmStopLine(const QString& folder) {
    int status = 0;
    Run(KIVO_COMPILER_BINARY, {"-i", "main.kvo", "-o", "main.kxr"}, folder, &status);
    // A program that the compiler refuses never reaches the VM. The -1 keeps this apart from
    // running through, and the caller accepts neither.
    if (status != 0) return -1;
    const QString out = Run(KIVO_VM_BINARY, {"main.kxr"}, folder);
    static const QRegularExpression location(R"(Location\s*:\s*line (\d+))");
    const auto m = location.match(out);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

TEST(SemanticAgreement, StopsOfTheVmAreFoundOnTheirLine) {
    const char* cases[] = {
        "println(1)\nmissing(2)\n",
        "func f(a, b)\n  return a\nend\nprintln(f(1, 2))\nprintln(f(1))\n",
        "func f(a)\n  return a\nend\nfunc f(a, b)\n  return b\nend\nprintln(f(1, 2))\nprintln(f(5))\n",
        "class A\n  def init(a)\n    this.a = a\n  end\nend\nvar a = A(1)\nvar b = A(1, 2)\n",
        "class A\n  def f()\n    return 1\n  end\nend\nvar a = A()\nprintln(A.g())\n",
        ("class A\n  def f(x)\n    return x\n  end\nend\nclass B : A\n  def f(x)\n    return super.f()\n  end\nend\n"
         "var b = B()\nprintln(b.f(1))\n"),
        "enum Color\n  RED, GREEN\nend\nprintln(Color.RED)\nprintln(Color.BLUE)\n",
        "struct P\n  var x, y\nend\nvar p = P(1, 2)\nvar q = P(1, 2, 3)\n",
        "class A : B\nend\nclass B : A\nend\nvar a = A()\n",
        // Native methods with optional arguments: the first two calls run.
        "var l = [1, 2]\nprintln(l.pop(), l.pop(0))\nl.append(3, 4)\n",
        "var s = \"a,b\"\nprintln(s.find(\",\"), s.find(\",\", 1))\nprintln(s.split())\n",
    };
    int found = 0, total = 0;
    for (const char* source : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath("main.kvo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
        // Closed explicitly so that the text is on disk before the compiler, a separate process,
        // opens it.
        f.close();
        const int stop = VmStopLine(dir.path());
        ASSERT_GT(stop, 0) << "the compiler must accept and the VM stop on:\n" << source;
        ++total;
        const QList<int> lines = LintErrorLines(dir.path(), dir.filePath("main.kvo"));
        // It is enough that the stop line is among the reported ones; the checker sees the whole
        // program and may report further lines that the VM never reaches.
        EXPECT_TRUE(lines.contains(stop)) << source << "VM stops on line " << stop;
        found += lines.contains(stop);
    }
    std::printf("lang.semantic.reject %.3f ratio\n", double(found) / total);
}

}  // namespace
