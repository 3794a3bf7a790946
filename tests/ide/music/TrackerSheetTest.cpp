// The music editor's document without its window: cell texts and their
// checks, the reader and writer, the row commands, undo and the audition.
#include "music/TrackerSheet.h"
#include "music/uMusicResourceCompiler.h"
#include "shell/IdeServices.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
using namespace TrackerCells;
using Plain = nlohmann::json;  // member order ignored when comparing

// Each case pairs a cell text with the exact message expected, where an empty message means the
// text is accepted. The sub number picks the cell kind: 0 note, 1 instrument, 2 volume, 3
// duration. The noise flag changes the rules for notes, so "7" is a MIDI number in one and a
// period in the other. A number too large for the integer type gets the syntax message, not the
// range message.
TEST(TrackerCells, CheckCellText) {
    struct Case {
        bool noise;
        int sub;
        const char* text;
        const char* error;
    };
    const char* badNote = "Invalid note (use C-4, F#3, OFF or ---)";
    const Case cases[] = {
        {false, 0, "", ""}, {false, 0, "---", ""}, {false, 0, "c#4", ""}, {false, 0, "C-4", ""}, {false, 0, "off", ""},
        {false, 0, "OFF", ""}, {false, 0, "60", ""}, {false, 0, "C4", badNote}, {false, 0, "H-4", badNote},
        {false, 0, "Db4", badNote}, {false, 0, "B-9", badNote}, {false, 0, " ---", badNote}, {false, 0, " C-4", badNote},
        {false, 0, "128", "Note MIDI out of range"}, {false, 0, "-1", "Note MIDI out of range"},
        {false, 0, "99999999999", badNote},
        {true, 0, "n7", ""}, {true, 0, "N0", ""}, {true, 0, "7", ""}, {true, 0, "-5", ""}, {true, 0, "OFF", ""},
        {true, 0, "N70000", "Noise period out of range"}, {true, 0, "Nx", "Noise period must be Nxx where xx is integer"},
        {true, 0, "N99999999999", "Noise period must be Nxx where xx is integer"},
        {true, 0, "x", "Noise note must be Nxx or integer"}, {true, 0, "N", "Noise note must be Nxx or integer"},
        {false, 1, "00", ""}, {false, 1, "255", ""}, {false, 1, "..", ""}, {false, 1, "256", "Instrument out of range (0..255)"},
        {false, 1, "-1", "Instrument out of range (0..255)"}, {false, 1, "abc", "Instrument must be number or .."},
        {true, 2, "0", ""}, {true, 2, "255", ""}, {true, 2, "256", "Volume out of range (0..255)"},
        {true, 2, "-1", "Volume out of range (0..255)"}, {true, 2, "abc", "Volume must be number or .."},
        {true, 2, "18446744073709551617", "Volume must be number or .."},
        {false, 3, "01", ""}, {false, 3, "15", ""}, {false, 3, "..", ""}, {false, 3, "0", "Duration out of range (01..15)"},
        {false, 3, "16", "Duration out of range (01..15)"}, {false, 3, "abc", "Duration must be 01..15 or .."},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckCellText(c.noise, c.sub, c.text), c.error) << c.text << " sub " << c.sub;
    // The second argument bounds the tick prefix: with 8 the last valid tick is 7, so @8 is out of
    // range. A prefix too large to read as a number is reported as bad syntax instead.
    EXPECT_EQ(CheckCommandCell("@99999999999 END", 8), "Command tick prefix must be @0, @1, ...");
    EXPECT_EQ(CheckCommandCell("@8 END", 8), "Command tick prefix must be 0..7");
}

// Checks the conversions between cell texts and numbers. Out parameters are reused from call to
// call, so the order of the lines matters.
TEST(TrackerCells, NotesAndFrequencies) {
    EXPECT_EQ(NoteToText(-1), "---");
    EXPECT_EQ(NoteToText(128), "---");
    EXPECT_EQ(NoteToText(127), "G-9");
    // The octave is note / 12 - 1, so note 0 lies in octave -1 and its minus sign follows the
    // separating dash.
    EXPECT_EQ(NoteToText(0), "C--1");
    int note = -1;
    EXPECT_TRUE(ParseNoteText("c#4", note));
    EXPECT_EQ(note, 61);
    // Only note names are read here; the plain number that CheckCellText accepts in a note cell is
    // refused.
    EXPECT_FALSE(ParseNoteText("60", note));
    EXPECT_FALSE(ParseNoteText(" C-4", note));
    std::int64_t mHz = 0;
    // The result is in thousandths of a hertz. A number with the hz suffix, a note name and a bare
    // MIDI number all lead to the same 440000; a bare number is never taken as hertz, so 128 fails
    // as a note beyond 127.
    EXPECT_TRUE(ParseFrequencyText("440hz", mHz));
    EXPECT_EQ(mHz, 440000);
    EXPECT_TRUE(ParseFrequencyText("A-4", mHz));
    EXPECT_EQ(mHz, 440000);
    EXPECT_TRUE(ParseFrequencyText("69", mHz));
    EXPECT_EQ(mHz, 440000);
    EXPECT_FALSE(ParseFrequencyText("hz", mHz));
    EXPECT_FALSE(ParseFrequencyText("a4", mHz));
    EXPECT_FALSE(ParseFrequencyText("128", mHz));
    // Column 0 holds the row number, then each channel takes four columns: 1 to 4 for Tone 0, up
    // to 17 to 20 for Noise, with the commands in 21. A cell's column is therefore 1 + 4 * channel
    // + sub, and Noise Dur is 1 + 4 * 4 + 3 = 20.
    EXPECT_EQ(ColumnTitle(1), "Tone 0 Note");
    EXPECT_EQ(ColumnTitle(20), "Noise Dur");
    EXPECT_EQ(ColumnTitle(21), "Cmd");
    EXPECT_EQ(ColumnTitle(22), "Col 22");
    std::int32_t a, b, c;
    ParseTriple("2:30", a, b, c);
    EXPECT_EQ((std::vector{a, b, c}), (std::vector{2, 30, 0}));
    // A part that is missing or no number becomes 0 without disturbing the parts after it.
    ParseTriple("2:x:5", a, b, c);
    EXPECT_EQ((std::vector{a, b, c}), (std::vector{2, 0, 5}));
    ParseTriple("", a, b, c);
    EXPECT_EQ((std::vector{a, b, c}), (std::vector{0, 0, 0}));
    // Three zeros give an empty cell, which ParseTriple reads back as three zeros; one value other
    // than zero brings out all three parts.
    EXPECT_EQ(FormatTriple(0, 0, 0), "");
    EXPECT_EQ(FormatTriple(0, 3, 0), "0:3:0");
}

