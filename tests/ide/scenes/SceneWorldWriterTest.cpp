// The rooms table file: its head, text directory, value encodings, literals
// and limits, read back with a reader written from the file's layout alone.
#include "RoomsTableReader.h"
#include "scenes/codegen/uSceneWorldWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// The head takes 13 bytes, so with nothing put after it Position() is 13; that second argument of
// SaveTo comes back as the index position, the first as the room count.
QByteArray EmptyTable(TSceneWorldWriter& w) {
    w.PutHead();
    return w.SaveTo(0, w.Position());
}

// Joins byte pairs low byte first and drops an odd last byte. The casts matter where char is
// signed: 0xFF would widen to -1, while FF 7F has to read as 32767.
std::vector<int> Words(const QByteArray& bytes, int from) {
    std::vector<int> words;
    for (int p = from; p + 1 < bytes.size(); p += 2)
        words.push_back(static_cast<unsigned char>(bytes[p]) | (static_cast<unsigned char>(bytes[p + 1]) << 8));
    return words;
}
}  // namespace

TEST(SceneWorldWriter, EmptyTableIsOneRowWithTheEmptyText) {
    TSceneWorldWriter w;
    const QByteArray file = EmptyTable(w);
    EXPECT_TRUE(w.FirstError().isEmpty());
    ASSERT_EQ(file.size(), 268);
    // The length is given because the header holds zero bytes; without it the literal would end
    // after its fifth byte.
    EXPECT_EQ(file.left(12), QByteArray("GMAP\x01\x00\x01\x01\x00\x01\x01\x00", 12));
    TTableReader r{file};
    EXPECT_EQ(r.Byte(0), 'K');
    EXPECT_EQ(r.Byte(1), 'D');
    EXPECT_EQ(r.Byte(2), 1);
    EXPECT_EQ(r.Word(3), 1);       // text count
    EXPECT_EQ(r.Value24(5), 13);   // directory
    EXPECT_EQ(r.Word(8), 0);       // rooms
    EXPECT_EQ(r.Value24(10), 13);  // index
    // A directory entry is 4 bytes, a 24-bit position and a length byte, so one entry at 13 puts
    // the texts area at 13 + 4 = 17.
    EXPECT_EQ(r.Value24(13), 17);  // text 0 points at the texts area
    EXPECT_EQ(r.Byte(16), 0);
    for (int p = 17; p < 256; ++p) ASSERT_EQ(r.Byte(p), 0) << p;
}

TEST(SceneWorldWriter, TextsAreSharedAndCaseSensitive) {
    TSceneWorldWriter w;
    w.PutHead();
    for (const char* t : {"Hero", "hero", "Hero", "Héro", "hero"}) w.PutText(QString::fromUtf8(t));
    EXPECT_EQ(w.Texts(), (QStringList{"", "Hero", "hero", QString::fromUtf8("Héro")}));
    TTableReader r{w.SaveTo(0, w.Position())};
    r.Pos = 13;
    std::vector<int> refs;
    for (int i = 0; i < 5; ++i) refs.push_back(r.NextWord());
    // Index 0 belongs to the empty text, so Hero is 1, hero 2 and Héro 3; a repeat gives the index
    // of its first use.
    EXPECT_EQ(refs, (std::vector<int>{1, 2, 1, 3, 2}));
    EXPECT_EQ(r.Word(3), 4);
    EXPECT_EQ(r.Text(3), QString::fromUtf8("Héro"));
    EXPECT_EQ(r.Byte(r.Value24(5) + 4 * 3 + 3), 5);  // UTF-8 bytes, not characters
    EXPECT_EQ(r.Text(1), "Hero");
    EXPECT_EQ(r.Text(0), "");
}

