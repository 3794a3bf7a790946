// The native build run against a stand-in kivoaot: a script that prints the
// lines given in its environment, writes the product and exits with a code.
#include "shell/uNativeBuild.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What one run delivered. finished tells a run that timed out from one that ended in failure;
// lines keeps every line with its kind, in order of arrival.
struct Result {
    bool finished = false, success = false;
    QString product, error;
    std::vector<std::pair<QString, int>> lines;
};

// Steers the scripted tool through environment variables, which the child process inherits. A test
// sets them, calls run(), and then compares the Result with what the script recorded about its own
// start.
class NativeBuild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.path() + "/ide/aot/bin");
        tool = dir.path() + "/ide/aot/bin/kivoaot";
        // Prints $AOT_OUTPUT as given (printf escapes), records its arguments
        // and working folder, makes $AOT_PRODUCT and exits with $AOT_EXIT.
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line starts the log anew and the loop appends to it, so after a run it holds
        // the folder and then one argument per line. AOT_OUTPUT serves as the printf format, which
        // is why a backslash and n in it become a line feed.
        f.write("#!/bin/sh\n"
                "pwd > \"$AOT_LOG\"\n"
                "for a in \"$@\"; do echo \"$a\" >> \"$AOT_LOG\"; done\n"
                "[ -n \"$AOT_PRODUCT\" ] && : > \"$AOT_PRODUCT\"\n"
                "printf \"$AOT_OUTPUT\"\n"
                "printf \"$AOT_STDERR\" >&2\n"
                "exit ${AOT_EXIT:-0}\n");
        // The script has to be complete on disk before it is run, and Linux can refuse to execute
        // a file that is still open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("AOT_LOG", (dir.path() + "/args.txt").toUtf8());
        // The environment belongs to the whole test process: without this, a product or exit code
        // set by an earlier test would carry over.
        for (const char* name : {"AOT_PRODUCT", "AOT_OUTPUT", "AOT_STDERR", "AOT_EXIT"}) qunsetenv(name);
    }

    // The callbacks write to r by reference. It is declared before build, so it still exists while
    // build is destroyed.
    Result run(const TNativeBuildOptions& options) {
        Result r;
        TNativeBuildThread build(options);
        build.OnLine = [&](const QString& line, int kind) { r.lines.emplace_back(line, kind); };
        build.OnFinished = [&](bool ok, const QString& product, const QString& error) {
            EXPECT_FALSE(r.finished) << "finished twice";
            r.finished = true;
            r.success = ok;
            r.product = product;
            r.error = error;
        };
        build.Start();
        QElapsedTimer timer;
        // The callbacks come in while events are processed, so the loop below pumps them; after 10
        // seconds it gives up and the check on finished fails.
        timer.start();
        while (!r.finished && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(r.finished);
        return r;
    }
    // The smallest build for this computer, with no target. Demo.kxr is never created, since the
    // script only records its name; tests that need the out folder make it themselves.
    TNativeBuildOptions options() const {
        TNativeBuildOptions o;
        o.ToolPath = tool;
        o.Input = dir.path() + "/Demo.kxr";
        o.OutputFolder = dir.path() + "/out";
        return o;
    }
    // Entry 0 is the working folder and the arguments start at 1. Empty parts are skipped, so an
    // empty argument would not show.
    QStringList recordedArgs() const {
        QFile f(dir.path() + "/args.txt");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString tool;
};

TEST_F(NativeBuild, ToolLookupOrder) {
    const QString ide = dir.path() + "/ide";
    const QStringList c = uNativeBuild::NativeToolCandidates(ide);
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0], ide + "/aot/bin/kivoaot");
    EXPECT_EQ(c[1], ide + "/Compiler/kivoaot");
    // The last candidate lies beside the ide folder, not inside it.
    EXPECT_EQ(c[2], dir.path() + "/aot/bin/kivoaot");
    EXPECT_EQ(uNativeBuild::FindNativeTool(ide), tool);
    QFile::remove(tool);
    EXPECT_EQ(uNativeBuild::FindNativeTool(ide), "");
    QDir().mkpath(dir.path() + "/aot/bin");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. Being there is enough for the lookup to return it.
    QFile(dir.path() + "/aot/bin/kivoaot").open(QIODevice::WriteOnly);
    EXPECT_EQ(uNativeBuild::FindNativeTool(ide), c[2]);
}