// A sheet read from a document; the document is given as JSON text.
TTrackerSheet Read(const std::string& json) {
    // A failed load is reported but does not stop the caller, which goes on with whatever the
    // sheet holds. ValidateSong fills the errors and the indicator, and ResetUndo comes last so
    // that the undo list starts from the loaded state.
    TTrackerSheet s;
    QString error;
    EXPECT_TRUE(s.LoadTrackerText(QByteArray::fromStdString(json), error)) << error.toStdString();
    s.ValidateSong();
    s.ResetUndo();
    return s;
}

// Parses the writer's own text, so the checks see what a saved file would hold rather than the
// grid cells.
Plain Written(const TTrackerSheet& s) { return Plain::parse(s.TrackerToJson().toStdString()); }

// A bare member without commas or braces, to be spliced into a larger document; the caller adds
// the separators.
constexpr const char* kOneInstrument = R"("instruments":[{"id":0,"type":"tone"}])";

// Loads rows in mixed and partly broken forms, checks the grid, edits a few cells and checks the
// saved document. Cell takes the column first, then the grid row; two header rows come first, so
// song row 0 is grid row 2.
TEST(TrackerSheet, CellsReadAndWritten) {
    TTrackerSheet s = Read(std::string(R"({"format":"Tracker",)") + kOneInstrument + R"(,"rows":[
        {"ch0":{"note":60,"inst":0,"volume":"192","dur":4},"ch1":{"note":"X9"},"noise":{"period":5}},
        {"noise":{"period":"Nxx"},"ch2":{"note":200}},
        {"ch3":{"off":true,"inst":1},"cmds":[{"type":"tempo","tickMs":60},{"type":"duty","ch":0,"value":25,"tick":4}]},
        {"cmd":{"type":"end"}}, 7]})");
    // The 7 is no object but still counts as a row. It shows empty cells and is saved as an empty
    // object, so the rows around it keep their numbers.
    ASSERT_EQ(s.SongRows(), 5);
    EXPECT_EQ(s.Cell(0, 2), "000");
    EXPECT_EQ(s.Cell(1, 2), "C-4");
    EXPECT_EQ(s.Cell(2, 2), "00");
    EXPECT_EQ(s.Cell(3, 2), "192");
    EXPECT_EQ(s.Cell(4, 2), "04");
    EXPECT_EQ(s.Cell(5, 2), "X9");
    EXPECT_EQ(s.Cell(17, 2), "N05");
    EXPECT_EQ(s.Cell(17, 3), "---");
    EXPECT_EQ(s.Cell(9, 3), "---");  // above 127
    EXPECT_EQ(s.Cell(13, 4), "OFF");
    // The commands of a row share one cell, joined by semicolons. Tick 0 shows no prefix, tick 4
    // shows @4.
    EXPECT_EQ(s.Cell(21, 4), "TEMPO 60; @4 DUTY 0 25");
    EXPECT_EQ(s.Cell(21, 5), "END");
    EXPECT_EQ(s.Cell(1, 6), "---");
    EXPECT_EQ(s.Cell(2, 6), "..");
    // An unreadable note string keeps its text and is marked as an error, while the note 200 and
    // the period "Nxx" turn into an empty cell and raise none.
    EXPECT_EQ(s.errors.size(), 1);  // X9
    EXPECT_EQ(s.errors.value(TTrackerSheet::ErrorKey(5, 2)), "Invalid note (use C-4, F#3, OFF or ---)");
    EXPECT_EQ(s.indicator, "● 1 error");

    s.SetCell(1, 3, "C-4");  // typed: a name saved as its number
    s.SetCell(18, 5, "..");  // a duration-only cell is no cell
    s.SetCell(20, 5, "04");
    s.SetCell(17, 3, "Nxx");
    const Plain doc = Written(s);
    // The volume came in as the string "192" and leaves as a number.
    EXPECT_EQ(doc["rows"][0]["ch0"], Plain::parse(R"({"note":60,"inst":0,"volume":192,"dur":4})"));
    EXPECT_EQ(doc["rows"][0]["ch1"], Plain::parse(R"({"note":"X9"})"));
    EXPECT_EQ(doc["rows"][0]["noise"], Plain::parse(R"({"period":5})"));
    EXPECT_EQ(doc["rows"][1]["ch0"]["note"], 60);
    EXPECT_EQ(doc["rows"][1]["noise"]["period"], "NXX");
    EXPECT_EQ(doc["rows"][2]["ch3"], Plain::parse(R"({"off":true,"inst":1})"));
    // The writer always gives these commands their tick, also when it is 0, and turns a row's
    // single cmd into a cmds list.
    EXPECT_EQ(doc["rows"][2]["cmds"], Plain::parse(R"([{"type":"tempo","tickMs":60,"tick":0},{"type":"duty","ch":0,"value":25,"tick":4}])"));
    EXPECT_EQ(doc["rows"][3], Plain::parse(R"({"cmds":[{"type":"end","tick":0}]})"));
    EXPECT_FALSE(doc["rows"][3].contains("noise"));
    EXPECT_EQ(doc["rows"][4], Plain::object());
    // The document named no rowTicks, so the default 8 is written out.
    EXPECT_EQ(doc["rowTicks"], 8);

    // Reloaded: the string note stays, NXX shows nothing; the compiler refuses X9.
    TTrackerSheet again = Read(s.TrackerToJson().toStdString());
    EXPECT_EQ(again.Cell(5, 2), "X9");
    EXPECT_EQ(again.Cell(17, 3), "---");
    QByteArray kmu;
    QString error;
    EXPECT_FALSE(uMusicResourceCompiler::CompileMusicBytes(s.TrackerToJson(), kmu, error));
    EXPECT_NE(error.indexOf("invalid note"), -1) << error.toStdString();
}

