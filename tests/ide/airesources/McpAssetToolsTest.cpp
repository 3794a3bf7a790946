// The tools that write images, sprites and music, on fixture projects written
// by each test: the answers, the files as written, and refusals that leave
// every file as it was.
#include "AssetToolSupport.h"

#include "assets/uSpriteDoc.h"

#include <QImage>
#include <QBuffer>
#include <QProcess>
#include <array>
#include <QStandardPaths>
#include <QImageWriter>
#include <QtEndian>
#include <sys/stat.h>

namespace {

// The helpers here write a file into the project folder and add its node, so a test starts with an
// asset the tools can find by name.
class AssetFixture : public AssetToolFixture {
protected:
    // Makes an image of one flat colour, so that any pixel a tool touches stands out. It returns
    // the node the project made for it.
    TProjectNode* image(const QString& name, int w, int h, QRgb fill = qRgb(200, 10, 10)) {
        QImage img(w, h, QImage::Format_ARGB32);
        img.fill(fill);
        QDir().mkpath(path("Images"));
        EXPECT_TRUE(img.save(path("Images/" + name), "BMP"));
        return manager->AddImageFile(path("Images/" + name), root("Images")->ID);
    }
    // Writes the JSON as it is given, with no check, so a test can start from any song.
    TProjectNode* music(const QString& name, const McpJson& json) {
        write("Music/" + name, QByteArray::fromStdString(json.dump()));
        return manager->AddMusicFile(path("Music/" + name), root("Music")->ID);
    }
    // Parses the file anew at each call, so a test sees what was saved last.
    McpJson json(const QString& relative) const { return McpJson::parse(read(relative).toStdString()); }
};

class McpAssetHelpersTest : public AssetFixture {};
class McpParseMusicRowTest : public ::testing::Test {};
class McpSetMusicTest : public AssetFixture {};
class McpDrawImageTest : public AssetFixture {};
class McpImportImageTest : public AssetFixture {};
class McpSetSpriteTest : public AssetFixture {};

// MIDI files written by mido, a MIDI writer that is not ours: empty when no
// python3 here has it.
class McpImportMidiTest : public AssetFixture {
protected:
    // GTEST_SKIP in SetUp keeps the test body from running, while TearDown still takes the project
    // down.
    void SetUp() override {
        AssetFixture::SetUp();
        // The python3 on the PATH may be one without mido while the system's has it, so both are
        // tried in turn. findExecutable gives an empty text when it finds none, and the loop
        // passes over it.
        for (const QString& p : {QStandardPaths::findExecutable("python3"), QString("/usr/bin/python3")})
            if (!p.isEmpty() && QProcess::execute(p, {"-c", "import mido"}) == 0) {
                python = p;
                break;
            }
        if (python.isEmpty()) GTEST_SKIP() << "python3-mido is not installed";
    }
    // Writes the tune: each note is (channel, note, start, length) in ticks of 96 a beat.
    QString midi(const QString& name, const QList<std::array<int, 4>>& notes) {
        QString list;
        // Each note becomes a Python tuple with a comma after it. Python allows the comma after
        // the last one, so the list needs no special case.
        for (const auto& n : notes) list += QString("(%1,%2,%3,%4),").arg(n[0]).arg(n[1]).arg(n[2]).arg(n[3]);
        const QString file = userFile(name);
        // MIDI stores the time since the previous event, so the notes are turned into on and off
        // events, sorted by tick, and written as differences. Ends sort before starts at the same
        // tick (0 before 1), so a note that begins where the same pitch ends is not cut off at
        // once. The tempo of 500000 microseconds a beat is 120 beats a minute.
        const QString script =
            "import mido, sys\n"
            "notes = [" + list + "]\n"
            "events = []\n"
            "for ch, note, start, length in notes:\n"
            "    events.append((start, 1, mido.Message('note_on', channel=ch, note=note, velocity=100)))\n"
            "    events.append((start + length, 0, mido.Message('note_off', channel=ch, note=note, velocity=0)))\n"
            "song = mido.MidiFile(type=0, ticks_per_beat=96)\n"
            "track = mido.MidiTrack()\n"
            "song.tracks.append(track)\n"
            "track.append(mido.MetaMessage('set_tempo', tempo=500000))\n"
            "now = 0\n"
            "for at, _, m in sorted(events, key=lambda e: (e[0], e[1])):\n"
            "    track.append(m.copy(time=at - now))\n"
            "    now = at\n"
            "song.save(sys.argv[1])\n";
        // The path goes in as an argument, which python -c puts in sys.argv[1], so it needs no
        // quoting inside the script.
        EXPECT_EQ(QProcess::execute(python, {"-c", script, file}), 0);
        return file;
    }
    QString userFile(const QString& name) const { return outside.filePath(name); }
    // The tone channels' notes of a song, in row order.
    static QList<int> notesOf(const McpJson& song) {
        // Goes row by row and, within a row, from ch0 to ch2. A cell without a numeric note, such
        // as one that only switches the channel off, adds nothing, and the noise channel is left
        // out.
        QList<int> notes;
        for (const McpJson& row : song["rows"])
            for (const char* ch : {"ch0", "ch1", "ch2"})
                if (row.contains(ch) && row[ch].is_object() && row[ch].contains("note") && row[ch]["note"].is_number())
                    notes << row[ch]["note"].get<int>();
        return notes;
    }
    QString python;
    // A folder apart from the project, since these tools import files that the user keeps
    // elsewhere.
    QTemporaryDir outside;
};

// Four rows, of which the last is empty. So 4 is the highest from_row a call may give, and it adds
// after the end. The only instrument is 0, and a cell that names another one has nothing to refer
// to.
const McpJson kSong = McpJson::parse(R"({"version":1,"format":"tracker","tickMs":20,"rowTicks":8,"volume":200,"loop":true,
  "instruments":[{"id":0,"name":"Lead","type":"tone","wave":"pulse","duty":25,"volume":160}],
  "rows":[{"ch0":{"note":60,"inst":0}},{"ch0":{"note":62,"inst":0}},{"ch0":{"note":64,"inst":0}},{}]})");

}  // namespace

// ---------------------------------------------------------------------------

