/*
 * Builds a binary table in a growing byte buffer and wraps it as a 256-wide map file. The writer
 * appends little-endian fields at Size and replaces each text by its index in a shared list, and
 * SaveTo appends that list and fills in the header. The literal reader at the end walks a value
 * written as source text and sends it to the same writer as tagged bytes. Failures do not stop the
 * writing: the first message is kept and later bytes still go out, so the recorded error must be
 * checked before the result is used.
 */
#include "scenes/codegen/uSceneWorldWriter.h"

#include "scenes/codegen/uSceneCodeGen.h"

#include <cmath>
#include <cstring>

namespace {
constexpr std::int32_t kStartCapacity = 4096;
// The largest offset three bytes can hold; the header and the text directory store their offsets
// that way.
constexpr std::int32_t kMaxTable = 0xFFFFFF;
constexpr std::int32_t kMaxRows = 65535;
// Deeper lists would only come from a hostile file; the limit keeps the
// recursion off the end of the build's stack.
constexpr int kMaxListDepth = 64;

// The first n characters of a text, never cutting a character in two.
QString FirstCharacters(const QString& text, int n) {
    qsizetype end = 0;
    for (int i = 0; i < n && end < text.size(); ++i) end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    return text.left(end);
}
}  // namespace

TSceneWorldWriter::TSceneWorldWriter() {
    Buffer.resize(kStartCapacity, '\0');
    // Makes the empty text entry 0, which the shortcut in TextIndex relies on.
    TextIndex(QString());
}

// Must be the first thing written: SaveTo patches these 13 bytes by fixed position, the text count
// at 3, the directory offset at 5, the room count at 8 and the index offset at 10.
void TSceneWorldWriter::PutHead() {
    PutByte('K');
    PutByte('D');
    PutByte(1);
    PutWord(0);
    Put24(0);
    PutWord(0);
    Put24(0);
}

void TSceneWorldWriter::Record(const QString& message) {
    // Later errors are often consequences of the first, so only the first is kept.
    if (Error.isEmpty()) Error = message;
}

// Buffer.size() is the capacity and Size the bytes really written. Doubling needs a capacity above
// zero, which the constructor provides. Growing may move the data, so keep positions, not
// pointers, across any Put call.
void TSceneWorldWriter::Reserve(std::int64_t needed) {
    qsizetype capacity = Buffer.size();
    while (capacity < needed) capacity *= 2;
    if (capacity != Buffer.size()) Buffer.resize(capacity, '\0');
}

void TSceneWorldWriter::PutByte(std::int32_t b) {
    Reserve(std::int64_t(Size) + 1);
    Buffer[Size++] = static_cast<char>(b & 0xFF);
}

void TSceneWorldWriter::PutWord(std::int32_t v) {
    // An out-of-range value is recorded but still takes two bytes, so the positions of later
    // fields do not shift.
    if (v < 0 || v > 65535) Record(QString("the value %1 does not fit in 16 bits").arg(v));
    PutByte(v & 0xFF);
    PutByte((v >> 8) & 0xFF);
}

void TSceneWorldWriter::PutSignedWord(std::int32_t v) {
    if (v < -32768 || v > 32767) Record(QString("the value %1 does not fit in 16 bits").arg(v));
    // Stored with 32768 added, so the order is kept without a sign bit: -32768 becomes 0, -1
    // becomes 32767 and 0 becomes 32768.
    const std::uint32_t w = (static_cast<std::uint32_t>(v) + 32768u) & 0xFFFFu;
    PutByte(static_cast<std::int32_t>(w & 0xFF));
    PutByte(static_cast<std::int32_t>(w >> 8));
}

void TSceneWorldWriter::Put24(std::int32_t v) {
    PutByte(v & 0xFF);
    PutByte((v >> 8) & 0xFF);
    PutByte((v >> 16) & 0xFF);
}