// Follows instruments from the file through the grid, the record and the audition song and back to
// a saved document. The grid has one header row, so the instrument at index 0 is grid row 1.
TEST(TrackerSheet, InstrumentsReadAndWritten) {
    TTrackerSheet s = Read(R"({"format":"tracker","tickMs":72,"instruments":[
        {"id":0,"name":"Lead","type":"tone","wave":"saw","duty":30,"vibratoDepth":3,"vibratoRate":5,"pwmDepth":2,"pwmRate":30},
        {"id":1,"type":"noise","noiseMode":"dark","decayTicks":4,"slideTargetPeriod":30,"slideTicks":2,"volume":90},
        {"id":4,"type":"tone","attackMs":5,"tremoloDepth":1},
        {"type":"tone"}, "junk"],"rows":[]})");
    // One header row plus five entries: the "junk" string takes a row too, although the writer
    // leaves it out.
    ASSERT_EQ(s.InstrumentRows(), 6);
    EXPECT_EQ(s.SongRows(), 0);
    // An entry without an id takes its index, 3 here, and its name is built from that.
    EXPECT_EQ(s.InstrumentCell(1, 4), "Instrument 3");
    EXPECT_EQ(s.InstrumentCell(0, 4), "3");
    EXPECT_EQ(s.InstrumentCell(13, 1), "2:30:0");
    EXPECT_EQ(s.InstrumentCell(12, 1), "");  // no delay: the cell stays empty
    EXPECT_EQ(s.InstrumentCell(7, 2), "288");  // 4 ticks of 72 ms
    EXPECT_EQ(s.InstrumentCell(5, 2), "50");
    EXPECT_EQ(s.InstrumentCell(15, 2), "30 2");
    EXPECT_EQ(s.InstrumentCell(14, 3), "1:0:0");

    // The slide as the file gave it, read alike by every reader.
    const auto in = s.ReadInstrumentRow(2);
    EXPECT_EQ(in.slideTargetPeriod, 30);
    EXPECT_EQ(in.slideTicks, 2);
    const auto song = s.BuildAuditionSong(1, -1);
    EXPECT_EQ(song->instruments[1].slideTargetPeriod, 30);
    EXPECT_EQ(song->instruments[1].slideTicks, 2);

    // With the name emptied and the id changed to 9, the writer makes up a name from the id, not
    // from the row's position.
    s.SetInstrumentCell(1, 4, "");
    s.SetInstrumentCell(0, 4, "9");
    const Plain doc = Written(s);
    ASSERT_EQ(doc["instruments"].size(), 4u);  // the row that held no object is dropped
    EXPECT_EQ(doc["instruments"][0],
              Plain::parse(R"({"id":0,"name":"Lead","type":"tone","wave":"saw","duty":30,"vibratoDepth":3,"vibratoRate":5,
                               "vibratoDelay":0,"pwmDepth":2,"pwmRate":30,"pwmDelay":0,"volume":192})"));
    // The 4 decay ticks are saved as 4 * 72 = 288 ms. Once one envelope value is present the other
    // three are written as 0, and a noise instrument gets no duty.
    EXPECT_EQ(doc["instruments"][1],
              Plain::parse(R"({"id":1,"name":"Instrument 1","type":"noise","noiseMode":"dark","slideTargetPeriod":30,
                               "slideTicks":2,"attackMs":0,"decayMs":288,"sustain":0,"releaseMs":0,"volume":90})"));
    EXPECT_EQ(doc["instruments"][3]["name"], "Instrument 9");

    // Written back through a record, the slide keeps its values.
    s.WriteInstrumentRow(2, in, "Hat");
    EXPECT_EQ(s.InstrumentCell(15, 2), "30:2");
    EXPECT_EQ(Written(s)["instruments"][1]["slideTicks"], 2);
    auto tone = s.ReadInstrumentRow(1);
    // Clearing all three parts empties the cell rather than leaving "0:0:0".
    tone.pwmDepth = tone.pwmRate = tone.pwmDelay = 0;
    s.WriteInstrumentRow(1, tone, "Lead");
    EXPECT_EQ(s.InstrumentCell(13, 1), "");
    // Wave names are matched without regard to case, and an unknown name falls back to wave 0
    // instead of failing.
    s.SetInstrumentCell(3, 1, "SAW");
    EXPECT_EQ(s.ReadInstrumentRow(1).wave, 2);
    s.SetInstrumentCell(3, 1, "xyz");
    EXPECT_EQ(s.ReadInstrumentRow(1).wave, 0);
    EXPECT_EQ(s.ReadInstrumentRow(1).noiseMode, 0);
}