TEST(SceneWorldWriter, NumberEncodings) {
    struct TCase {
        QString text;
        std::vector<int> words;
        bool fits;
    };
    // A whole number from -16384 to 16383 is one word, the value + 16384, so 7 gives 16391. Others
    // take three: 32768 + the count of decimals, then the number without its point as a 32-bit m,
    // low word first, with 32768 added to the high word. For -0.25 that is 2 decimals and m = -25:
    // 32770, 65536 - 25 = 65511, -1 + 32768 = 32767. The range of m is symmetric, so -2147483648
    // is refused too; a refused number has m = 0 written.
    const std::vector<TCase> cases = {
        {"16383", {32767}, true},
        {"-16384", {0}, true},
        {"7", {16391}, true},
        {"16384", {32768, 16384, 32768}, true},
        {"-16385", {32768, 65536 - 16385, 32767}, true},
        {"1.5", {32769, 15, 32768}, true},
        {"2.5", {32769, 25, 32768}, true},
        {"-0.25", {32770, 65511, 32767}, true},
        {"100000", {32768, 34464, 32769}, true},
        {"2147483647", {32768, 65535, 32768 + 32767}, true},
        {"-2147483647", {32768, 1, 32768 - 32768}, true},
        {"2147483648", {32768, 0, 32768}, false},
        {"-2147483648", {32768, 0, 32768}, false},
        {"0.1234567890123456", {32768 + 16, 0, 32768}, false},
        {"0.123456789012345", {32768 + 15, 0, 32768}, false},  // m passes 2^31
        {"0.000000000000001", {32768 + 15, 1, 32768}, true},
    };
    for (const auto& c : cases) {
        TSceneWorldWriter w;
        w.PutNumberText(c.text);
        EXPECT_EQ(Words(w.Bytes().left(w.Position()), 0), c.words) << c.text.toStdString();
        EXPECT_EQ(w.FirstError().isEmpty(), c.fits) << c.text.toStdString();
        if (!c.fits) {
            EXPECT_EQ(w.FirstError(), "the number " + c.text + " does not fit in the table");
        }
    }
    // From a real number, through its editor text, and back through a reader.
    TSceneWorldWriter w;
    w.PutHead();
    const std::vector<double> values = {0, -1, 1.5, -0.25, 100000, 123.4567, 1e15};
    for (double v : values) w.PutNumber(v);
    EXPECT_EQ(w.FirstError(), "the number 1000000000000000 does not fit in the table");
    TTableReader r{w.SaveTo(0, w.Position())};
    r.Pos = 13;
    for (size_t i = 0; i + 1 < values.size(); ++i) EXPECT_DOUBLE_EQ(r.Number(), values[i]);
    // The refused 1e15 left a zero behind, so its place in the table still reads as a number.
    EXPECT_EQ(r.Number(), 0);
}

TEST(SceneWorldWriter, WordsAndLongTextsRecordTheirMessages) {
    TSceneWorldWriter w;
    w.PutWord(65535);
    w.PutSignedWord(-32768);
    EXPECT_TRUE(w.FirstError().isEmpty());
    w.PutText(QString(255, 'a'));
    EXPECT_TRUE(w.FirstError().isEmpty());
    w.PutSignedWord(32768);
    EXPECT_EQ(w.FirstError(), "the value 32768 does not fit in 16 bits");
    w.PutWord(-1);  // the first error stays
    EXPECT_EQ(w.FirstError(), "the value 32768 does not fit in 16 bits");
    // Values that fail are written all the same, cut to 16 bits: a signed word has 32768 added, so
    // 32768 becomes 65536 and leaves 0, and -1 leaves 65535. The 1 is the index of the long text.
    EXPECT_EQ(Words(w.Bytes().left(w.Position()), 0), (std::vector<int>{65535, 0, 1, 0, 65535}));

    TSceneWorldWriter longText;
    longText.PutWord(70000);
    EXPECT_EQ(longText.FirstError(), "the value 70000 does not fit in 16 bits");
    TSceneWorldWriter utf8;
    utf8.PutText(QString(255, 'b'));
    utf8.PutText(QString::fromUtf8("é").repeated(128));  // 256 bytes
    EXPECT_EQ(utf8.FirstError(),
              QString::fromUtf8("the text \"%1...\" is longer than 255 bytes").arg(QString::fromUtf8("é").repeated(40)));
    // A character outside the basic plane counts as one, never cut in half.
    TSceneWorldWriter wide;
    // The x shifts the surrogate pairs by one: a cut after 40 UTF-16 units would keep x, 19 faces
    // and half of the next.
    wide.PutText(QString("x") + QString::fromUtf8("😀").repeated(100));
    EXPECT_EQ(wide.FirstError(),
              QString::fromUtf8("the text \"x%1...\" is longer than 255 bytes").arg(QString::fromUtf8("😀").repeated(39)));
    TSceneWorldWriter patched;
    patched.PutWord(0);
    patched.PatchWord(0, 65536);
    EXPECT_EQ(patched.FirstError(), "the value 65536 does not fit in 16 bits");
}

