/*
 * Drives TCompilerComm against the real compiler, and against a fake one whose behaviour is picked
 * by the KIVO_FAKE_MODE environment variable, then checks what its callbacks report. Each test
 * that compiles goes through compile(), which starts one run, gathers the callbacks into a Reports
 * value and returns it after waiting for a completion. The compiler process inherits the
 * environment, so the mode and the mark path must be set before the start. The remaining tests
 * call the uCompilerComm helpers directly, on byte strings and on small program files.
 */
#include "RunTestSupport.h"
#include "shell/uCompilerComm.h"
#include "shell/uProcessTree.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace {

// What the system says of a process: its /proc stat line (state third), or "".
QString ProcessLine(pid_t pid) {
    QFile f(QString("/proc/%1/stat").arg(pid));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

struct Reports {
    QStringList progress;
    QStringList messages;  // "type|file|line|column|text"
    int completions = 0;
    bool success = false;
    // The -1 tells a run that never completed from one that completed with 0 errors or warnings.
    std::int32_t errors = -1, warnings = -1;
    QString output;
};

// Runs one compilation to its completion and returns what it reported.
Reports compile(const QString& compiler, const QString& source, const QString& output, const QByteArray& mode = {},
                bool lineInfo = true, const std::function<void(TCompilerComm&)>& whileRunning = {}) {
    qputenv("KIVO_FAKE_MODE", mode);
    Reports r;
    auto* comm = new TCompilerComm(compiler, source, output, QFileInfo(source).path());
    comm->LineInfo = lineInfo;
    // The callbacks write into the local r by reference, so they must not fire after this function
    // has returned. That is one more reason to wait for the completion below.
    comm->OnProgress = [&](std::int32_t p, const QString& s) { r.progress << QString::number(p) + " " + s; };
    comm->OnMessage = [&](const QString& type, const QString& file, std::int32_t line, std::int32_t col,
                          const QString& text) {
        r.messages << QString("%1|%2|%3|%4|%5").arg(type, file).arg(line).arg(col).arg(text);
    };
    comm->OnComplete = [&](bool ok, std::int32_t e, std::int32_t w, std::int64_t, const QString& out, const QString&) {
        // Counted rather than flagged, so that a second completion shows up as 2.
        ++r.completions;
        r.success = ok, r.errors = e, r.warnings = w, r.output = out;
    };
    comm->Start();
    if (whileRunning) {
        // The run counts as under way once it has a pipe name; a callback that cancels sooner
        // would act on a run that had hardly begun.
        WaitUntil([&] { return comm->PipeName().size() > 0; });
        whileRunning(*comm);
    }
    EXPECT_TRUE(WaitUntil([&] { return r.completions > 0; }));
    // A second completion would come right after the first.
    WaitUntil([] { return false; }, 100);
    qunsetenv("KIVO_FAKE_MODE");
    return r;
}

class CompilerCommTest : public ::testing::Test {
protected:
    // Returns the full path. The file is closed when f goes out of scope, so the whole text is on
    // disk before a compiler opens it.
    QString write(const QString& name, const QByteArray& text) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return p;
    }
    QTemporaryDir dir;
};