// KIVO_EXAMPLES has to expand to a string naming the folder that contains the hopper example.
QString ExampleTheme() { return QString(KIVO_EXAMPLES) + "/hopper/Music/theme.kms"; }

// Guards a real song against loss on saving: the expected document is made from the original by
// the writer's known changes, and anything else that differs fails the comparison. The saved text
// must also survive a second load and save byte for byte, and compile.
TEST(TrackerSheet, ExampleSongSavedAsData) {
    QFile f(ExampleTheme());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ExampleTheme().toStdString();
    const QByteArray original = f.readAll();
    TTrackerSheet s = Read(original.toStdString());
    EXPECT_TRUE(s.errors.isEmpty());
    const QByteArray saved = s.TrackerToJson();

    // What the writer changes, applied to the original: every instrument gets
    // its name and volume, a tone its duty; an envelope is written with all
    // four values and a noise instrument's decay ticks become decay ms; a
    // noise period "N12" becomes 12; a row command becomes a list with tick 0.
    Plain want = Plain::parse(original.toStdString());
    // Read before the loop, because the ticks of each instrument are converted with the song's
    // starting tempo.
    const int tickMs = want["tickMs"];
    for (auto& in : want["instruments"]) {
        const int id = in["id"];
        // The name is replaced without a look at the old one, so the comparison holds only while
        // the example's instruments carry no names of their own.
        in["name"] = "Instrument " + std::to_string(id);
        if (!in.contains("volume")) in["volume"] = 192;
        if (in["type"] == "tone" && !in.contains("duty")) in["duty"] = 50;
        // This has to come before the envelope is filled up: an instrument with decay ticks alone
        // has no envelope member until decayMs is set, and would miss its three zeros.
        if (in.contains("decayTicks")) {
            in["decayMs"] = int(in["decayTicks"]) * tickMs;
            in.erase("decayTicks");
        }
        if (in.contains("attackMs") || in.contains("decayMs") || in.contains("sustain") || in.contains("releaseMs"))
            for (const char* k : {"attackMs", "decayMs", "sustain", "releaseMs"})
                if (!in.contains(k)) in[k] = 0;
    }
    for (auto& row : want["rows"]) {
        if (row.contains("noise") && row["noise"]["period"].is_string())
            row["noise"]["period"] = std::stoi(row["noise"]["period"].get<std::string>().substr(1));
        if (row.contains("cmd")) {
            // A copy, since the original member is erased below.
            Plain c = row["cmd"];
            c["tick"] = 0;
            // The explicit array call keeps a single object inside a list; plain braces could be
            // taken as something other than a list of one.
            row["cmds"] = Plain::array({c});
            row.erase("cmd");
        }
    }
    EXPECT_EQ(Plain::parse(saved.toStdString()), want);

    // The saved file reads back to the same text.
    EXPECT_EQ(Read(saved.toStdString()).TrackerToJson(), saved);
    QByteArray kmu;
    QString error;
    EXPECT_TRUE(uMusicResourceCompiler::CompileMusicBytes(saved, kmu, error)) << error.toStdString();
}

// A failed load must not leave the earlier content or a half-read song. The tempo of 99 set
// beforehand shows this: afterwards the sheet is back at the new song's 72.
TEST(TrackerSheet, LoadFailuresKeepTheNewSong) {
    const std::pair<const char*, const char*> cases[] = {
        {"[1]", "music file root must be a JSON object"},
        {R"({"format":"midi"})", "music file format must be \"tracker\""},
        {"{\"rows\": [", nullptr},
        {"\xEF\xBB\xBF{\"format\":\"tracker\"}", nullptr},
    };
    for (auto [text, message] : cases) {
        TTrackerSheet s;
        s.SetTempo(99);
        QString error;
        EXPECT_FALSE(s.LoadTrackerText(text, error)) << text;
        // A null message stands for texts where the exact wording is left open and only some error
        // is required. The byte order mark is among them: this reader refuses it.
        if (message) {
            EXPECT_EQ(error, message);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
        // The new song has four song rows, grid rows 2 to 5, with END in the last one.
        EXPECT_EQ(s.Tempo(), 72);
        EXPECT_EQ(s.SongRows(), 4);
        EXPECT_EQ(s.Cell(1, 2), "C-4");
        EXPECT_EQ(s.Cell(21, 5), "END");
        EXPECT_EQ(s.InstrumentCell(1, 4), "Snare");
    }
}

// Start times are asked by grid row, so row 2 is the song's start. The tempo commands are listed
// with tick 4 before tick 2 to show that they take effect by tick, not by their order in the list.
TEST(TrackerSheet, RowStartMs) {
    TTrackerSheet s = Read(std::string(R"({"format":"tracker","tickMs":72,"rowTicks":8,)") + kOneInstrument +
                           R"(,"rows":[{}, {"cmds":[{"type":"tempo","tickMs":40,"tick":4},{"type":"tempo","tickMs":50,"tick":2}]},
                                     {}, {}]})");
    EXPECT_EQ(s.RowStartMs(2), 0);
    EXPECT_EQ(s.RowStartMs(3), 8 * 72);
    // After 576 ms for the first row come 2 ticks of 72, 2 of 50 and 4 of 40, together 404, which
    // makes 980.
    EXPECT_EQ(s.RowStartMs(4), 8 * 72 + 2 * 72 + 2 * 50 + 4 * 40);
    EXPECT_EQ(s.RowStartMs(5), 8 * 72 + 2 * 72 + 2 * 50 + 4 * 40 + 8 * 40);  // the last tempo stays
    // Four song rows end at grid row 5, so 6 stands for the end of the song, and a row beyond it
    // is held to that time.
    EXPECT_EQ(s.RowStartMs(99), s.RowStartMs(6));
}