TEST_F(NativeBuild, CommandLine) {
    TNativeBuildOptions o = options();
    o.Port = "/dev/ttyUSB0";
    o.FlashSize = "8MB";
    o.Flash = o.UsbCdc = o.NoLineInfo = true;
    // No target: the board options are left out whatever they hold.
    EXPECT_EQ(uNativeBuild::NativeToolArguments(o), (QStringList{o.Input, "--out-dir", o.OutputFolder, "--no-line-info"}));
    // Only the target changes, so whatever appears now in addition is tied to a board.
    o.Target = "esp32s3";
    EXPECT_EQ(uNativeBuild::NativeToolArguments(o),
              (QStringList{o.Input, "--out-dir", o.OutputFolder, "--no-line-info", "--target", "esp32s3", "--flash-size",
                           "8MB", "--usb-cdc", "--port", "/dev/ttyUSB0", "--flash"}));
    // An empty value takes its option name away too, so no --port is left without a port after it.
    o.FlashSize.clear();
    o.Port.clear();
    o.Flash = o.UsbCdc = o.NoLineInfo = false;
    EXPECT_EQ(uNativeBuild::NativeToolArguments(o),
              (QStringList{o.Input, "--out-dir", o.OutputFolder, "--target", "esp32s3"}));
}

TEST_F(NativeBuild, ClassifiesEveryLineKind) {
    // Summary openings in English and Spanish, each followed by some text, since only the start of
    // the line decides.
    const char* const summaries[] = {
        "Compiled 3", "Compiladas 3", "Not translated: 0", "No traducidas: 0", "Linked modules: 2", "Modulos 2",
        "Assets: 4", "External dependencies: none", "Dependencias x", "Executable: a", "Ejecutable: a", "Target: x",
        "Destino: x", "Application: a", "Aplicacion: a", "Firmware: f", "Data: d", "Datos: d", "Generated source: s",
        "Fuente generado: s", "Flashed to the board", "Grabado en la placa"};
    for (const char* line : summaries) EXPECT_EQ(TNativeOutputParser::Classify(line, false), nlkSummary) << line;
    EXPECT_EQ(TNativeOutputParser::Classify("compiled 3", false), nlkPlain);  // case matters
    EXPECT_EQ(TNativeOutputParser::Classify(" Compiled 3", false), nlkPlain);
    EXPECT_EQ(TNativeOutputParser::Classify("[KIVO] bad", false), nlkError);
    // The second argument says that an error is being continued: only then does leading white
    // space make a line part of it.
    EXPECT_EQ(TNativeOutputParser::Classify("  more", true), nlkError);
    EXPECT_EQ(TNativeOutputParser::Classify("\tmore", true), nlkError);
    EXPECT_EQ(TNativeOutputParser::Classify("  more", false), nlkPlain);
    // An error in progress does not swallow a line that starts at the margin.
    EXPECT_EQ(TNativeOutputParser::Classify("Compiled 3", true), nlkSummary);
}

TEST_F(NativeBuild, ErrorLinesAndContinuationsMakeTheErrorText) {
    // Line ends CR LF, split at arbitrary points: the parser waits for whole lines.
    TNativeOutputParser parser;
    std::vector<std::pair<QString, int>> lines;
    auto onLine = [&](const QString& l, int k) { lines.emplace_back(l, k); };
    const QByteArray out = "[KIVO] error in main.kvo\r\n  at line 3   \r\n\r\n   \r\nplain line\r\nlast";
    // Pieces of 5 bytes, such as "[KIVO" and "] err", never hold a whole line. False says that
    // more is to come.
    for (int i = 0; i < out.size(); i += 5) parser.Feed(out.mid(i, 5), false, onLine);
    // The two blank lines are dropped, and "last" is held back because no line feed has ended it.
    ASSERT_EQ(lines.size(), 3u);
    // True marks the end of the output and releases the held line, even with no new bytes.
    parser.Feed({}, true, onLine);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (std::pair<QString, int>{"[KIVO] error in main.kvo", 2}));
    // Trailing blanks go, but the leading ones stay in the reported line.
    EXPECT_EQ(lines[1], (std::pair<QString, int>{"  at line 3", 2}));
    EXPECT_EQ(lines[2], (std::pair<QString, int>{"plain line", 0}));
    EXPECT_EQ(lines[3], (std::pair<QString, int>{"last", 0}));
    // Each error line is added trimmed and followed by one space, hence the space at the end. The
    // plain line is not part of it.
    EXPECT_EQ(parser.ErrorText, "[KIVO] error in main.kvo at line 3 ");
}