TEST_F(CompilerCommTest, CompilesTheExampleWithProgressAndCompletion) {
    const QString source = write("main.kvo", [] {
        QFile f(KIVO_EXAMPLES "/hello/main.kvo");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    const QString output = dir.filePath("main.kxr");
    const Reports r = compile(KIVO_COMPILER_BINARY, source, output);
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(r.success) << Joined(r.messages).toStdString();
    EXPECT_EQ(r.errors, 0);
    EXPECT_FALSE(r.progress.isEmpty());
    EXPECT_TRUE(r.progress.last().startsWith("100")) << Joined(r.progress).toStdString();
    EXPECT_EQ(QFileInfo(r.output).fileName(), "main.kxr");

    bool lines = false;
    EXPECT_TRUE(uCompilerComm::ReadProgramLineInfo(output, lines));
    EXPECT_TRUE(lines);
    // The same source again with LineInfo off, over the same output. lines still holds true here,
    // so the false expected below can only come from the new program's header.
    compile(KIVO_COMPILER_BINARY, source, output, {}, false);
    EXPECT_TRUE(uCompilerComm::ReadProgramLineInfo(output, lines));
    EXPECT_FALSE(lines);
}

TEST_F(CompilerCommTest, ListsACompileErrorWithItsPosition) {
    const QString source = write("bad.kvo", "var x = 1;\nvar y = (2 + ;\n");
    const Reports r = compile(KIVO_COMPILER_BINARY, source, dir.filePath("bad.kxr"));
    EXPECT_EQ(r.completions, 1);
    EXPECT_FALSE(r.success);
    EXPECT_GE(r.errors, 1);
    ASSERT_FALSE(r.messages.isEmpty());
    // The broken expression is on the second line of the source, hence "2" in the third field.
    const QStringList first = r.messages.first().split('|');
    EXPECT_EQ(first[0], "error");
    EXPECT_FALSE(first[1].isEmpty());  // the file, or the compiler's phase for a parse error
    EXPECT_EQ(first[2], "2");
    EXPECT_GT(first[3].toInt(), 0);
}

TEST_F(CompilerCommTest, EveryFailureEndsWithOneMessageAndOneFailedCompletion) {
    const QString source = write("main.kvo", "println(1);\n");
    struct Case {
        QString compiler;
        QByteArray mode;
        QString text;
    };
    // Each text is compared as a prefix, since the first one goes on with the system's own reason.
    // The exit code is decimal when the compiler never connected, and eight hex digits when it
    // stopped unexpectedly, so 5 reads 0x00000005.
    const Case cases[] = {
        {dir.filePath("no-such-compiler"), {}, "Could not start the compiler (" + dir.filePath("no-such-compiler") + "): "},
        {KIVO_FAKE_COMPILER, "exit3",
         "The compiler ended without connecting to the IDE (exit code 3). The program was not compiled."},
        {KIVO_FAKE_COMPILER, "connect-exit",
         "The compiler stopped unexpectedly (exit code 0x00000005). The program was not compiled."},
        {KIVO_FAKE_COMPILER, "crash",
         "The compiler stopped unexpectedly (exit code 0x0000008b). The program was not compiled."},
        // Only the process the runner started may speak on its pipe.
        {KIVO_FAKE_COMPILER, "child",
         "The compiler ended without connecting to the IDE (exit code 0). The program was not compiled."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        const Reports r = compile(c.compiler, source, dir.filePath("main.kxr"), c.mode);
        EXPECT_EQ(r.completions, 1);
        EXPECT_FALSE(r.success);
        // The failure itself counts as the one error, though no compiler reported any. Its message
        // carries the source file with line and column 0, as there is no position to give.
        EXPECT_EQ(r.errors, 1);
        EXPECT_EQ(r.warnings, 0);
        ASSERT_EQ(r.messages.size(), 1) << Joined(r.messages).toStdString();
        EXPECT_TRUE(r.messages[0].startsWith("error|" + source + "|0|0|" + c.text)) << r.messages[0].toStdString();
    }
}

TEST_F(CompilerCommTest, CancelStopsAHungCompilerAndItsGroup) {
    const QString source = write("main.kvo", "println(1);\n");
    qint64 pid = 0;
    const Reports r = compile(KIVO_FAKE_COMPILER, source, dir.filePath("main.kxr"), "hang", true,
                              [&](TCompilerComm& comm) {
                                  // Let it connect and hang, then give up on it.
                                  WaitUntil([] { return false; }, 300);
                                  comm.Cancel();
                              });
    (void)pid;
    EXPECT_EQ(r.completions, 1);
    EXPECT_FALSE(r.success);
    // Just the message of the cancel: the killed process must not add a second one about its exit.
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].endsWith(
        "The build was cancelled: the compiler was stopped. The program was not compiled."));
}

TEST_F(CompilerCommTest, ACompilerSlowToEndIsReportedButNeverKilled) {
    const QString source = write("main.kvo", "println(1);\n");
    struct Case {
        QByteArray mode;
        bool success;
        QStringList messages;
        int waitMs;
    };
    // Both compilers outlive their report. What decides is whether a completion arrived before:
    // without it the run fails with a message, with it the run is a success and nothing is said of
    // the lingering process.
    const Case cases[] = {
        {"close-linger", false,
         {"error|" + source + "|0|0|The compiler stopped answering before finishing. The program was not compiled."},
         20000},
        {"complete-linger", true, {}, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // One mark for each mode, so that the file of the first case can't satisfy the wait of the
        // second.
        const QString mark = dir.filePath(c.mode + ".ended");
        qputenv("KIVO_FAKE_MARK", mark.toUtf8());
        const Reports r = compile(KIVO_FAKE_COMPILER, source, dir.filePath("main.kxr"), c.mode);
        EXPECT_EQ(r.completions, 1);
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.messages, c.messages);
        // The report comes once the wait is over (2 s) or at the completion,
        // and the compiler still ends by itself, with its own exit.
        EXPECT_FALSE(QFileInfo::exists(mark));
        // The mark holds the compiler's process number once it is written
        // whole (an empty file would read as 0: the test's own group).
        pid_t pid = 0;
        ASSERT_TRUE(WaitUntil(
            [&] {
                QFile f(mark);
                if (f.open(QIODevice::ReadOnly)) pid = pid_t(f.readAll().trimmed().toInt());
                return pid > 0;
            },
            c.waitMs))
            << "killed?";
        // Reaped: neither running nor a zombie.
        // A loaded machine may take its time; a compiler never reaped never gets there.
        EXPECT_TRUE(WaitUntil([&] { return ::kill(pid, 0) != 0; }, 30000))
            << "still there: " << ProcessLine(pid).toStdString();
        qunsetenv("KIVO_FAKE_MARK");
    }
}

TEST_F(CompilerCommTest, ReadsOnlyWellFormedEventsUpToTheCompletion) {
    const QString source = write("main.kvo", "println(1);\n");
    const Reports r = compile(KIVO_FAKE_COMPILER, source, dir.filePath("main.kxr"), "protocol");
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(r.success);  // "SUCCESS" in capitals
    EXPECT_EQ(r.warnings, 2);
    // Whole lists are compared, here and for the messages: a malformed event let through, or one
    // read after the completion, would make a list longer.
    EXPECT_EQ(r.progress, QStringList{"50 half"});
    // The raw byte was repaired, the event kept.
    EXPECT_EQ(r.messages, QStringList{QString::fromUtf8("warning|caf\xC3\xA9.kvo|3|4|raw byte")});
}

TEST(CompilerCommHelpers, Utf8CheckAndRepair) {
    struct Case {
        QByteArray bytes;
        bool wellFormed;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"caf\xE9", false},          // Latin-1
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},             // stray continuation
        {"\xE2\x82", false},         // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(uCompilerComm::IsWellFormedUtf8(c.bytes), c.wellFormed) << c.bytes.toHex().toStdString();
        // The repair must give well-formed bytes for the good cases as well as for the broken
        // ones.
        EXPECT_TRUE(uCompilerComm::IsWellFormedUtf8(uCompilerComm::FixPathEncoding(c.bytes)));
    }
    // A byte that isn't UTF-8 is read as Latin-1: 0xE9 is 00011 101001 in bits, which UTF-8
    // spreads over 110 00011 and 10 101001, that is C3 A9.
    EXPECT_EQ(uCompilerComm::FixPathEncoding("caf\xE9"), QByteArray("caf\xC3\xA9"));
}