// The line depends on where the cursor stands: a channel cell, the command cell, the row number or
// a header row. Rows are shown as song rows, so grid row 3 reads 001, and its time is 4 ticks * 50
// ms = 200 ms.
TEST(TrackerSheet, StatusLine) {
    TTrackerSheet s = Read(std::string(R"({"format":"tracker","tickMs":50,"rowTicks":4,)") + kOneInstrument +
                           R"(,"rows":[{"ch0":{"note":61}},{"noise":{"period":3}},{}]})");
    s.SetCursor(1, 2);
    EXPECT_EQ(s.StatusLineText(3, 2), "Row 000 / 002   |   Tone 0 · Note   |   C#4 (note 61)   |   Cursor 0 ms   |   "
                                      "Tempo 50ms   |   Input oct 3   |   Piano view 2");
    s.SetCursor(17, 3);
    EXPECT_EQ(s.StatusLineText(3, 2), "Row 001 / 002   |   Noise · Note   |   N03   |   Cursor 200 ms   |   "
                                      "Tempo 50ms   |   Input oct 3   |   Piano view 2");
    s.SetCursor(21, 4);
    // Only the first 26 characters are compared, up to the column name, which has no second part
    // for the commands.
    EXPECT_EQ(s.StatusLineText(4, 3).left(26), "Row 002 / 002   |   Cmd   ");
    s.SetCursor(0, 4);
    EXPECT_TRUE(s.StatusLineText(4, 3).startsWith("Row 002   |   Cursor 400 ms"));
    s.SetCursor(3, 1);
    EXPECT_EQ(s.StatusLineText(5, 3), "Input octave 5   |   Ctrl+Up/Down=input octave  Ctrl+Left/Right=piano view");
    // The rows are given from bottom to top: the cursor goes to the second one, while the status
    // and the selection are put in ascending order.
    s.SelectRows(4, 2);
    EXPECT_EQ(s.status, "Selected row 000 to 002");
    EXPECT_EQ(s.cursorRow, 2);
    EXPECT_EQ(s.selection.bottom, 4);
}

// An edit inside the selection is applied to the edited column in every selected row; an edit
// outside it touches one cell.
TEST(TrackerSheet, CommitOverSelection) {
    TTrackerSheet s = Read(std::string(R"({"format":"tracker",)") + kOneInstrument + R"(,"rows":[{},{},{},{},{},{}]})");
    s.SetCursor(1, 3);
    // The selection is given as left, top, right, bottom, so this covers columns 1 to 5 and grid
    // rows 3 to 6.
    s.selection = {1, 3, 5, 6};
    s.TrackerGridSetEditText(1, 4, "C-4");
    for (int r = 3; r <= 6; ++r) EXPECT_EQ(s.Cell(1, r), "C-4");
    EXPECT_EQ(s.Cell(1, 2), "---");
    EXPECT_EQ(s.status, "Set Tone 0 Note on 4 row(s)");
    // The list also holds the opened state, so two entries mean one step. The four cells are
    // undone together, and the status counts 0 steps left because the opened state is not one.
    EXPECT_EQ(s.undoList.size(), 2);
    s.Undo();
    EXPECT_EQ(s.Cell(1, 6), "---");
    EXPECT_EQ(s.status, "Undo (0 steps left, 1 redo)");

    s.selection = {1, 3, 5, 6};
    // The invalid text is still stored; the check only marks it, and typing a valid text clears
    // the mark.
    s.TrackerGridSetEditText(9, 4, "H-4");  // outside the selection: that cell alone
    EXPECT_EQ(s.Cell(9, 4), "H-4");
    EXPECT_EQ(s.Cell(9, 3), "---");
    EXPECT_EQ(s.status, "Row 002 Col 9   |   Invalid note (use C-4, F#3, OFF or ---)");
    EXPECT_EQ(s.indicator, "● 1 error");
    EXPECT_EQ(s.indicatorColour, TTrackerSheet::Red);
    s.TrackerGridSetEditText(9, 4, "---");
    EXPECT_EQ(s.indicator, "● ok");

    // The row number column and the header rows take no edits, so neither the change count nor the
    // undo list may move.
    const auto before = s.ChangeCount();
    const auto steps = s.undoList.size();
    s.TrackerGridSetEditText(0, 4, "x");
    s.TrackerGridSetEditText(3, 1, "x");
    EXPECT_EQ(s.ChangeCount(), before);
    EXPECT_EQ(s.undoList.size(), steps);
    EXPECT_EQ(s.TrackerGridGetEditText(2, 4), "..");
}