TEST_F(McpAssetHelpersTest, NamesArgumentsAndNumbers) {
    // An empty want means that the name is refused. The folder may come first, with a backslash
    // too, the extension may be in any case, and spaces around the name are dropped. Another
    // folder, another extension or a digit at the start is refused.
    const struct {
        const char *text, *folder, *ext, *want;
    } names[] = {{"Images\\Hero.bmp", "Images", ".bmp", "Hero"}, {"Hero.BMP", "Images", ".bmp", "Hero"},
                 {" Hero ", "Images", ".bmp", "Hero"},         {"Sprites/Hero.spr", "Images", ".bmp", ""},
                 {"Art/Hero", "Images", ".bmp", ""},           {"2Hero", "Images", ".bmp", ""},
                 {"Hero.png", "Images", ".bmp", ""},           {"Theme.kms", "Music", ".kms", "Theme"}};
    for (const auto& n : names) EXPECT_EQ(NewResourceName(n.text, n.folder, n.ext), n.want) << n.text;

    // Names are compared with their case: \"Rows\" is refused although rows is in the list. The
    // second text is the same list worded for the message.
    EXPECT_EQ(CheckArgumentNames(McpJson::parse(R"({"image":"a","Rows":[]})"), ",image,palette,rows,x,y,replace,",
                                 "image, palette, rows, x, y and replace"),
              "\"Rows\" is not an argument of this tool. They are: image, palette, rows, x, y and replace.");

    // ok and given are separate answers. A missing argument and a null are both fine but not
    // given, while a wrong value is given but not ok. 3.0 counts as the whole number 3; 2.5 and
    // the text \"3\" do not.
    const struct {
        const char* json;
        bool ok, given;
        int value;
    } wholes[] = {{R"({})", true, false, 0},       {R"({"n":null})", true, false, 0}, {R"({"n":3.0})", true, true, 3},
                  {R"({"n":"3"})", false, true, 0}, {R"({"n":1e20})", false, true, 0}, {R"({"n":2.5})", false, true, 0},
                  {R"({"n":-1})", false, true, 0},  {R"({"n":10})", true, true, 10}};
    for (const auto& w : wholes) {
        // Starting at -7, which no case expects, shows that the function sets the value itself, to
        // 0 when there is none or it is refused.
        int value = -7;
        bool given = false;
        QString message;
        EXPECT_EQ(OptionalWholeArg(McpJson::parse(w.json), "n", 0, 10, value, given, message), w.ok) << w.json;
        EXPECT_EQ(given, w.given) << w.json;
        EXPECT_EQ(value, w.value) << w.json;
        EXPECT_EQ(message, w.ok ? QString() : QString("n must be a whole number between 0 and 10.")) << w.json;
    }
    bool value = false, given = false;
    QString message;
    // The text \"true\" is not taken for the boolean.
    EXPECT_FALSE(OptionalBoolArg(McpJson::parse(R"({"b":"true"})"), "b", value, given, message));
    EXPECT_EQ(message, "b must be true or false.");
    EXPECT_TRUE(OptionalBoolArg(McpJson::parse(R"({"b":true})"), "b", value, given, message) && value && given);
}

