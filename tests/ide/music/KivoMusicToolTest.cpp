// kivo-music, the program, run as a user runs it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Result {
    int status;
    QString out;
};

Result KivoMusic(const QStringList& args) {
    QProcess p;
    p.start(KIVO_MUSIC_BINARY, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(KivoMusicTool, TextCommands) {
    const std::pair<QStringList, Result> cases[] = {
        {{"commands", "TEMPO 60; @4 DUTY 0 25"},
         {0, "[{\"type\":\"tempo\",\"tickMs\":60,\"tick\":0},{\"type\":\"duty\",\"ch\":0,\"value\":25,\"tick\":4}]\n\n"}},
        {{"commands", "--row-ticks", "4", "@4 END"}, {0, "[{\"type\":\"end\",\"tick\":4}]\nCommand tick prefix must be 0..3\n"}},
        {{"commands", "  "}, {0, "null\n\n"}},
        {{"command-text", "--timed", R"({"type":"toneSlide","targetMilliHz":440500,"tick":2})"}, {0, "@2 TSLIDE 0 440.5hz 0\n"}},
        {{"command-text", R"({"type":"noiseMode"})"}, {0, "NMODE WHITE\n"}},
        {{"hz", "65.406"}, {0, "65406\n"}},
        {{"hz", "65535.5"}, {1, ""}},
        {{"hz", "--format", "261626"}, {0, "261.626\n"}},
        {{"check-cell", "1", "H-4"}, {0, "Invalid note (use C-4, F#3, OFF or ---)\n"}},
        {{"check-cell", "17", "N70000"}, {0, "Noise period out of range\n"}},
        {{"check-cell", "18", "00"}, {0, "\n"}},
        {{"check-cell", "21", "@8 END"}, {0, "Command tick prefix must be 0..7\n"}},
        {{"check-cell", "22", "x"}, {2, ""}},
        {{"bogus"}, {2, ""}},
    };
    for (const auto& [args, want] : cases) {
        const Result r = KivoMusic(args);
        EXPECT_EQ(r.status, want.status) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, want.out) << args.join(' ').toStdString();
    }
}

TEST(KivoMusicTool, FilesAndTemplates) {
    QTemporaryDir dir;
    const QString theme = QString(KIVO_EXAMPLES) + "/hopper/Music/theme.kms";
    const QString once = dir.filePath("once.kms"), twice = dir.filePath("twice.kms");
    EXPECT_EQ(KivoMusic({"resave", theme, once}).status, 0);
    EXPECT_EQ(KivoMusic({"resave", once, twice}).status, 0);
    EXPECT_FALSE(ReadAll(once).isEmpty());
    EXPECT_EQ(ReadAll(once), ReadAll(twice));  // the writer's form is stable

    QFile bad(dir.filePath("bad.kms"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[1]");
    bad.close();
    const Result refused = KivoMusic({"resave", bad.fileName(), dir.filePath("out.kms")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "music file root must be a JSON object\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("out.kms")));

    // theme.kms: 6 ticks of 25 ms a row.
    EXPECT_EQ(KivoMusic({"row-ms", theme, "0"}).out, "0\n");
    EXPECT_EQ(KivoMusic({"row-ms", theme, "4"}).out, "600\n");
    const Result t = KivoMusic({"template", "2"});
    EXPECT_EQ(t.status, 0);
    EXPECT_TRUE(t.out.contains("\"rowTicks\": 6,\r\n"));
    EXPECT_EQ(KivoMusic({"template", "4"}).status, 2);
}
}  // namespace