// Builds n song rows with the notes 40, 41 and so on in Tone 0, so that after rows have moved a
// cell's pitch tells which row it came from: E-2 is row 0, F-2 row 1, A-2 row 5.
TTrackerSheet Rows(int n, int loopRow) {
    std::string rows = "[";
    for (int i = 0; i < n; ++i) rows += std::string(i ? "," : "") + R"({"ch0":{"note":)" + std::to_string(40 + i) + "}}";
    return Read(std::string(R"({"format":"tracker","loopStartRow":)") + std::to_string(loopRow) + "," + kOneInstrument +
                R"(,"rows":)" + rows + "]}");
}

// The loop row is a song row index and has to follow its row through each command. Grid rows are
// two higher, so loop row 2 is grid row 4.
TEST(TrackerSheet, RowCommandsKeepTheLoopRow) {
    {  // insert above the loop row moves it, below leaves it
        TTrackerSheet s = Rows(4, 2);
        s.SetCursor(1, 2);  // song row 0: the new row is 1
        s.InsertRow();
        EXPECT_EQ(s.LoopRow(), 3);
        EXPECT_EQ(s.Cell(0, 3), "001");
        EXPECT_EQ(s.Cell(1, 3), "");
        EXPECT_EQ(s.Cell(1, 4), "F-2");
        s.SetCursor(1, 5);  // on the loop row: the new row goes below it
        s.InsertRow();
        EXPECT_EQ(s.LoopRow(), 3);
        EXPECT_EQ(s.SongRows(), 6);
    }
    {  // a block holding the loop row: the loop row goes above it
        // Grid rows 4 to 6 are song rows 2 to 4. Loop row 3 is deleted with them and falls back to
        // 1, the last row before the block.
        TTrackerSheet s = Rows(6, 3);
        s.selection = {1, 4, 21, 6};
        s.DeleteRows();
        EXPECT_EQ(s.SongRows(), 3);
        EXPECT_EQ(s.LoopRow(), 1);
        EXPECT_EQ(s.status, "Deleted 3 row(s)");
        EXPECT_EQ(s.Cell(1, 4), "A-2");
    }
    {  // from row 0, and the whole song: one row stays
        // Deleting all four rows would leave an empty song, so the last one, G-2, is kept. With no
        // row above the block the loop row becomes 0.
        TTrackerSheet s = Rows(4, 1);
        s.selection = {1, 2, 21, 5};
        s.DeleteRows();
        EXPECT_EQ(s.SongRows(), 1);
        EXPECT_EQ(s.LoopRow(), 0);
        EXPECT_EQ(s.Cell(1, 2), "G-2");
    }
    {  // after the block: moved up by the count
        // Song rows 0 and 1 go, so loop row 5 becomes 5 - 2 = 3.
        TTrackerSheet s = Rows(6, 5);
        s.selection = {1, 2, 21, 3};
        s.DeleteRows();
        EXPECT_EQ(s.LoopRow(), 3);
    }
    {
        // The copies go directly below the block and become the new selection. Loop row 3 lies
        // after them and moves down by two.
        TTrackerSheet s = Rows(4, 3);
        s.selection = {1, 3, 21, 4};
        s.DuplicateRows();
        EXPECT_EQ(s.SongRows(), 6);
        EXPECT_EQ(s.LoopRow(), 5);
        EXPECT_EQ(s.Cell(1, 5), "F-2");
        EXPECT_EQ(s.Cell(1, 6), "F#2");
        EXPECT_EQ(s.Cell(0, 7), "005");
        EXPECT_EQ(s.status, "Duplicated 2 row(s)");
        EXPECT_EQ(s.selection.top, 5);
        EXPECT_EQ(s.selection.bottom, 6);
        // Each command is one undo step; the loop row comes back with it.
        s.Undo();
        EXPECT_EQ(s.SongRows(), 4);
        EXPECT_EQ(s.LoopRow(), 3);
    }
}

// Transposing changes tone notes only; OFF and noise periods stay.
TEST(TrackerSheet, TransposeAndClear) {
    TTrackerSheet s = Read(std::string(R"({"format":"tracker",)") + kOneInstrument +
                           R"(,"rows":[{"ch0":{"note":120},"ch1":{"off":true},"ch3":{"note":2},"noise":{"period":5}}]})");
    s.selection = {1, 2, 21, 2};
    s.Transpose(12);
    // 120 + 12 would be 132 and is held at 127. Going back gives 115, G-8, not the old 120, so a
    // clamped note does not return to its pitch.
    EXPECT_EQ(s.Cell(1, 2), "G-9");
    EXPECT_EQ(s.Cell(5, 2), "OFF");
    EXPECT_EQ(s.Cell(17, 2), "N05");
    s.Transpose(-12);
    EXPECT_EQ(s.Cell(1, 2), "G-8");
    EXPECT_EQ(s.Cell(13, 2), "D--1");
    // The selection includes the headers and the row number column, yet only the four cells of
    // Tone 0 are cleared and counted. A cleared cell is empty text, not "---".
    s.selection = {0, 0, 4, 2};
    s.ClearCells();
    EXPECT_EQ(s.status, "Cleared 4 cell(s)");
    EXPECT_EQ(s.Cell(1, 2), "");
    EXPECT_EQ(s.Cell(0, 2), "000");
}