TEST(SceneWorldWriter, RowsAndGrowth) {
    for (const auto& [tableSize, rows] : {std::pair{256, 1}, {257, 2}, {512, 2}}) {
        TSceneWorldWriter w;
        w.PutHead();
        while (w.Position() < tableSize - 4) w.PutByte(0xAB);  // the directory adds 4
        const QByteArray file = w.SaveTo(0, w.Position());
        EXPECT_EQ(TTableReader{file}.Rows(), rows) << tableSize;
        EXPECT_EQ(file.size(), 12 + rows * 256) << tableSize;
    }
    TSceneWorldWriter w;
    EXPECT_EQ(w.Capacity(), 4096);
    for (int i = 0; i < 5000; ++i) w.PutByte(i);
    EXPECT_EQ(w.Capacity(), 8192);
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(static_cast<unsigned char>(w.Bytes()[i]), i & 0xFF);
    w.PutText(QString(200, 'z'));
    const QByteArray file = w.SaveTo(0, 0);
    // After the 12 header bytes and the 5000 come the text's index word (2) and two directory
    // entries (8). The empty text has an entry but no bytes, so the z run starts at 5022.
    EXPECT_EQ(file.mid(12 + 5000 + 2 + 8, 200), QByteArray(200, 'z'));
}

TEST(SceneWorldWriter, TablesPastTheHeightFieldAreTooLarge) {
    // The texts add 4 bytes of directory; rows = ceil(size / 256).
    const std::vector<std::pair<std::int32_t, bool>> cases = {
        {65535 * 256, true}, {65535 * 256 + 1, false}, {16777215, false}, {16777216, false}};
    for (const auto& [size, fits] : cases) {
        TSceneWorldWriter w;
        // SaveTo adds the empty text's directory entry, which brings the table to exactly size.
        w.SetSizeForTests(size - 4);
        const QByteArray file = w.SaveTo(0, 0);
        EXPECT_EQ(w.FirstError().isEmpty(), fits) << size;
        // The row count has to fit 16 bits, so the limit is 65535 * 256 = 16776960 bytes. One byte
        // more needs a 65536th row, which is why 16777215 fails although it would fit a 24-bit
        // position.
        if (fits) {
            EXPECT_EQ(TTableReader{file}.Rows(), 65535);
        } else {
            EXPECT_EQ(w.FirstError(), "the table is larger than 16 MB") << size;
        }
    }
}