void TSceneWorldWriter::Patch24(std::int32_t pos, std::int32_t v) {
    // A position outside the written bytes is ignored without recording an error.
    if (pos < 0 || pos + 3 > Size) return;
    Buffer[pos] = static_cast<char>(v & 0xFF);
    Buffer[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
    Buffer[pos + 2] = static_cast<char>((v >> 16) & 0xFF);
}

void TSceneWorldWriter::PatchByte(std::int32_t pos, std::int32_t b) {
    if (pos >= 0 && pos < Size) Buffer[pos] = static_cast<char>(b & 0xFF);
}

void TSceneWorldWriter::PatchWord(std::int32_t pos, std::int32_t v) {
    if (v < 0 || v > 65535) Record(QString("the value %1 does not fit in 16 bits").arg(v));
    if (pos < 0 || pos + 2 > Size) return;
    Buffer[pos] = static_cast<char>(v & 0xFF);
    Buffer[pos + 1] = static_cast<char>((v >> 8) & 0xFF);
}

std::int32_t TSceneWorldWriter::TextIndex(const QString& text) {
    // Text 0 is the empty one, made first; most tags and paths are empty.
    if (text.isEmpty() && !TextList.isEmpty()) return 0;
    const QByteArray key = text.toUtf8();
    const auto found = Lookup.constFind(key);
    if (found != Lookup.constEnd()) return found.value();
    // The directory keeps the length in one byte. The limit counts UTF-8 bytes, so a text with
    // accents reaches it in fewer characters.
    if (key.size() > 255)
        Record(QString("the text \"%1...\" is longer than 255 bytes").arg(FirstCharacters(text, 40)));
    const auto index = static_cast<std::int32_t>(TextList.size());
    TextList << text;
    Lookup.insert(key, index);
    return index;
}

// Undoes everything written since the mark. Texts are only ever appended, so dropping them from
// the end restores the earlier indexes, and each must leave Lookup too or a later TextIndex would
// return an index that no longer exists. The error is cleared only if there was none at the mark.
void TSceneWorldWriter::Rewind(const TMark& mark) {
    Size = mark.Size;
    while (TextList.size() > mark.Texts) {
        Lookup.remove(TextList.last().toUtf8());
        TextList.removeLast();
    }
    if (mark.Clean) Error.clear();
}

void TSceneWorldWriter::PutNumber(double x) {
    // A small whole number is one word whatever its text: skip making it.
    if (x >= -16384 && x <= 16383 && x == std::trunc(x)) {
        // The short form uses words 0 to 32767, so a first word of 32768 or more announces the
        // three-word form.
        PutWord(static_cast<std::int32_t>(x) + 16384);
        return;
    }
    PutNumberText(uSceneCodeGen::NumberText(x));
}

void TSceneWorldWriter::PutNumberText(const QString& text) {
    const qsizetype dot = text.indexOf('.');
    if (dot < 0) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok && v >= -16384 && v <= 16383) {
            PutWord(v + 16384);
            return;
        }
    }
    // The long form is the digits without the dot, as a 32-bit integer m, and k, the number of
    // decimals. 1.5 gives m = 15 and k = 1, written as 32769, 15, 32768; the whole number 20000
    // gives 32768, 20000, 32768.
    QString digits = text;
    std::int32_t k = 0;
    if (dot >= 0) {
        k = static_cast<std::int32_t>(text.size() - dot - 1);
        digits.remove(dot, 1);
    }
    bool ok = false;
    long long m = digits.toLongLong(&ok);
    if (!ok || m < -2147483647LL || m > 2147483647LL || k > 15) {
        Record(QString("the number %1 does not fit in the table").arg(text));
        m = 0;
    }
    // The low word is always taken as 0 to 65535, so the high part must round down. For -1.5, m is
    // -15: low word 65521, high part -1 stored as 32767, and -1 * 65536 + 65521 is -15 again.
    long long high = m / 65536;
    if (m % 65536 != 0 && m < 0) --high;  // floor, not truncation
    PutWord(32768 + k);
    PutWord(static_cast<std::int32_t>(m & 0xFFFF));
    PutWord(static_cast<std::int32_t>(high + 32768));
}

// Call it after the last record, since a text added later would miss the directory. It returns a
// file even when an error was recorded.
QByteArray TSceneWorldWriter::SaveTo(std::int32_t roomCount, std::int32_t indexOffset) {
    const std::int32_t directory = Size;
    // Four bytes per text, a 24-bit offset and a length. The offsets are zero until the next loop
    // knows where each text lands.
    for (const QString& text : TextList) {
        Put24(0);
        PutByte(static_cast<std::int32_t>(text.toUtf8().size()));
    }
    for (qsizetype i = 0; i < TextList.size(); ++i) {
        const QByteArray bytes = TextList[i].toUtf8();
        Patch24(directory + static_cast<std::int32_t>(4 * i), Size);
        if (bytes.isEmpty()) continue;
        Reserve(std::int64_t(Size) + bytes.size());
        std::memcpy(Buffer.data() + Size, bytes.constData(), static_cast<size_t>(bytes.size()));
        Size += static_cast<std::int32_t>(bytes.size());
    }
    const auto textCount = static_cast<std::int32_t>(TextList.size());
    if (Size >= 13) {
        // The mask keeps PatchWord from recording its general message, so too many texts get the
        // clearer one below.
        PatchWord(3, textCount & 0xFFFF);
        Patch24(5, directory);
        PatchWord(8, roomCount & 0xFFFF);
        Patch24(10, indexOffset);
    }
    if (textCount > 65535) Record("too many texts in the table");
    // Rounds up to whole rows of 256 bytes, at least one. 300 bytes need 2 rows, and the last 212
    // bytes are zero padding.
    const std::int64_t rows = std::max<std::int64_t>(1, (std::int64_t(Size) + 255) / 256);
    // The height is 16 bits: a table that needs row 65536 would read as a
    // zero-size map, so it is too large even below 16,777,216 bytes.
    if (Size > kMaxTable || rows > kMaxRows) Record("the table is larger than 16 MB");
    QByteArray file("GMAP", 4);
    file.reserve(12 + rows * 256);
    file.append(char(1)).append(char(0)).append(char(1));
    file.append(static_cast<char>(rows & 0xFF)).append(static_cast<char>((rows >> 8) & 0xFF));
    file.append(char(1)).append(char(1)).append(char(0));
    file.append(Buffer.constData(), Size);
    file.append(static_cast<qsizetype>(rows * 256 - Size), '\0');
    return file;
}