// Copied text has tabs between columns and a line end after each row, the last one included.
// Pasting takes both kinds of line end, and the final one adds no row.
TEST(TrackerSheet, CopyAndPaste) {
    TTrackerSheet s = Rows(3, 0);
    s.SetCell(2, 3, "01");
    s.selection = {0, 0, 2, 3};  // column 0 and the headers are never copied
    EXPECT_EQ(s.CopyText(), "E-2\t..\r\nF-2\t01\r\n");
    EXPECT_EQ(s.status, "Copied 2 row(s) × 2 col(s) to clipboard");

    s.SetCursor(20, 4);  // the last song row, the last channel column
    // Three lines from grid row 4 on need rows 4 to 6, so two rows are added to the three.
    s.Paste("a\tb\tc\r\nd\ne\n");
    EXPECT_EQ(s.SongRows(), 5);
    EXPECT_EQ(s.Cell(20, 4), "a");
    EXPECT_EQ(s.Cell(21, 4), "b");  // "c" falls beyond the last column
    EXPECT_EQ(s.Cell(20, 6), "e");
    EXPECT_EQ(s.Cell(0, 6), "004");
    EXPECT_EQ(s.cursorRow, 4);
    EXPECT_EQ(s.errors.size(), 4);  // none of the pasted texts fits its cell

    // A paste beyond the row bound changes nothing.
    const auto steps = s.undoList.size();
    s.SetCursor(1, 3);  // song row 1: one row too many
    // From song row 1 the paste would need 1 + 65536 rows and is refused as a whole; from song row
    // 0 the same text just fits.
    s.Paste(QString("x\n").repeated(65536));
    EXPECT_EQ(s.SongRows(), 5);
    EXPECT_EQ(s.status, "Paste would make more than 65536 rows");
    EXPECT_EQ(s.undoList.size(), steps);
    s.SetCursor(1, 2);
    s.Paste(QString("x\n").repeated(65536));
    EXPECT_EQ(s.SongRows(), 65536);
}

// The undo list holds states, the current one last, so with the opened state alone there is
// nothing to undo and the sheet stays unmodified.
TEST(TrackerSheet, UndoAndRedo) {
    TTrackerSheet s = Rows(2, 0);
    s.Undo();  // the opened state alone
    EXPECT_EQ(s.status, "Ready");
    EXPECT_FALSE(s.modified);
    s.SetCursor(1, 3);
    s.TrackerGridSetEditText(1, 3, "A-4");
    // The mutes and the start row lie outside the undo states: they are set after the edit and
    // must outlive the undo, while the cursor goes back to where the restored state had it.
    s.mute[2] = true;
    s.startRow = 1;
    s.SetCursor(5, 2);
    s.Undo();
    EXPECT_EQ(s.Cell(1, 3), "F-2");
    EXPECT_EQ(s.status, "Undo (0 steps left, 1 redo)");
    EXPECT_EQ(s.cursorRow, 2);  // the opened state's cursor
    EXPECT_EQ(s.cursorColumn, 1);
    EXPECT_TRUE(s.mute[2]);
    EXPECT_EQ(s.startRow, 1);
    s.Redo();
    EXPECT_EQ(s.Cell(1, 3), "A-4");
    EXPECT_EQ(s.status, "Redo (0 steps left, 1 undo)");
    EXPECT_EQ(s.cursorRow, 3);
    s.Undo();
    s.SetTempo(100);  // a new step empties the redo list
    EXPECT_TRUE(s.redoList.isEmpty());
    s.SetTempo(100);  // nothing changed: no step
    EXPECT_EQ(s.undoList.size(), 2);

    // Each pass writes a note that differs from the one before, so each makes a step. The list is
    // capped at 100 states, which leaves those of i = 50 to 149; 99 undos reach the oldest, note
    // 50.
    for (int i = 0; i < 150; ++i) s.TrackerGridSetEditText(1, 2, NoteToText(i % 100));
    EXPECT_EQ(s.undoList.size(), 100);
    int undone = 0;
    // The limit of 200 ends the loop should Undo ever stop shortening the list.
    for (; undone < 200 && s.undoList.size() > 1; ++undone) s.Undo();
    EXPECT_EQ(undone, 99);
    EXPECT_EQ(s.Cell(1, 2), NoteToText(50));
}

// Recording writes the note and the instrument together and moves the cursor one row down, which
// is why the cursor is set again before later calls.
TEST(TrackerSheet, StepRecordIsOneUndoStep) {
    TTrackerSheet s = Read(R"({"format":"tracker","rows":[{},{},{}]})");  // the four default instruments
    s.SetCursor(1, 2);
    s.StepRecord(61, 1, false);  // Bass, a tone instrument
    EXPECT_EQ(s.Cell(1, 2), "C#4");
    EXPECT_EQ(s.Cell(2, 2), "01");
    EXPECT_EQ(s.cursorRow, 3);
    s.Undo();
    EXPECT_EQ(s.Cell(1, 2), "---");
    EXPECT_EQ(s.Cell(2, 2), "..");

    s.SetCursor(17, 3);  // the noise column with a tone instrument
    // An instrument of the wrong kind does not block the note: it is recorded, here as period 2,
    // but the instrument cell stays empty and the status says so. The reverse case, noise
    // instrument 3 on a tone channel, follows.
    s.StepRecord(61, 1, false);
    EXPECT_EQ(s.Cell(17, 3), "N02");
    EXPECT_EQ(s.Cell(18, 3), "..");
    EXPECT_EQ(s.status, "Note recorded without instrument — pick a noise instrument for this channel");
    s.SetCursor(1, 2);
    s.StepRecord(61, 3, false);
    EXPECT_EQ(s.status, "Note recorded without instrument — pick a tone instrument for this channel");
    s.SetCursor(1, 2);
    s.NoteColumnKey("OFF", false);
    EXPECT_EQ(s.Cell(1, 2), "OFF");
    const auto steps = s.undoList.size();
    // Undoing OFF brings back the C#4 recorded just before it, so the key made a step of its own.
    s.Undo();
    EXPECT_EQ(s.Cell(1, 2), "C#4");
    EXPECT_EQ(s.undoList.size(), steps - 1);
}