TEST(SceneWorldWriter, Literals) {
    struct TCase {
        QString text;
        QString decoded;
        QString error;
    };
    // In the decoded form n is nil, t and f are the booleans, and a string stands in quotes with
    // its escapes undone. A value that cannot be read is written as nil, so [1,,2] keeps three
    // items. Unclosed strings and lists end with the text and give no error.
    const std::vector<TCase> cases = {
        {"[1, 2.5, [true, \"hi\"]]", "[1,2.5,[t,\"hi\"]]", ""},
        {"[]", "[]", ""},
        {"[ ]", "[]", ""},
        {"", "n", ""},
        {"  \t", "n", ""},
        {"nil", "n", ""},
        {"false", "f", ""},
        {"true", "t", ""},
        {"True", "n", "the value True cannot go in the table"},
        {"wobble", "n", "the value wobble cannot go in the table"},
        {"\"a\\\"b\\\\c\"", "\"a\"b\\c\"", ""},
        {"\"end\\", "\"end\\\"", ""},
        {"\"open", "\"open\"", ""},
        {"1,5", "1", ""},  // a bare word ends at a comma
        {"2.50", "2.5", ""},
        {"-3 and more", "-3", ""},
        {"[1,,2]", "[1,n,2]", "the value  cannot go in the table"},
        {"[1, 2", "[1,2]", ""},
        {"\n[\r\n\"x y\" ,\tfalse ]", "[\"x y\",f]", ""},
    };
    for (const auto& c : cases) {
        TSceneWorldWriter w;
        w.PutHead();
        uSceneCodeGen::WriteLiteral(w, c.text);
        EXPECT_EQ(w.FirstError(), c.error) << c.text.toStdString();
        TTableReader r{w.SaveTo(0, w.Position())};
        r.Pos = 13;
        EXPECT_EQ(r.Literal(), c.decoded) << c.text.toStdString();
    }
    // The exact bytes of the nested list.
    TSceneWorldWriter w;
    uSceneCodeGen::WriteLiteral(w, "[1, 2, [true, \"s\"]]");
    // 5 is a list with its count, 3 a number, 2 true and 4 a text with its index. The number 1 is
    // 1 + 16384 = 0x4001, low byte first 01 40. The items add up to 2 + 3 + 3 + 2 + 1 + 3 = 14
    // bytes.
    EXPECT_EQ(w.Bytes().left(w.Position()), QByteArray("\x05\x03\x03\x01\x40\x03\x02\x40\x05\x02\x02\x04\x01\x00", 14));
}

TEST(SceneWorldWriter, LongAndDeepLists) {
    QStringList items;
    for (int i = 0; i < 256; ++i) items << "1";
    TSceneWorldWriter w;
    uSceneCodeGen::WriteLiteral(w, "[" + items.join(",") + "]");
    EXPECT_EQ(w.FirstError(), "a list of more than 255 values cannot go in the table");
    // The count is one byte, so it stops at 255; 256 cut to a byte would be 0, an empty list.
    EXPECT_EQ(static_cast<unsigned char>(w.Bytes()[1]), 255);
    EXPECT_EQ(w.Position(), 2 + 256 * 3);  // every item is still written

    // A hostile nesting fails cleanly instead of running off the stack.
    TSceneWorldWriter deep;
    // Missing closing brackets are no error, so the depth is the only thing wrong here.
    uSceneCodeGen::WriteLiteral(deep, QString(100000, '['));
    EXPECT_EQ(deep.FirstError(), "a list nested deeper than 64 levels cannot go in the table");
}

TEST(SceneWorldWriter, RewindTakesBackBytesTextsAndALaterError) {
    TSceneWorldWriter w;
    w.PutHead();
    w.PutText("kept");
    const TSceneWorldWriter::TMark mark = w.Mark();
    w.PutText("gone");
    w.PutNumber(1e300);
    ASSERT_FALSE(w.FirstError().isEmpty());
    w.Rewind(mark);
    EXPECT_EQ(w.Position(), mark.Size);
    EXPECT_EQ(w.Texts(), (QStringList{"", "kept"}));
    EXPECT_TRUE(w.FirstError().isEmpty());
    // TextIndex adds a text it does not know, so this takes the index the first "gone" had.
    EXPECT_EQ(w.TextIndex("gone"), 2) << "a text taken back is new again";
    EXPECT_EQ(w.TextIndex("kept"), 1);
    // An error from before the mark stays.
    w.Record("first");
    const TSceneWorldWriter::TMark late = w.Mark();
    // The error was already there when the mark was taken, so going back to it must not clear it.
    w.Rewind(late);
    EXPECT_EQ(w.FirstError(), "first");
}