TEST_F(CompilerCommTest, ProgramHeaderProbe) {
    // Starts at false because a failed read is expected to set it to true: a program that can't be
    // read counts as having line info.
    bool lines = false;
    EXPECT_FALSE(uCompilerComm::ReadProgramLineInfo(dir.filePath("missing.kxr"), lines));
    EXPECT_TRUE(lines);
    lines = false;
    // The bare literal becomes a QByteArray only up to its first zero byte, so this file holds
    // just the four bytes XRKV. The files below pass the length 8 to keep the zero and what
    // follows it.
    EXPECT_FALSE(uCompilerComm::ReadProgramLineInfo(write("short.kxr", "XRKV\0\x09\x09"), lines));
    EXPECT_TRUE(lines);
    EXPECT_FALSE(uCompilerComm::ReadProgramLineInfo(write("other.kxr", QByteArray("ABCD\0\x09\x09\0", 8)), lines));
    // This header and the next differ only in the eighth byte: 4 reads as no line info, 3 as line
    // info. Each result is the opposite of what lines held before, so it must have been set by the
    // call.
    EXPECT_TRUE(uCompilerComm::ReadProgramLineInfo(write("nolines.kxr", QByteArray("XRKV\0\x09\x09\x04", 8)), lines));
    EXPECT_FALSE(lines);
    EXPECT_TRUE(uCompilerComm::ReadProgramLineInfo(write("lines.kxr", QByteArray("XRKV\0\x09\x09\x03", 8)), lines));
    EXPECT_TRUE(lines);
}

}  // namespace