// Rows here are grid rows with one header, so instrumentRow 3 is the instrument with id 7. New ids
// are the highest id plus one, 7 + 1 = 8, not the number of instruments.
TEST(TrackerSheet, Instruments) {
    TTrackerSheet s = Read(std::string(R"({"format":"tracker","instruments":[{"id":0},{"id":1},{"id":7,"type":"noise"}],)") +
                           R"("rows":[{"ch0":{"inst":7},"ch1":{"inst":7},"noise":{"inst":7}}]})");
    s.AddInstrument();
    EXPECT_EQ(s.InstrumentCell(0, 4), "8");
    EXPECT_EQ(s.InstrumentCell(3, 4), "pulse");
    EXPECT_EQ(s.status, "Added instrument 8");
    s.instrumentRow = 3;
    s.DuplicateInstrument();
    EXPECT_EQ(s.InstrumentCell(0, 5), "9");
    EXPECT_EQ(s.InstrumentCell(1, 5), "Instrument 2 copy");
    EXPECT_EQ(s.InstrumentCell(2, 5), "noise");

    QString asked;
    bool answer = false;
    // Stands in for the question box: it keeps the text it was given and returns the answer set at
    // that moment, so the same call can be tried with no and with yes.
    auto confirm = [&](const QString& title, const QString& text) {
        asked = title + "|" + text;
        return answer;
    };
    s.instrumentRow = 3;
    // The first callback, which only reports a refusal, may be null here because more than one
    // instrument exists.
    s.DeleteInstrument(nullptr, confirm);
    EXPECT_EQ(asked, "Delete instrument|\"Instrument 2\" (id 7) is used in 3 tracker cell(s).\r\n"
                     "Those cells will keep id 7 but it will no longer exist.\r\n\r\nDelete it anyway?");
    EXPECT_EQ(s.InstrumentRows(), 6);
    answer = true;
    s.DeleteInstrument(nullptr, confirm);
    EXPECT_EQ(s.InstrumentRows(), 5);
    // The cells keep the deleted id, as the question announced.
    EXPECT_EQ(s.Cell(2, 2), "07");
    EXPECT_EQ(s.status, "Deleted instrument 7");

    TTrackerSheet one = Read(std::string(R"({"format":"tracker",)") + kOneInstrument + R"(,"rows":[]})");
    QString told;
    one.instrumentRow = 1;
    // With a single instrument the refusal is told and the row stays, header and instrument making
    // two.
    one.DeleteInstrument([&](const QString& t, const QString& m) { told = t + "|" + m; }, confirm);
    EXPECT_EQ(told, "Instruments|A song must keep at least one instrument.");
    EXPECT_EQ(one.InstrumentRows(), 2);
}

// The audition song is a short one that does not loop, built around one instrument. A note of -1
// asks for the default: 60 for a tone, period 8 for noise. Noise goes into cell 4, after the four
// tone channels.
TEST(TrackerSheet, AuditionSong) {
    TTrackerSheet s;  // the new song's instruments: 3 is the noise one
    s.SetTempo(50);
    auto noise = s.BuildAuditionSong(3, -1);
    EXPECT_EQ(noise->rows.size(), 2u);
    EXPECT_EQ(noise->rowTicks, 24);
    EXPECT_FALSE(noise->loop);
    EXPECT_EQ(noise->tickMs, 50);
    EXPECT_TRUE(noise->rows[0].cells[4].hasNote);
    EXPECT_EQ(noise->rows[0].cells[4].period, 8);
    EXPECT_EQ(noise->rows[0].cells[4].inst, 3);
    EXPECT_EQ(s.BuildAuditionSong(3, 61)->rows[0].cells[4].period, 2);
    auto tone = s.BuildAuditionSong(0, -1);
    EXPECT_EQ(tone->rows[0].cells[0].note, 60);
    EXPECT_EQ(tone->instruments[0].wave, 3);
    EXPECT_EQ(tone->instruments[0].duty, 18);
    // A note above the MIDI range is held at 127 rather than refused.
    EXPECT_EQ(s.BuildAuditionSong(0, 130)->rows[0].cells[0].note, 127);

    // The id typed here does exist in the grid, yet 99999 is refused like the ids that no row has.
    s.SetInstrumentCell(0, 2, "99999");  // typed into the Id cell
    for (int id : {99999, 4, -1}) {
        try {
            s.BuildAuditionSong(id, -1);
            // Reached only when no exception was thrown.
            ADD_FAILURE() << id;
        } catch (const EIdeError& e) {
            EXPECT_EQ(e.Message, "instrument " + QString::number(id) + " not found");
        }
    }
    s.SetInstrumentCell(0, 2, "2147483647");
    // The largest possible id in another row neither makes the instrument table grow nor overflows
    // the next id, which stays at the maximum.
    EXPECT_EQ(s.BuildAuditionSong(3, -1)->instruments.size(), 4u);
    EXPECT_EQ(s.NextInstrumentId(), 2147483647);
}
}  // namespace