void TSceneWorldWriter::SetSizeForTests(std::int32_t size) {
    // Moves Size without writing anything, so a size limit can be reached without producing the
    // data.
    Reserve(size);
    Size = size;
}

namespace uSceneCodeGen {
namespace {
// Recursive reader for one value. Each value starts with a tag byte: 0 nil, 1 false, 2 true, 3
// number, 4 text, 5 list. It holds references, so the writer and the text must outlive it.
struct TLiteralReader {
    TSceneWorldWriter& Writer;
    const QString& Text;
    qsizetype Pos = 0;

    bool AtEnd() const { return Pos >= Text.size(); }
    void SkipSpaces() {
        while (!AtEnd()) {
            const QChar c = Text[Pos];
            if (c != '\t' && c != '\n' && c != '\r' && c != ' ') break;
            ++Pos;
        }
    }

    void Literal(int depth) {
        SkipSpaces();
        // Empty or blank text counts as nil.
        if (AtEnd()) {
            Writer.PutByte(0);
            return;
        }
        const QChar c = Text[Pos];
        if (c == '[') return List(depth);
        if (c == '"') return Quoted();
        Word();
    }

    void List(int depth) {
        ++Pos;
        Writer.PutByte(5);
        // The count is known only after the values are written, so a zero byte holds its place.
        // [1, true] becomes 5, 2, then 3 with the word 16385, then 2.
        const std::int32_t countAt = Writer.Position();
        Writer.PutByte(0);
        if (depth >= kMaxListDepth) {
            Writer.Record(QString("a list nested deeper than %1 levels cannot go in the table").arg(kMaxListDepth));
            SkipToListEnd();
            return;
        }
        int count = 0;
        SkipSpaces();
        while (!AtEnd() && Text[Pos] != ']') {
            Literal(depth + 1);
            ++count;
            SkipSpaces();
            if (!AtEnd() && Text[Pos] == ',') ++Pos;
            SkipSpaces();
        }
        if (!AtEnd()) ++Pos;
        if (count > 255) {
            Writer.Record("a list of more than 255 values cannot go in the table");
            count = 255;
        }
        Writer.PatchByte(countAt, count);
    }

    // Past the list that failed, its inner lists and texts included.
    void SkipToListEnd() {
        // Starts at 1 because List has already passed the opening bracket. Brackets inside quoted
        // text do not count.
        int open = 1;
        bool quoted = false;
        for (; !AtEnd() && open > 0; ++Pos) {
            const QChar c = Text[Pos];
            if (quoted) {
                if (c == '\\') ++Pos;
                else if (c == '"') quoted = false;
            } else if (c == '"') quoted = true;
            else if (c == '[') ++open;
            else if (c == ']') --open;
        }
    }

    void Quoted() {
        ++Pos;
        QString collected;
        while (!AtEnd() && Text[Pos] != '"') {
            // The backslash is dropped and the next character kept as it stands, so an escaped
            // quote does not end the text.
            if (Text[Pos] == '\\' && Pos + 1 < Text.size()) ++Pos;
            collected += Text[Pos++];
        }
        if (!AtEnd()) ++Pos;
        Writer.PutByte(4);
        Writer.PutText(collected);
    }

    void Word() {
        const qsizetype start = Pos;
        while (!AtEnd()) {
            const QChar c = Text[Pos];
            if (c == '\t' || c == ' ' || c == ',' || c == ']') break;
            ++Pos;
        }
        const QString word = Text.mid(start, Pos - start);
        double value = 0;
        if (word == "nil") Writer.PutByte(0);
        else if (word == "false") Writer.PutByte(1);
        else if (word == "true") Writer.PutByte(2);
        else if (ParseNumber(word, value)) {
            Writer.PutByte(3);
            Writer.PutNumber(value);
        } else {
            // A nil takes the place of the unreadable word, so the list count still matches the
            // values written.
            Writer.Record("the value " + word + " cannot go in the table");
            Writer.PutByte(0);
        }
    }
};
}  // namespace

void WriteLiteral(TSceneWorldWriter& writer, const QString& text) {
    TLiteralReader reader{writer, text};
    reader.Literal(0);
}
}  // namespace uSceneCodeGen
