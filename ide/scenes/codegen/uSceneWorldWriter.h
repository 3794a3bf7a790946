// The rooms table of data mode: every generated room encoded into one byte
// table, saved as the VM's own grid-map file (Build/Flash/Scenes/World.gmap)
// so the game's loader reads byte p at cell (p % 256, p / 256).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

class TSceneWorldWriter {
public:
    TSceneWorldWriter();

    // The 13-byte head ("KD", version 1, zero counts and offsets that
    // SaveTo fills in); written first, so rooms start at position 13.
    void PutHead();

    void PutByte(std::int32_t b);
    void PutBool(bool flag) { PutByte(flag ? 1 : 0); }
    void PutWord(std::int32_t v);
    void PutSignedWord(std::int32_t v);
    void Put24(std::int32_t v);
    void Patch24(std::int32_t pos, std::int32_t v);
    void PatchByte(std::int32_t pos, std::int32_t b);
    // A word length filled in afterwards; one that does not fit is an error,
    // never a wrapped length the loader would jump by.
    void PatchWord(std::int32_t pos, std::int32_t v);
    std::int32_t TextIndex(const QString& text);
    void PutText(const QString& text) { PutWord(TextIndex(text)); }
    void PutNumber(double x);
    // The number encoding of a number's editor text (as NumberText gives it).
    void PutNumberText(const QString& text);
    std::int32_t Position() const { return Size; }
    // Completes the table and returns the whole file's bytes.
    QByteArray SaveTo(std::int32_t roomCount, std::int32_t indexOffset);

    // Keeps only the first message; writing goes on after it.
    void Record(const QString& message);
    const QString& FirstError() const { return Error; }
    // Adds where the first error came from, right after it was recorded.
    void ExtendError(const QString& suffix) { Error += suffix; }
    const QStringList& Texts() const { return TextList; }
    const QByteArray& Bytes() const { return Buffer; }
    std::int32_t Capacity() const { return static_cast<std::int32_t>(Buffer.size()); }

    // A place to come back to: what is written after it, its texts and an
    // error first recorded after it are taken back by Rewind.
    struct TMark {
        std::int32_t Size;
        qsizetype Texts;
        bool Clean;
    };
    TMark Mark() const { return {Size, TextList.size(), Error.isEmpty()}; }
    void Rewind(const TMark& mark);

    // Tests only: pretends the table already holds this many bytes, so the
    // limits of a 16 MB table can be reached without writing it.
    void SetSizeForTests(std::int32_t size);

private:
    void Reserve(std::int64_t needed);

    QByteArray Buffer;  // its size is the capacity; Size bytes are in use
    std::int32_t Size = 0;
    QStringList TextList;
    QHash<QByteArray, std::int32_t> Lookup;
    QString Error;
};

namespace uSceneCodeGen {
// One literal from the text of a value as the editor and the catalogue hold
// it: nil, false, true, a number, a quoted text or a bracketed list.
void WriteLiteral(TSceneWorldWriter& writer, const QString& text);
}  // namespace uSceneCodeGen