TEST_F(NativeBuild, ErrorTextStopsGrowingAt400) {
    TNativeOutputParser parser;
    QByteArray out;
    // 7 + 20 = 27 characters a line, 28 with the joining space. 14 lines give 392, still below
    // 400, so a 15th is added and the text ends at 420; all 50 would give 1400.
    for (int i = 0; i < 50; ++i) out += "[KIVO] " + QByteArray(20, 'e') + "\n";
    // The callback is empty: the error text is gathered even when nobody listens to the lines.
    parser.Feed(out, true, {});
    EXPECT_GE(parser.ErrorText.size(), 400);
    EXPECT_LT(parser.ErrorText.size(), 400 + 29);
}

TEST_F(NativeBuild, SucceedsWithTheProductPathTrimmed) {
    const QString product = dir.path() + "/out/Demo";
    // The script's redirection creates a file but no folder, so the folder must be there first.
    QDir().mkpath(dir.path() + "/out");
    qputenv("AOT_PRODUCT", product.toUtf8());
    qputenv("AOT_OUTPUT", ("Compiled 2 modules\nExecutable:    " + product + "   \r\n").toUtf8());
    qputenv("AOT_STDERR", "warning on stderr\n");
    const Result r = run(options());
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.product, product);
    EXPECT_EQ(r.error, "");
    // Two lines from standard output and one from standard error: both streams reach OnLine.
    ASSERT_EQ(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[0].second, 1);
    // The tool runs in its own folder.
    EXPECT_EQ(recordedArgs().value(0), QFileInfo(tool).absolutePath());
    EXPECT_EQ(recordedArgs().mid(1), uNativeBuild::NativeToolArguments(options()));
}

TEST_F(NativeBuild, FailureResults) {
    const QString product = dir.path() + "/out/fw.bin";
    QDir().mkpath(dir.path() + "/out");
    struct Case {
        const char* output;
        const char* exit;
        bool makeProduct;
        const char* error;
    };
    // In the outputs, @ stands for the product path, known only at run time. Success takes exit
    // code 0, a product line and an existing file, and each case lacks at least one of them.
    const Case cases[] = {
        // Exit 0 without a product line.
        {"Compiled 1\\n", "0", true, "the generator ended with code 0"},
        // A product line, but the file is not there.
        {"Firmware: @\\n", "0", false, "the generator ended with code 0"},
        // Non-zero exit with the product in place; the last line has no line feed.
        {"Firmware: @\\n[KIVO] link failed", "3", true, "[KIVO] link failed "},
        {"", "7", false, "the generator ended with code 7"},
    };
    for (const Case& c : cases) {
        // The first case creates the product; left in place, it would give the second case the
        // file it has to miss.
        QFile::remove(product);
        qputenv("AOT_OUTPUT", QString(c.output).replace("@", product).toUtf8());
        qputenv("AOT_EXIT", c.exit);
        if (c.makeProduct) qputenv("AOT_PRODUCT", product.toUtf8());
        else qunsetenv("AOT_PRODUCT");
        const Result r = run(options());
        EXPECT_FALSE(r.success) << c.output;
        // The tool's own error text wins over the exit code: code 3 with a [KIVO] line gives that
        // line, while code 7 with no output is reported by its number.
        EXPECT_EQ(r.error, c.error) << c.output;
    }
}

TEST_F(NativeBuild, ToolThatCannotStart) {
    TNativeBuildOptions o = options();
    // Nothing lies at this path, so no process ever starts; OnFinished must come all the same,
    // because run() waits for it.
    o.ToolPath = dir.path() + "/missing/kivoaot";
    const Result r = run(o);
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.error.startsWith("No se pudo lanzar el generador: ")) << r.error.toStdString();
}

}  // namespace