TEST_F(McpAssetHelpersTest, EveryAssetToolNeedsAProjectAndTheProjectWindow) {
    // The tools find the project through this global, so clearing it is the same to them as having
    // no project open.
    ProjectManager = nullptr;
    for (const char* tool : {"draw_image", "import_image", "set_sprite", "set_music", "import_midi"}) {
        // The arguments are empty, so the answer also shows that the project is asked for before
        // any argument is checked.
        const McpJson r = call(tool, McpJson::object());
        EXPECT_EQ(text(r), "No project is open in KIVO IDE. Ask the user to open or create one.") << tool;
    }
    // Put back at once, because the rest of the test needs the project.
    ProjectManager = manager.get();
    // Starts as true, so the false below must have been set by the dispatcher. Tool names are
    // compared with their case, and \"Draw_image\" is not one of them.
    bool handled = true;
    DispatchResourceTool("Draw_image", McpJson::object(), nullptr, handled);
    EXPECT_FALSE(handled);
    // The arguments of the next call are good, so the missing Project window is the only thing
    // left to refuse. It must be noticed before the image is written.
    McpSetExplorer(nullptr);
    const McpJson r = call("draw_image", McpJson::parse(R"({"image":"Hero","palette":{"r":"#FF0000"},"rows":["r"]})"));
    EXPECT_EQ(text(r), "The Project window of KIVO IDE is not ready.");
    EXPECT_FALSE(exists("Images/Hero.bmp"));
}

TEST_F(McpAssetHelpersTest, FilesTheAiNamesMustBeRegularAndBounded) {
    const QString fifo = path("pipe");
    // Opening a pipe to read blocks until something opens it to write. The kind of file therefore
    // has to be checked before it is opened, or this test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& p : {fifo, QString("/dev/null"), folder.path()}) {
        const McpJson r = call("import_image", McpJson{{"file", p.toStdString()}});
        EXPECT_EQ(text(r), p + " is not a regular file (it is a device, a folder or a pipe): give the path of a file.")
            << p.toStdString();
    }
    EXPECT_EQ(text(call("import_image", McpJson{{"file", path("missing.png").toStdString()}})),
              "There is no file " + path("missing.png") + ".");
    // A relative path is refused and not resolved, as it would depend on the folder the IDE was
    // started in.
    EXPECT_EQ(text(call("import_image", McpJson{{"file", "hero.png"}})),
              "file must be the whole path of the file, such as \"/home/me/Art/hero.png\": \"hero.png\" is not.");
    EXPECT_TRUE(log.filter("could not").isEmpty());
}

TEST_F(McpAssetHelpersTest, ANewFileNeverReplacesOneThatIsThere) {
    // In the folder on disk but not in the project.
    write("Images/Hero.bmp", "not ours");
    // No image of the project is called Hero, so the tool takes the name for a new one and only
    // then meets the file in the folder.
    const McpJson r = call("draw_image", McpJson::parse(R"({"image":"Hero","palette":{"r":"#FF0000"},"rows":["r"]})"));
    EXPECT_EQ(text(r), "The Images folder already has a file called Hero.bmp that is not an image of the project. "
                       "Choose another name.");
    EXPECT_EQ(read("Images/Hero.bmp"), "not ours");
}

TEST_F(McpAssetHelpersTest, AFailedWriteKeepsTheOldBytes) {
    image("Tiles.bmp", 4, 4);
    const QByteArray before = read("Images/Tiles.bmp");
    // With this text set, writes fail with it as their reason. It stays set for both calls of the
    // test, and the fixture's TearDown clears it.
    McpResourceWriteFailure = "No space left on device";
    McpJson r = call("draw_image", McpJson::parse(R"({"image":"Tiles","palette":{"r":"#00FF00"},"rows":["r"]})"));
    EXPECT_EQ(text(r), "KIVO IDE could not write " + path("Images/Tiles.bmp") + ": No space left on device");
    EXPECT_EQ(read("Images/Tiles.bmp"), before);
    // A new file that could not be written is gone again.
    r = call("set_music", McpJson::parse(R"({"music":"Theme","rows":["C4"]})"));
    EXPECT_TRUE(isError(r));
    // A song that never existed before must leave no empty or half file behind.
    EXPECT_FALSE(exists("Music/Theme.kms"));
}

TEST_F(McpAssetHelpersTest, ANodeLinkedOutOfTheProjectIsNeverWritten) {
    QTemporaryDir outside;
    // The target holds a valid song, so the refusal cannot come from content that does not parse.
    const QString target = outside.path() + "/theme.kms";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(kSong.dump()));
    }
    // A node of the project whose file became a link out of it.
    music("Theme.kms", kSong);
    // The node was added while the file was an ordinary one, and only then is the file swapped for
    // a link. A check made just when nodes are added would miss this.
    ASSERT_TRUE(QFile::remove(path("Music/Theme.kms")));
    ASSERT_TRUE(QFile::link(target, path("Music/Theme.kms")));
    const QByteArray before = QByteArray::fromStdString(kSong.dump());
    const McpJson r = call("set_music", McpJson::parse(R"({"music":"Theme","tick_ms":90})"));
    EXPECT_TRUE(isError(r));
    EXPECT_TRUE(text(r).contains("Music/Theme.kms")) << text(r).toStdString();
    // The target is read by its own path, not through the link, to see that the write did not pass
    // through it.
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// ---------------------------------------------------------------------------

TEST_F(McpParseMusicRowTest, RowsAndCells) {
    // C4 is note 60, so Bb2 is 46. After the colon comes a length in ticks, but dur stores its
    // place in the list of allowed lengths, counted from 1: 8 ticks is the 7th and 16 ticks the
    // 10th. A \"-\" leaves its channel out of the row, and cells missing at the end are the same
    // as \"-\".
    const struct {
        const char* row;
        const char* json;  // empty: refused
        const char* message;
    } rows[] = {
        {"C4/0 - - - N12/3", R"({"ch0":{"note":60,"inst":0},"noise":{"period":12,"inst":3}})", ""},
        {"off - - - -", R"({"ch0":{"off":true}})", ""},
        {"-", R"({})", ""},
        {"C4:8", R"({"ch0":{"note":60,"dur":7}})", ""},
        {"@90", R"({"ch0":{"volume":90}})", ""},
        {"- - - - 12", R"({"noise":{"period":12}})", ""},
        {"Bb2/1:16@200", R"({"ch0":{"note":46,"inst":1,"volume":200,"dur":10}})", ""},
        {"C4:7", "",
         "\"C4:7\": after : goes how many ticks the note lasts before it stops by itself, which can be 1, 2, 3, 4, 5, "
         "6, 8, 10, 12, 16, 20, 24, 32, 48 or 64"},
        {"C4/300", "", "\"C4/300\": after / goes the id of the instrument, a number"},
        {"C4@256", "", "\"C4@256\": after @ goes the volume of the note, 0 to 255"},
        {"C4@200/1", "", "\"C4@200/1\": after @ goes the volume of the note, 0 to 255"},
        {"- - - - N0", "", "\"N0\": a note of the noise channel is N and its period, 1 to 255, such as N12"},
        {"- - - - N256", "", "\"N256\": a note of the noise channel is N and its period, 1 to 255, such as N12"},
        {"- - - - C4", "", "\"C4\": a note of the noise channel is N and its period, 1 to 255, such as N12"},
        {"H4", "",
         "\"H4\" is not a note: write it as C4, F#3 or Bb2 (C4 is the middle C), or as its MIDI number, 0 to 127"},
        {"C4 - - - - -", "", "it has 6 cells, and a row has 5 at most: channels 0 to 3 and the noise channel"},
    };
    for (const auto& r : rows) {
        QString message;
        // The result is empty for a refused row, and the reason is then in message. It is a fresh
        // text for each row, so no reason carries over.
        auto row = ParseMusicRow(r.row, 8, message);
        if (*r.json) {
            ASSERT_TRUE(row) << r.row << ": " << message.toStdString();
            EXPECT_EQ(*row, McpJson::parse(r.json)) << r.row;
        } else {
            EXPECT_FALSE(row) << r.row;
            EXPECT_EQ(message, r.message) << r.row;
        }
    }
    QString message;
    // What follows the bar is read as commands and ends up in cmds, beside the cells.
    auto row = ParseMusicRow("C4 | TEMPO 90", 8, message);
    ASSERT_TRUE(row) << message.toStdString();
    EXPECT_EQ((*row)["ch0"], McpJson::parse(R"({"note":60})"));
    EXPECT_TRUE(row->contains("cmds"));
    // A fault in the commands gets its own opening words, which tell it from a fault in a cell.
    EXPECT_FALSE(ParseMusicRow("C4 | @8 TEMPO 90", 8, message));
    EXPECT_TRUE(message.startsWith("in its commands, ")) << message.toStdString();
    // The target is given in thousandths of a hertz, so 440hz becomes 440000 and a fraction such
    // as 65.406 still fits a whole number. The unit may be in any case, and notes and MIDI numbers
    // are taken as well.
    std::int64_t hz = 0;
    for (const char* target : {"440hz", "65.406Hz", "A4", "69"}) EXPECT_TRUE(SlideTargetMilliHz(target, hz)) << target;
    EXPECT_TRUE(SlideTargetMilliHz("440hz", hz) && hz == 440000);
    EXPECT_FALSE(SlideTargetMilliHz("loud", hz));
}

TEST_F(McpSetMusicTest, RowsFilesOnlyFromTheProject) {
    // Writes into the project's Music folder and returns the path relative to the project, the
    // form in which the function is usually given it.
    auto file = [&](const char* name, const QByteArray& bytes) {
        write(QString("Music/") + name, bytes);
        return QString("Music/") + name;
    };
    QStringList rows;
    std::vector<int> lines;
    QString message;
    // The file starts with a UTF-8 byte order mark and mixes line ends. The literal is split after
    // \\xBF because C++ would otherwise read the C4 that follows as more hex digits of the same
    // escape.
    const QString good = file("good.txt", "\xEF\xBB\xBF" "C4/0\r\n# a comment\n\n  E4/0  \n");
    // The same file is given by its path in the project and by its whole path, and both are
    // accepted as long as they lead inside.
    for (const QString& given : {good, path(good)}) {
        ASSERT_TRUE(ReadRowsFile(given, message, rows, lines)) << message.toStdString();
        EXPECT_EQ(rows, QStringList({"C4/0", "E4/0"}));
        EXPECT_EQ(lines, (std::vector<int>{1, 4}));
    }
    const QString empty = file("empty.txt", "# nothing\n\n");
    EXPECT_FALSE(ReadRowsFile(empty, message, rows, lines));
    EXPECT_EQ(message, empty + " has no rows: one per line, such as \"C4/0 - - - N12/3\".");
    // 1048577 is 1024 * 1024 + 1, one byte over the limit.
    const QString big = file("big.txt", QByteArray(1048577, 'C'));
    EXPECT_FALSE(ReadRowsFile(big, message, rows, lines));
    EXPECT_EQ(message, big + " has 1048577 bytes, and a file of rows has 1048576 at most.");
    EXPECT_FALSE(ReadRowsFile("Music/none.txt", message, rows, lines));
    EXPECT_EQ(message, "There is no file Music/none.txt.");
    // Nothing outside the project is read, through a link either.
    QTemporaryDir outside;
    const QString secret = outside.path() + "/secret.txt";
    QFile f(secret);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("root:x:0:0\n");
    f.close();
    // The link itself lies inside the project and only its target is outside, so the path has to
    // be resolved before it is judged.
    ASSERT_TRUE(QFile::link(secret, path("Music/link.txt")));
    // A whole path outside, a way up with \"..\", a link and a system file all get the same
    // answer, which repeats the path but says nothing about the file.
    for (const QString& given : {secret, QString("../secret.txt"), QString("Music/link.txt"), QString("/etc/passwd")}) {
        EXPECT_FALSE(ReadRowsFile(given, message, rows, lines)) << given.toStdString();
        EXPECT_EQ(message, "rows_file must be a text file inside the project folder, given by its path in the project "
                           "such as \"Music/theme.txt\": \"" + given + "\" is not inside it.");
        // The same paths go through the tool as well, to see that no message quotes a line of the
        // file.
        const McpJson r = call("set_music", McpJson{{"music", "Song"}, {"rows_file", given.toStdString()}});
        EXPECT_FALSE(text(r).contains("root:")) << text(r).toStdString();
    }
}

// ---------------------------------------------------------------------------

TEST_F(McpSetMusicTest, ANewSongFromTheEmptyTemplate) {
    const McpJson r = call("set_music", McpJson::parse(R"({"music":"Theme","rows":["C4/0","E4/0","G4/0"]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Created Music/Theme.kms, added it to the project and saved it.");
    // The size of the compiled song is reported against the limit, so the answer also tells how
    // much room is left.
    EXPECT_TRUE(lines[1].startsWith("It compiles: ") && lines[1].contains(" bytes of the 65535 a music can take."));
    const McpJson song = json("Music/Theme.kms");
    ASSERT_EQ(song["rows"].size(), 3u);
    // G4 is 7 semitones above C4, so 60 + 7 = 67. The three rows given are the whole song, with
    // nothing left over from a template.
    EXPECT_EQ(song["rows"][2], McpJson::parse(R"({"ch0":{"note":67,"inst":0}})"));
    EXPECT_NE(manager->FindNodeByRelativePath("Music/Theme.kms"), nullptr);
}

TEST_F(McpSetMusicTest, ChangesOnlyWhatTheCallGives) {
    music("Song.kms", kSong);
    McpJson r = call("set_music", McpJson::parse(R"({"music":"Song","tick_ms":90})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_TRUE(text(r).startsWith("Changed Music/Song.kms and saved it.\n"));
    // The expected song is a copy with one field changed, and the whole document is compared. A
    // field that was lost, added or reset by the call would fail here.
    McpJson want = kSong;
    want["tickMs"] = 90;
    EXPECT_EQ(json("Music/Song.kms"), want);

    r = call("set_music", McpJson::parse(R"({"music":"Song","rows":["A4/0"],"from_row":4})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    // The song has 4 rows, numbered 0 to 3, so from_row 4 adds after the last and makes 5.
    EXPECT_EQ(json("Music/Song.kms")["rows"].size(), 5u);
    r = call("set_music", McpJson::parse(R"({"music":"Song","rows":["B4/0"],"from_row":2})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const McpJson rows = json("Music/Song.kms")["rows"];
    // One row given at 2 replaces that row alone: it is B4, 71, while the empty row 3 and the A4,
    // 69, of the call before stay. The song is not cut after the new rows.
    EXPECT_EQ(rows[2]["ch0"]["note"], 71);
    EXPECT_EQ(rows[3], McpJson::object());
    EXPECT_EQ(rows[4]["ch0"]["note"], 69);
}

TEST_F(McpSetMusicTest, RefusalsLeaveTheSongAsItWas) {
    music("Song.kms", kSong);
    const QByteArray before = read("Music/Song.kms");
    McpJson many = McpJson::array();
    // 4097 is one over the limit of a call, and the entries are numbers and not texts. The message
    // about the count shows that it is checked first.
    for (int i = 0; i < 4097; ++i) many.push_back(i == 0 ? 5 : 1);  // not parsed: refused for the count first
    // Rows and instruments are counted from 0 in these messages, so \"Row 1\" is the second one.
    // The last two cases name songs the project does not have: Theme could be a new one and lacks
    // only its rows, while \"Songs/x\" has a folder and cannot be a new name.
    const struct {
        McpJson args;
        const char* message;
    } cases[] = {
        {McpJson::parse(R"({"music":"Song","rows":["A4"],"from_row":5})"),
         "from_row is 5 and the music has 4 rows: from_row goes from 0 to 4, which adds after the last one."},
        {McpJson{{"music", "Song"}, {"rows", many}},
         "rows has 4097 rows and one call takes 4096 at most: give the rest in another call, with from_row."},
        {McpJson::parse(R"({"music":"Song","instruments":[{"id":0,"Volume":3}]})"),
         "Instrument 0 of instruments has \"Volume\", which is not a setting of an instrument. They are: id, name, "
         "type, volume, wave, duty, noiseMode, decayTicks, slideTargetPeriod, slideTicks, attackMs, decayMs, sustain, "
         "releaseMs, vibratoDepth, vibratoRate, vibratoDelay, pwmDepth, pwmRate, pwmDelay, tremoloDepth, tremoloRate, "
         "tremoloDelay."},
        {McpJson::parse(R"({"music":"Song","instruments":[{"name":"x"}]})"),
         "Instrument 0 of instruments has no id: the number the cells name it by."},
        {McpJson::parse(R"({"music":"Song","rows":["A4"],"rows_file":"/tmp/x"})"), "Give rows or rows_file, not both."},
        {McpJson::parse(R"({"music":"Song","from_row":1})"),
         "from_row goes with rows or rows_file: the rows that replace the ones from that row on."},
        {McpJson::parse(R"({"music":"Song","rows":["A4", 3]})"), "Row 1 of rows is not a text."},
        {McpJson::parse(R"({"music":"Song","rows":["A4","C4:7"]})"),
         "Row 1 of rows (\"C4:7\"): \"C4:7\": after : goes how many ticks the note lasts before it stops by itself, "
         "which can be 1, 2, 3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 32, 48 or 64."},
        {McpJson::parse(R"({"music":"Song","tick_ms":1e20})"), "tick_ms must be a whole number between 1 and 255."},
        {McpJson::parse(R"({"music":"Theme"})"),
         "A new music needs its rows: one text per row, such as \"C4/0 - - - N12/3\"."},
        {McpJson::parse(R"({"music":"Songs/x"})"),
         "The project has no music called \"Songs/x\", and that is not a valid name for a new one: use letters, "
         "digits and _ only, starting with a letter and with no folders, such as \"Theme\"."},
    };
    for (const auto& c : cases) {
        const McpJson r = call("set_music", c.args);
        EXPECT_TRUE(isError(r));
        EXPECT_EQ(text(r), c.message) << c.args.dump();
    }
    // Checked once after all the cases, so a single call that wrote anything would show.
    EXPECT_EQ(read("Music/Song.kms"), before);
    EXPECT_FALSE(exists("Music/Theme.kms"));
}

TEST_F(McpSetMusicTest, ASongTheCompilerRefusesIsNotWritten) {
    music("Song.kms", kSong);
    const QByteArray before = read("Music/Song.kms");
    // The compiler check leaves its output at this path in the temporary folder, and it has to be
    // gone after a refusal too.
    const QString check = QDir::tempPath() + "/kivo_mcp_music_check.kmu";
    // An instrument the cells name is missing from the song.
    const McpJson r = call("set_music", McpJson::parse(R"({"music":"Song","rows":["C4/9"]})"));
    // \"C4/9\" is a well-formed cell, so the row itself parses. Only the compiler can see that the
    // song has no instrument 9.
    ASSERT_TRUE(isError(r));
    EXPECT_TRUE(text(r).startsWith("The music compiler of KIVO IDE does not accept it: ")) << text(r).toStdString();
    EXPECT_TRUE(text(r).endsWith(". Nothing was changed."));
    EXPECT_EQ(read("Music/Song.kms"), before);
    EXPECT_FALSE(QFileInfo::exists(check));
}

TEST_F(McpSetMusicTest, RowsFromAFileReportTheirLine) {
    music("Song.kms", kSong);
    write("Music/rows.txt", "# intro\n# two comment lines\nC4/0\n\n\n\nH4\n");
    McpJson r = call("set_music", McpJson{{"music", "Song"}, {"rows_file", "Music/rows.txt"}});
    EXPECT_EQ(text(r), "Row 1 of rows_file (line 7 of the file, \"H4\"): \"H4\" is not a note: write it as C4, F#3 "
                       "or Bb2 (C4 is the middle C), or as its MIDI number, 0 to 127. Nothing was changed.");
}

// ---------------------------------------------------------------------------

TEST_F(McpDrawImageTest, NewGrownAndReplacedImages) {
    // The size of a new image comes from the rows: three texts of four characters make 4 x 3
    // pixels.
    McpJson r = call("draw_image",
                     McpJson::parse(R"({"image":"Hero","palette":{".":"#000000","r":"#D03020"},"rows":["r..r",".rr.","rrrr"]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_TRUE(text(r).startsWith("Created Images/Hero.bmp (4 x 3 pixels), added it to the project and saved it.\n"));
    // Item 0 is the text and the second item comes with it, so an answer without it would fail
    // here.
    ASSERT_EQ(r["content"].size(), 2u);
    QImage img(path("Images/Hero.bmp"));
    ASSERT_EQ(img.size(), QSize(4, 3));
    EXPECT_EQ(img.pixel(0, 0), qRgb(0xD0, 0x30, 0x20));
    EXPECT_EQ(img.pixel(1, 0), qRgb(0, 0, 0));

    image("Tiles.bmp", 32, 16, qRgb(10, 20, 30));
    // The block starts at x 31 and is 2 wide, so it needs 33 columns and the image has 32.
    // Downwards 14 + 2 = 16 just fits, so only the width grows.
    r = call("draw_image", McpJson::parse(R"({"image":"Tiles","palette":{"w":"#FFFFFF"},"rows":["ww","ww"],"x":31,"y":14})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    const QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Painted 2 x 2 pixels at 31, 14 of Images/Tiles.bmp and saved it.");
    EXPECT_EQ(lines[1], "The image has grown from 32 x 16 to 33 x 16 pixels; what is new and not painted is pure black.");
    img = QImage(path("Images/Tiles.bmp"));
    ASSERT_EQ(img.size(), QSize(33, 16));
    EXPECT_EQ(img.pixel(0, 0), qRgb(10, 20, 30));
    // Column 32 is new and the block covers only its rows 14 and 15, so the pixel at the top must
    // be the black that fills new parts.
    EXPECT_EQ(img.pixel(32, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(32, 15), qRgb(255, 255, 255));

    // With replace the old size does not count: one character makes an image of 1 x 1.
    r = call("draw_image", McpJson::parse(R"({"image":"Tiles","palette":{"w":"#FFFFFF"},"rows":["w"],"replace":true})"));
    EXPECT_TRUE(text(r).startsWith("Replaced Images/Tiles.bmp with the block: it is 1 x 1 pixels now. Saved.\n"));
    EXPECT_EQ(QImage(path("Images/Tiles.bmp")).size(), QSize(1, 1));
}

TEST_F(McpDrawImageTest, BadBlocksAreRefused) {
    image("Tiles.bmp", 8, 8);
    const QByteArray before = read("Images/Tiles.bmp");
    // One pixel over the largest width, 2048.
    const std::string wide(2049, 'r');
    // The é cases need care because it takes two bytes in UTF-8. \"ré\" and \"rrr\" both have 3
    // bytes, so a length counted in bytes does not tell them apart and the character itself must
    // be found. In the case with x at 2047, x is still allowed, but 2047 + 2 = 2049 is not.
    const struct {
        McpJson args;
        const char* message;
    } cases[] = {
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["r"],"replace":true,"x":1})"),
         "With replace the block is the whole image: leave x and y out."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"rr":"#FF0000"},"rows":["r"]})"),
         "\"rr\" cannot be a key of palette: each key is one character, a letter, a digit or a sign of the keyboard."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"é":"#FF0000"},"rows":["r"]})"),
         "\"é\" cannot be a key of palette: each key is one character, a letter, a digit or a sign of the keyboard."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"red"},"rows":["r"]})"),
         "The color of \"r\" in palette must be \"#RRGGBB\", such as \"#D03020\"."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":12},"rows":["r"]})"),
         "The color of \"r\" in palette must be \"#RRGGBB\", such as \"#D03020\"."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["rr","r"]})"),
         "Row 1 of rows has 1 characters and row 0 has 2: every row must have the same length."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["rrr","ré"]})"),
         "Row 1, column 1 of rows has a character that is not a plain letter, digit or sign, which is not a key of "
         "palette."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["rx"]})"),
         "Row 0, column 1 of rows has \"x\", which is not a key of palette."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":[1]})"), "Row 0 of rows is not a text."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":[""]})"),
         "The rows are empty: each one needs one character per pixel."},
        {McpJson{{"image", "Tiles"}, {"palette", {{"r", "#FF0000"}}}, {"rows", {wide}}},
         "The block is 2049 x 1 pixels: an image is at most 2048 x 2048."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["rr"],"x":2047})"),
         "The image would be 2049 x 8 pixels: an image is at most 2048 x 2048."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"},"rows":["r"],"x":1e20})"),
         "x must be a whole number between 0 and 2047."},
        {McpJson::parse(R"({"image":"Tiles","palette":{"r":"#FF0000"}})"),
         "rows is missing: the pixels, one text per row and one character of palette per pixel, such as "
         "[\"..rr..\", \".rwwr.\"]."},
    };
    for (const auto& c : cases) {
        const McpJson r = call("draw_image", c.args);
        EXPECT_TRUE(isError(r));
        EXPECT_EQ(text(r), c.message) << c.args.dump();
    }
    // Several cases fail at the last step, on the rows or the final size, and still nothing may
    // have been painted.
    EXPECT_EQ(read("Images/Tiles.bmp"), before);
}

TEST_F(McpDrawImageTest, AnImageTheEditorHoldsIsNotTouchedAndSpritesAreWarned) {
    image("Sheet.bmp", 32, 16);
    write("Sprites/Hero.spr", QByteArray());
    TSpriteDoc doc;
    // A sprite names its image by the ID of the node, which is how the tool can find the sprites
    // that use the sheet.
    doc.State.ImageNodeID = manager->FindNodeByRelativePath("Images/Sheet.bmp")->ID;
    // The two frames of 16 x 16 cover the 32 x 16 sheet exactly, so both are good before the call.
    doc.AddRegion(0, 0, 16, 16);
    doc.AddRegion(16, 0, 16, 16);
    QString error;
    ASSERT_TRUE(doc.SaveToFile(path("Sprites/Hero.spr"), error));
    manager->AddSpriteFile(path("Sprites/Hero.spr"), root("Sprites")->ID);
    // The replaced sheet is 1 x 1 pixels, so neither frame fits in it any more and the warning
    // counts 2. The call still succeeds.
    const McpJson r =
        call("draw_image", McpJson::parse(R"({"image":"Sheet","palette":{"r":"#FF0000"},"rows":["r"],"replace":true})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_EQ(text(r).split('\n')[1],
              "WARNING: 2 of the frames of Sprites/Hero.spr now fall outside the image: set_sprite cuts them again.");
}

// ---------------------------------------------------------------------------

TEST_F(McpImportImageTest, TransparentAndBlackPixelsAreCounted) {
    QTemporaryDir dir;
    QImage art(64, 64, QImage::Format_ARGB32);
    // Starts fully transparent, with colour values of 0. The file is a PNG, which keeps the alpha
    // the tool has to count.
    art.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) art.setPixel(x, y, qRgba(200, 100, 50, 255));
    // One opaque black pixel, away from the square. It looks the same as a transparent one after
    // the import, so it is counted apart.
    art.setPixel(10, 10, qRgba(0, 0, 0, 255));
    const QString file = dir.path() + "/hero.png";
    ASSERT_TRUE(art.save(file, "PNG"));
    McpJson r = call("import_image", McpJson{{"file", file.toStdString()}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Imported " + file + " as Images/hero.bmp (64 x 64 pixels) and added it to the project.");
    // 64 x 64 is 4096 pixels; less the 64 of the square and the one black pixel, 4031 are
    // transparent.
    EXPECT_EQ(lines[1], "4031 transparent pixels of the file are pure black now, which the game does not draw.");
    EXPECT_EQ(lines[2], "1 pixels of the file are pure black and opaque: the game will not draw them either. If they "
                        "must be seen, they need a very dark color such as #101010.");
    const QImage saved(path("Images/hero.bmp"));
    EXPECT_EQ(saved.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(saved.pixel(63, 63), qRgb(0, 0, 0));

    // The name comes from the file, so a second import meets the first and is refused until
    // replace is given.
    r = call("import_image", McpJson{{"file", file.toStdString()}});
    EXPECT_EQ(text(r), "The project already has Images/hero.bmp: give replace as true to replace it, or another name.");
    // \"Hero\" finds hero.bmp although the case differs, and the file keeps the name it has. A
    // second file whose name differed only in case would be trouble on systems that ignore it.
    r = call("import_image", McpJson{{"file", file.toStdString()}, {"name", "Hero"}, {"replace", true}});
    EXPECT_TRUE(text(r).startsWith("Replaced Images/hero.bmp with " + file + " (64 x 64 pixels). Saved.\n"));
}

TEST_F(McpImportImageTest, FilesThatAreNoFittingPicture) {
    QTemporaryDir dir;
    // The content is no picture at all, so reading it must end in a message and not in an empty
    // image.
    const QString pdf = dir.path() + "/doc.pdf";
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n%...\n");
    }
    McpJson r = call("import_image", McpJson{{"file", pdf.toStdString()}});
    EXPECT_TRUE(text(r).startsWith(pdf + " could not be read as an image: ")) << text(r).toStdString();

    // A tiny PNG that declares 60000 x 60000 pixels: refused before decoding.
    QImage small(1, 1, QImage::Format_ARGB32);
    small.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoding a real pixel first gives a PNG that is right in all its parts, and then only the
    // header is changed.
    ASSERT_TRUE(small.save(&buffer, "PNG"));
    // PNG numbers are big-endian. The width is at byte 16, after 8 bytes of signature, 4 of chunk
    // length and 4 of chunk type, and the height follows at byte 20.
    const quint32 side = qToBigEndian<quint32>(60000);
    png.replace(16, 4, reinterpret_cast<const char*>(&side), 4);
    png.replace(20, 4, reinterpret_cast<const char*>(&side), 4);
    // The IHDR chunk's CRC over its type and data, so the reader takes the header.
    quint32 crc = 0xFFFFFFFFu;
    // Bytes 12 to 28 are the 4 of the type and the 13 of the header's data. The length before them
    // is not part of the sum.
    for (int i = 12; i < 29; ++i) {
        crc ^= static_cast<quint8>(png[i]);
        // The usual bitwise CRC-32: 0u - (crc & 1u) is all ones when the lowest bit is set and 0
        // otherwise, so the polynomial is mixed in only then. The shift binds tighter than the ^.
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The CRC is stored inverted and big-endian, right after the data, at byte 29.
    const quint32 crcBig = qToBigEndian<quint32>(~crc);
    png.replace(29, 4, reinterpret_cast<const char*>(&crcBig), 4);
    const QString bomb = dir.path() + "/bomb.png";
    {
        QFile f(bomb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(png);
    }
    r = call("import_image", McpJson{{"file", bomb.toStdString()}});
    // At 4 bytes a pixel this picture would take over 14 GB, so the size in the header must be
    // enough to refuse it.
    EXPECT_EQ(text(r), bomb + " is 60000 x 60000 pixels: an image is at most 2048 x 2048.");
    EXPECT_FALSE(exists("Images/bomb.bmp"));
}

// ---------------------------------------------------------------------------

TEST_F(McpSetSpriteTest, AGridCutAndItsLimits) {
    // 64 / 16 = 4 frames in one row, so asking for 5 is refused and asking for 3 leaves the last
    // one out.
    image("Hero.bmp", 64, 16);
    McpJson r = call("set_sprite", McpJson::parse(R"({"sprite":"Hero","image":"Hero.bmp","frame_width":16,"frame_height":16,"frame_count":5})"));
    EXPECT_EQ(text(r), "Images/Hero.bmp holds 4 frames of 16 x 16, not 5.");
    r = call("set_sprite", McpJson::parse(R"({"sprite":"Hero","image":"Hero.bmp","frame_width":16,"frame_height":16,"frame_count":3})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_TRUE(text(r).startsWith("Created Sprites/Hero.spr, added it to the project and saved it.\n"));
    EXPECT_EQ(r["content"].size(), 2u);
    TSpriteDoc doc;
    QString error;
    ASSERT_TRUE(doc.LoadFromFile(path("Sprites/Hero.spr"), error));
    EXPECT_EQ(doc.RegionCount(), 3);
    // Frames are cut from left to right, so frame 2 starts at 2 * 16 = 32.
    EXPECT_EQ(doc.GetRegion(2).X, 32);
    // The document keeps the size of the whole image, not only of the part that was cut.
    EXPECT_EQ(doc.State.SourceWidth, 64);
    // The call said nothing about transparency, so this is what a new sprite gets.
    EXPECT_TRUE(doc.State.IsTransparent);

    // Only fps changes; frames, image and source size stay.
    r = call("set_sprite", McpJson::parse(R"({"sprite":"Hero","fps":12,"transparent":"#FF00FF","pivot":[16,16],"collider":[8,8,8]})"));
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    // The file is loaded again into the same document, so the checks see what was saved.
    ASSERT_TRUE(doc.LoadFromFile(path("Sprites/Hero.spr"), error));
    EXPECT_EQ(doc.State.Fps, 12);
    EXPECT_EQ(doc.RegionCount(), 3);
    EXPECT_EQ(doc.State.BackgroundColor, 0xFF00FF);
    // The pivot 16, 16 lies on the far edge of a 16 x 16 frame and is accepted: it may equal the
    // width and the height but not pass them.
    EXPECT_TRUE(doc.State.HasPivot);
    // The collider had three numbers, which makes it a circle: a centre and a radius of 8. Four
    // numbers would make a rectangle.
    EXPECT_EQ(doc.State.ColliderType, 2);
    EXPECT_EQ(doc.State.ColliderR, 8);
    // \"none\" is accepted in any case, and an empty list takes the pivot away, which is not the
    // same as leaving the argument out.
    r = call("set_sprite", McpJson::parse(R"({"sprite":"Hero","transparent":"NONE","pivot":[]})"));
    ASSERT_TRUE(doc.LoadFromFile(path("Sprites/Hero.spr"), error));
    EXPECT_FALSE(doc.State.IsTransparent);
    EXPECT_FALSE(doc.State.HasPivot);
}

TEST_F(McpSetSpriteTest, RefusalsLeaveTheDocument) {
    image("Hero.bmp", 24, 16);
    image("Big.bmp", 64, 64);
    // 24 / 8 = 3 frames of 8 x 16. This size is what the pivot and collider limits below are
    // measured against.
    ASSERT_FALSE(isError(call("set_sprite", McpJson::parse(R"({"sprite":"Hero","image":"Hero","frame_width":8,"frame_height":16})"))));
    const QByteArray before = read("Sprites/Hero.spr");
    // Region 1 ends at 16 + 16 = 32, past the 24 pixels of the image. Big.bmp cut in 2 x 2 gives
    // 32 * 32 = 1024 frames. A pivot at 9 and a collider 9 wide each pass the 8 pixel frame by
    // one. The two Walk cases name a sprite that does not exist, so it needs both an image and
    // frames.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {R"({"sprite":"Hero","regions":[[0,0,16,16],[16,0,16,16]]})",
         "Region 1 (16, 0, 16 x 16) falls outside Images/Hero.bmp, which is 24 x 16 pixels."},
        {R"({"sprite":"Hero","regions":[[0,0,0,16]]})",
         "Region 0 must be [x, y, width, height], whole numbers, with a width and a height of 1 at least."},
        {R"({"sprite":"Hero","image":"Big","frame_width":2,"frame_height":2})",
         "That cuts 1024 frames and a sprite takes 256 at most: give frame_count, or regions."},
        {R"({"sprite":"Hero","frame_width":8})", "frame_width and frame_height go together: give both."},
        {R"({"sprite":"Hero","frame_count":2})", "frame_count goes with frame_width and frame_height."},
        {R"({"sprite":"Hero","regions":[[0,0,8,8]],"frame_width":8})",
         "Give regions, or frame_width and frame_height: not both."},
        {R"({"sprite":"Hero","pivot":[9,0]})", "The pivot 9, 0 is outside the frame, which is 8 x 16 pixels."},
        {R"({"sprite":"Hero","pivot":[-1,0]})", "pivot must be [x, y], whole numbers, or [] for the center of the frame."},
        {R"({"sprite":"Hero","collider":[0,0,9,16]})",
         "The collider 0, 0, 9 x 16 does not fit in the frame, which is 8 x 16 pixels."},
        {R"({"sprite":"Hero","collider":[1,2]})",
         "collider must be [x, y, width, height] for a rectangle, [center_x, center_y, radius] for a circle, or [] "
         "for the whole frame: whole numbers."},
        {R"({"sprite":"Hero","transparent":"magenta"})", "transparent must be a color as \"#RRGGBB\", or \"none\"."},
        {R"({"sprite":"Hero","fps":121})", "fps must be a whole number between 0 and 120."},
        {R"({"sprite":"Walk","image":"Hero"})",
         "A new sprite needs its frames: frame_width and frame_height to cut the image as a grid, or regions."},
        {R"({"sprite":"Walk","frame_width":8,"frame_height":8})",
         "image is missing: a new sprite needs the image of the project its frames are cut from. draw_image makes one."},
    };
    for (const auto& c : cases) {
        const McpJson r = call("set_sprite", McpJson::parse(c.args));
        EXPECT_EQ(text(r), c.message) << c.args;
    }
    // The good cut from the start must survive all the refusals, byte for byte.
    EXPECT_EQ(read("Sprites/Hero.spr"), before);
    EXPECT_FALSE(exists("Sprites/Walk.spr"));
}

// ---------------------------------------------------------------------------

TEST_F(McpImportMidiTest, TunesFromMidoBecomeSongsOfTheProject) {
    // A melody on channel 1 over a bass on channel 2, a beat a note.
    const QString tune = midi("tune.mid", {{0, 60, 0, 90}, {0, 62, 96, 90}, {0, 64, 192, 90}, {0, 67, 288, 90},
                                           {1, 48, 0, 380}});
    // No name is given, so the song is called after the file: tune.mid becomes Music/tune.kms.
    McpJson r = call("import_midi", {{"file", tune.toStdString()}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    QStringList lines = text(r).split('\n');
    EXPECT_EQ(lines[0], "Imported " + tune + " as Music/tune.kms and added it to the project.");
    EXPECT_TRUE(lines[1].startsWith("It compiles: ")) << lines[1].toStdString();
    const McpJson song = json("Music/tune.kms");
    // Only the order of rows is relied on. How many rows a beat takes is left to the importer.
    const QList<int> notes = notesOf(song);
    // Every note mido wrote, the melody in its order.
    EXPECT_TRUE(notes.contains(48)) << text(r).toStdString();
    // The bass is note 48 and the melody starts at 60, so the pitch alone tells them apart,
    // whatever channels the importer gave them.
    QList<int> melody;
    for (int n : notes)
        if (n >= 60) melody << n;
    EXPECT_EQ(melody, QList<int>({60, 62, 64, 67})) << text(r).toStdString();
    EXPECT_NE(manager->FindNodeByRelativePath("Music/tune.kms"), nullptr);

    // Drums on channel 10 come in as well, and replace keeps the node.
    const QByteArray first = read("Music/tune.kms");
    // mido counts channels from 0, so 9 is MIDI channel 10. The note 72 on channel 0 is in no
    // other tune here, so finding it proves that the new file replaced the old song.
    const QString drums = midi("drums.mid", {{9, 36, 0, 48}, {9, 38, 96, 48}, {0, 72, 0, 180}});
    r = call("import_midi", {{"file", drums.toStdString()}, {"name", "tune"}});
    EXPECT_EQ(text(r), "The project already has Music/tune.kms: give replace as true to replace it, or another name.");
    // The refused import must not have touched the song already there.
    EXPECT_EQ(read("Music/tune.kms"), first);
    r = call("import_midi", {{"file", drums.toStdString()}, {"name", "tune"}, {"replace", true}});
    ASSERT_FALSE(isError(r)) << text(r).toStdString();
    EXPECT_TRUE(text(r).startsWith("Replaced Music/tune.kms with " + drums + ". Saved.\n")) << text(r).toStdString();
    const McpJson replaced = json("Music/tune.kms");
    EXPECT_TRUE(notesOf(replaced).contains(72));
    // It is enough that one row has noise: the test asks that the drums arrive, not how they are
    // turned into periods.
    bool noise = false;
    for (const McpJson& row : replaced["rows"]) noise = noise || row.contains("noise");
    EXPECT_TRUE(noise) << replaced.dump();
}

TEST_F(McpImportMidiTest, AFileThatIsNotMidiIsRefusedAndNothingIsWritten) {
    const QString bad = userFile("notes.mid");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text starts with MThd, the mark of a real MIDI file, so checking the first four bytes is
    // not enough to refuse it.
    f.write("MThd but not really a MIDI file");
    f.close();
    const McpJson r = call("import_midi", {{"file", bad.toStdString()}});
    EXPECT_TRUE(isError(r));
    EXPECT_TRUE(text(r).startsWith(bad + " could not be imported: ")) << text(r).toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("Music/notes.kms")));
    // Both the file and the node are looked for, as either could be left over without the other.
    EXPECT_EQ(manager->FindNodeByRelativePath("Music/notes.kms"), nullptr);
}
