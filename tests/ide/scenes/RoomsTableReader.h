// A reader of the rooms table written from its layout alone, so the tests
// never check the writer against itself.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cmath>

// Reads the table as the loader does, knowing nothing of the writer.
struct TTableReader {
    // Holds the whole file, header included. Byte() and Text() add 12 to a table position to get
    // the file offset, so positions stored in the table can be used unchanged.
    QByteArray File;
    int Pos = 0;  // a table position (file offset - 12)

    // Past the end reads 0, so a broken record shows as wrong lines, never a crash.
    int Byte(int p) const { return p >= 0 && 12 + p < File.size() ? static_cast<unsigned char>(File.at(12 + p)) : 0; }
    // The low byte comes first: bytes 128 and 2 give 128 + 2 * 256 = 640. This reads at a given
    // position and leaves Pos alone; the Next methods are the ones that move it.
    int Word(int p) const { return Byte(p) | (Byte(p + 1) << 8); }
    int Value24(int p) const { return Byte(p) | (Byte(p + 1) << 8) | (Byte(p + 2) << 16); }
    // Pos moves on even past the end of the file, where the value is 0. A record cut short
    // therefore still runs through its reads.
    int Next() { return Byte(Pos++); }
    int NextWord() {
        const int w = Word(Pos);
        Pos += 2;
        return w;
    }
    // Reads file offsets 7 and 8, inside the 12-byte header, so Byte() cannot be used: it starts
    // after the header. QByteArray::at needs a valid index, so the file must hold at least 9
    // bytes.
    int Rows() const {
        return static_cast<unsigned char>(File.at(7)) | (static_cast<unsigned char>(File.at(8)) << 8);
    }
    // Table position 5 holds the 24-bit position of the text list. An entry takes 4 bytes: a
    // 24-bit position and a length in UTF-8 bytes, not characters. With the list at 1000, text 3
    // has its entry at 1012 and its length at 1015.
    QString Text(int index) const {
        const int entry = Value24(5) + 4 * index;
        return QString::fromUtf8(File.mid(12 + Value24(entry), Byte(entry + 3)));
    }
    // Small whole numbers take one word, offset by 16384: 16389 is 5, and the range is -16384 to
    // 16383. From 32768 up, the word says how many decimals the 32-bit value after it has. For 0.5
    // the words are 32769, 5, 32768: the value is 5, divided by 10 once.
    double Number() {
        const int c = NextWord();
        if (c < 32768) return c - 16384;
        const long long lo = NextWord();
        const long long hi = NextWord();
        // Only the high word carries the offset, which gives the full signed 32-bit range. For -1
        // the words are 65535 and 32767: 65535 - 65536 = -1.
        const long long m = lo + (hi - 32768) * 65536;
        return c == 32768 ? double(m) : double(m) / std::pow(10.0, c - 32768);
    }
    // A literal as a short text: n, f, t, a number, "text" or [a,b].
    QString Literal() {
        // Types 0 to 2 are complete in the type byte itself, unlike in Typed(), where a word
        // follows them.
        switch (Next()) {
        case 0: return "n";
        case 1: return "f";
        case 2: return "t";
        case 3: return QString::number(Number());
        case 4: return "\"" + Text(NextWord()) + "\"";
        case 5: {
            // The count is one byte and the items are literals themselves, so lists can nest. A
            // count of 0 gives "[]".
            const int n = Next();
            QStringList items;
            for (int i = 0; i < n; ++i) items << Literal();
            return "[" + items.join(",") + "]";
        }
        // An unknown type uses up only its type byte. The caller's length check is what reveals
        // the bytes left over.
        default: return "?";
        }
    }

    int Next24() {
        const int v = Value24(Pos);
        Pos += 3;
        return v;
    }
    // The stored word is offset by 32768, so 32765 is -3 and 32768 is 0.
    int NextSigned() { return NextWord() - 32768; }
    QString NextText() { return Text(NextWord()); }
    // QString::number keeps six significant digits for a double, so 1234567 prints as 1.23457e+06.
    // Expected lines must be written in that form.
    QString Num() { return QString::number(Number()); }
    // A type byte, then its value. The mark in front tells the types apart: #5 is a number, '5' is
    // a text.
    QString Typed() {
        const int type = Next();
        if (type < 3) {
            const QString name = QStringList{"nil", "false", "true"}[type];
            // The word after nil, false or true is read even when it is 0, to keep the cursor in
            // step. Any other value shows as "!" and so fails a comparison with the plain name.
            return NextWord() ? name + "!" : name;
        }
        if (type == 3) return "#" + Num();
        return type == 4 ? "'" + NextText() + "'" : QString("?");
    }
    // The tag word is present for every kind and must be read even when it names an empty text.
    // Kind 0 without a tag gives "w0", kind 2 with tag x gives "w2:x".
    QString Whom() {
        const int kind = Next();
        const QString tag = NextText();
        return tag.isEmpty() ? QString("w%1").arg(kind) : QString("w%1:%2").arg(kind).arg(tag);
    }
    QString Signed(int n) {
        QStringList v;
        for (int i = 0; i < n; ++i) v << QString::number(NextSigned());
        return v.join(",");
    }
    QString Nums(int n) {
        QStringList v;
        for (int i = 0; i < n; ++i) v << Num();
        return v.join(",");
    }
    // One action record as a line.
    QString Action() {
        // An action carries no length of its own. An unknown code prints as "?12" and reads no
        // fields, so what follows is misread until the length check of the enclosing rule, block
        // or state reports it.
        const int code = Next();
        // The place in this list is the action's code, from goto = 0 to behaviour = 11. Reordering
        // it would rename the actions without changing which fields are read.
        QString a = QStringList{"goto", "setvar", "sfx", "call", "destroy", "loselife", "newgame", "spawn", "damage",
                                "music", "anim", "behaviour"}
                        .value(code, QString("?%1").arg(code));
        switch (code) {
        case 0: a += " " + NextText(); break;
        case 1: {
            a += " " + NextText();
            a += QString(" op=%1 ").arg(Next());
            a += Typed();
            break;
        }
        case 2: {
            // The byte 1 selects noise, with a volume and a period. Other values mean a tone,
            // whose pitches and duration are words.
            if (Next() == 1) {
                const int volume = Next();
                a += QString(" noise vol=%1 period=%2").arg(volume).arg(Next());
            } else {
                // The initialisers of one declaration run from left to right, so this line is also
                // the byte order of the fields. The duration comes last and is read in the arg()
                // chain below.
                const int channel = Next(), from = NextWord(), to = NextWord(), volume = Next(), wave = Next();
                a += QString(" tone ch=%1 %2..%3 vol=%4 wave=%5 ms=%6")
                         .arg(channel).arg(from).arg(to).arg(volume).arg(wave).arg(NextWord());
            }
            break;
        }
        case 3: a += " " + NextText(); break;
        case 4: a += " " + Whom(); break;
        case 7: {
            a += QString(" %1").arg(Next());
            const int place = Next();
            a += QString(" place=%1 ").arg(place);
            // All places begin with two numbers; what comes after depends on the place. Places 2
            // and 3 add two bytes, face and linear, while place 1 adds a width and a height as
            // words, as in "place=1 5,6 0x0".
            if (place == 2 || place == 3) {
                a += Nums(2);
                const int face = Next();
                a += QString(" face=%1 linear=%2").arg(face).arg(Next());
            } else if (place == 1) {
                a += Nums(2);
                const int w = NextWord();
                a += QString(" %1x%2").arg(w).arg(NextWord());
            } else {
                a += Nums(2);
            }
            break;
        }
        case 8: {
            a += " " + Whom();
            a += QString(" %1").arg(NextWord());
            break;
        }
        case 9: {
            a += QString(" mode=%1 ").arg(Next());
            a += NextText();
            break;
        }
        case 10: {
            a += " " + Whom();
            const int first = Next(), last = Next();
            a += QString(" %1..%2 fps=").arg(first).arg(last);
            a += Num();
            a += QString(" mode=%1").arg(Next());
            break;
        }
        case 11: {
            const int number = Next(), on = Next(), stops = Next();
            a += QString(" %1 on=%2 stops=%3 ").arg(number).arg(on).arg(stops);
            a += Whom();
            break;
        }
        default: break;
        }
        return a;
    }
    // One rule record as a line, its actions after " | ".
    QString Rule() {
        const int kind = Next();
        const int length = NextWord();
        // Taken after the length word, so the length covers neither the kind byte nor itself, but
        // does cover the action count and the actions.
        const int start = Pos;
        QString r = QStringList{"every", "key", "var", "collide", "zone"}.value(kind, "?");
        switch (kind) {
        case 0: {
            r += " " + Num();
            r += QString(" once=%1").arg(Next());
            break;
        }
        case 1: {
            const int control = Next(), held = Next();
            r += QString(" control=%1 held=%2 tag=").arg(control).arg(held);
            r += NextText();
            r += " cooldown=" + Num();
            break;
        }
        case 2: {
            r += " " + NextText();
            r += QString(" op=%1 ").arg(Next());
            r += Typed();
            r += QString(" once=%1").arg(Next());
            break;
        }
        case 3: {
            r += " " + NextText();
            r += " " + NextText();
            r += " cooldown=" + Num();
            break;
        }
        case 4: {
            r += " " + NextText();
            r += " at " + Nums(2);
            const int w = NextWord();
            r += QString(" %1x%2").arg(w).arg(NextWord());
            r += QString(" enter=%1").arg(Next());
            break;
        }
        default: break;
        }
        QStringList actions;
        // The count is read once, in the loop's initialiser. With no actions the line still ends
        // in " | ", trailing space included.
        for (int n = Next(); n > 0; --n) actions << Action();
        r += " | " + actions.join(" ; ");
        // A mismatch is only marked. The cursor is not moved to where the length says the rule
        // ends, so the records after it are read from the wrong place and show wrong too.
        if (Pos - start != length) r += " !length";
        return r;
    }
};

// One room record as lines of text, section by section; a length that does
// not agree with what follows it shows as "!length".
inline QStringList DecodeRoom(TTableReader& r) {
    // The caller must have set r.Pos to the first byte of a room record. The sections have no
    // directory, so they have to be read in exactly this order; the cursor ends just after the
    // record.
    QStringList out;
    // The reads happen from left to right because C++17 evaluates the object of a call before its
    // arguments. The operands of + have no such order, so elsewhere two reads are split over
    // statements or go through a local first.
    QString line = QString("head %1 %2 %3 %4").arg(r.NextWord()).arg(r.NextWord()).arg(r.NextWord()).arg(r.NextWord());
    line += " music=" + r.NextText();
    // Colours print as six hex digits padded with zeros: 255 shows as 0000ff.
    line += QString(" bg=%1").arg(r.Next24(), 6, 16, QChar('0'));
    // A flag byte stands before each optional part. When it is 0 none of the part's fields are
    // stored, so the next byte already belongs to the next part.
    if (r.Next()) line += QString(" phys %1 %2 %3").arg(r.Num()).arg(r.Next()).arg(r.NextWord());
    if (r.Next()) {
        // Stored as both low corner values, then both high ones, but printed as two ranges, one
        // per axis.
        const int lx = r.NextSigned(), ly = r.NextSigned(), hx = r.NextSigned(), hy = r.NextSigned();
        line += QString(" bounds %1..%2 %3..%4").arg(lx).arg(hx).arg(ly).arg(hy);
    }
    line += QString(" mode %1,%2").arg(r.Next()).arg(r.Next());
    if (r.Next()) {
        const QString name = r.NextText();
        line += " follow " + name;
        line += " " + r.Num();
    }
    out << line;
    QStringList list;
    // An empty list still gives its line, "tilesets " with the trailing space.
    for (int n = r.Next(); n > 0; --n) list << r.NextText();
    out << "tilesets " + list.join(",");
    list.clear();
    for (int n = r.Next(); n > 0; --n) list << r.NextText();
    out << "images " + list.join(",");
    for (int n = r.Next(); n > 0; --n) {
        const QString file = r.NextText();
        const int ts = r.Next(), ox = r.NextSigned(), oy = r.NextSigned(), wx = r.Next(), wy = r.Next();
        out << QString("grid %1 ts=%2 off=%3,%4 wrap=%5%6").arg(file).arg(ts).arg(ox).arg(oy).arg(wx).arg(wy);
    }
    out << QString("scenemap %1").arg(r.Next());
    auto values = [&r]() {
        const int n = r.Next();
        // A count of 255 means that there is no list and prints "-", while a count of 0 is an
        // empty list and prints "[]". A real list can thus hold at most 254 values.
        if (n == 255) return QString("-");
        QStringList v;
        for (int i = 0; i < n; ++i) v << QString::number(r.Next());
        return "[" + v.join(",") + "]";
    };
    if (r.Next()) {
        line = "collision ";
        // The byte chooses between a layer number in one byte and a file name as a text index.
        if (r.Next()) line += QString("layer=%1").arg(r.Next());
        else line += "file=" + r.NextText();
        line += " solid=" + values();
        line += " plat=" + values();
        const int ox = r.NextSigned();
        line += QString(" off=%1,%2").arg(ox).arg(r.NextSigned());
        out << line;
    } else {
        out << "collision none";
    }
    // Shared by step kinds 3 and 4. A shape prints as kind:colour:four numbers:last byte, and
    // shapes are separated by spaces.
    auto shapes = [&r]() {
        QStringList v;
        for (int n = r.Next(); n > 0; --n) {
            const int kind = r.Next(), colour = r.Next24();
            QStringList nums;
            for (int i = 0; i < 4; ++i) nums << r.Num();
            v << QString("%1:%2:%3:%4").arg(kind).arg(colour, 6, 16, QChar('0')).arg(nums.join(",")).arg(r.Next());
        }
        return v.join(" ");
    };
    // Two signed words, then four numbers; step kinds 1, 2 and 4 all contain this group.
    auto motion = [&r]() {
        const int ox = r.NextSigned(), oy = r.NextSigned();
        QStringList nums;
        for (int i = 0; i < 4; ++i) nums << r.Num();
        return QString("off=%1,%2 move=%3").arg(ox).arg(oy).arg(nums.join(","));
    };
    for (int n = r.Next(); n > 0; --n) {
        const int kind = r.Next();
        const int length = r.NextWord();
        // As in Rule(), the length counts from here. A kind without a branch below reads nothing
        // and shows "!length" if its length is not 0.
        const int start = r.Pos;
        line = QString("step %1").arg(kind);
        if (kind == 1) {
            line += QString(" grid=%1 ").arg(r.Next());
            line += motion();
        }
        if (kind == 2) {
            line += QString(" image=%1 ").arg(r.Next());
            line += motion();
            const int wx = r.Next();
            line += QString(" wrap=%1%2").arg(wx).arg(r.Next());
        }
        if (kind == 3) line += " " + shapes();
        if (kind == 4) {
            line += " " + motion();
            const int from = r.NextWord();
            line += QString(" rows=%1..%2 ").arg(from).arg(r.NextWord());
            line += shapes();
        }
        if (kind == 5)
            for (int t = r.Next(); t > 0; --t) {
                // Kept in a local because the next line joins with +, which could otherwise read
                // the second number before the first.
                const QString x = r.Num();
                line += " [" + x + "," + r.Num();
                const QString label = r.NextText();
                line += " '" + label + "' " + r.NextText();
                const int type = r.Next(), colour = r.Next24(), fixed = r.Next();
                line += QString(" type=%1 %2 fixed=%3 entity=%4]").arg(type).arg(colour, 6, 16, QChar('0')).arg(fixed).arg(r.NextWord());
            }
        if (r.Pos - start != length) line += " !length";
        out << line;
    }
    // Entities and decor share this layout up to the list of values. Only entities have the masked
    // block at the end.
    auto object = [&](bool decor) {
        QString o = r.NextText();
        o += " tag=" + r.NextText();
        o += QString(" bits=%1 ").arg(r.Next());
        o += r.NextText();
        const QString x = r.Num();
        o += " at " + x + "," + r.Num();
        const int w = r.NextWord();
        o += QString(" %1x%2").arg(w).arg(r.NextWord());
        o += " angle=" + r.Num();
        const int fx = r.Next();
        o += QString(" flip=%1%2").arg(fx).arg(r.Next());
        o += QString(" frame=%1").arg(r.NextWord());
        o += QString(" layer=%1").arg(r.Next());
        o += QString(" body=%1").arg(r.Next());
        if (r.Next()) {
            const int cx = r.NextSigned(), cy = r.NextSigned(), cw = r.NextSigned();
            o += QString(" collider=%1,%2,%3,%4").arg(cx).arg(cy).arg(cw).arg(r.NextSigned());
        }
        for (int n = r.Next(); n > 0; --n) {
            o += " " + r.NextText();
            o += "=";
            const int type = r.Next();
            // Same coding as Typed(), except that every type above 3 is read here as a text index.
            if (type < 3) {
                o += QStringList{"nil", "false", "true"}[type];
                o += r.NextWord() ? "!" : "";
            }
            else if (type == 3) o += "#" + r.Num();
            else o += "'" + r.NextText() + "'";
        }
        // The length is one byte here, and 0 means that not even the mask is stored.
        if (!decor) {
            const int length = r.Next();
            const int start = r.Pos;
            if (length > 0) {
                const int mask = r.NextWord();
                o += QString(" mask=%1").arg(mask);
                for (int bit = 0; bit < 15; ++bit) {
                    // Set bits have their values stored in rising bit order. Bits 0, 9 and 14
                    // carry no value, 7 and 8 carry a word, the others a number. Mask 131 is bits
                    // 0, 1 and 7: nothing, a number, then a word.
                    if (!(mask & (1 << bit)) || bit == 0 || bit == 9 || bit == 14) continue;
                    o += (bit == 7 || bit == 8) ? QString(" %1").arg(r.NextWord()) : " " + r.Num();
                }
            }
            if (r.Pos - start != length) o += " !length";
        }
        return o;
    };
    for (int n = r.NextWord(); n > 0; --n) out << "entity " + object(false);
    // Runs one section and compares its 24-bit length with the bytes the body used. The body reads
    // its count even when the section is empty, so the length of an empty section is 1 or 2, not
    // 0.
    auto block = [&](const QString& name, auto&& body) {
        const int length = r.Next24();
        const int start = r.Pos;
        body();
        if (r.Pos - start != length) out << name + " !length";
    };
    block("decor", [&] {
        for (int n = r.NextWord(); n > 0; --n) out << "decor " + object(true);
    });
    block("start", [&] {
        const int n = r.Next();
        // The count gets its own line, so an empty section is still visible. Decor and zones print
        // only their items.
        out << QString("start %1").arg(n);
        for (int i = 0; i < n; ++i) out << "  " + r.Action();
    });
    block("rules", [&] {
        const int n = r.Next();
        out << QString("rules %1").arg(n);
        for (int i = 0; i < n; ++i) out << "  " + r.Rule();
    });
    block("zones", [&] {
        for (int n = r.NextWord(); n > 0; --n) {
            line = "zone " + r.NextText();
            line += " tag=" + r.NextText();
            line += " " + r.NextText();
            line += " " + r.NextText();
            const QString x = r.Num();
            line += " at " + x + "," + r.Num();
            const int w = r.NextWord();
            line += QString(" %1x%2").arg(w).arg(r.NextWord());
            const int colour = r.Next24();
            line += QString(" %1 filled=%2").arg(colour, 6, 16, QChar('0')).arg(r.Next());
            out << line;
        }
    });
    // A behaviour list: [number(values) ...], each length checked.
    auto behaviours = [&r] {
        QStringList items;
        for (int n = r.Next(); n > 0; --n) {
            const int k = r.Next();
            const int length = r.Next();
            const int start = r.Pos;
            QStringList values;
            while (r.Pos - start < length) values << r.Literal();
            items << QString("%1(%2)").arg(k).arg(values.join(",")) + (r.Pos - start != length ? "!length" : "");
        }
        return "[" + items.join(" ") + "]";
    };
    block("templates", [&] {
        const int n = r.Next();
        out << QString("templates %1").arg(n);
        for (int i = 0; i < n; ++i) {
            const int length = r.NextWord();
            const int start = r.Pos;
            line = "  tpl res=" + r.NextText();
            line += " tag=" + r.NextText();
            line += QString(" flips=%1").arg(r.Next());
            line += " angle=" + r.Num();
            line += QString(" frame=%1").arg(r.NextWord());
            line += QString(" body=%1").arg(r.Next());
            if (r.Next() == 1) line += " coll=" + r.Signed(4);
            const int mask = r.NextWord();
            line += QString(" mask=%1").arg(mask);
            for (int bit = 0; bit < 15; ++bit) {
                // The same rule as for the mask in object(): the two loops must stay alike.
                if (!(mask & (1 << bit)) || bit == 0 || bit == 9 || bit == 14) continue;
                line += (bit == 7 || bit == 8) ? QString(" %1").arg(r.NextWord()) : " " + r.Num();
            }
            line += " beh=" + behaviours();
            line += QString(" m=%1").arg(r.Next());
            out << line + (r.Pos - start != length ? " !length" : "");
        }
    });
    block("owners", [&] {
        const int n = r.NextWord();
        out << QString("owners %1").arg(n);
        // An owner has no length of its own, so an error in one appears as wrong lines after it
        // and in the check of the whole block.
        for (int i = 0; i < n; ++i) {
            line = QString("  owner %1").arg(r.NextWord());
            line += " beh=" + behaviours();
            out << line + QString(" m=%1").arg(r.Next());
        }
    });
    block("machines", [&] {
        const int n = r.Next();
        out << QString("machines %1").arg(n);
        for (int i = 0; i < n; ++i) {
            // Lengths nest here: block, machine, state and the state's actions each have one. The
            // innermost mark shows where reading first went wrong.
            const int length = r.NextWord();
            const int start = r.Pos;
            QStringList changed;
            for (int v = r.Next(); v > 0; --v) {
                const int k = r.Next();
                changed << QString("%1.%2").arg(k).arg(r.Next());
            }
            const int states = r.Next();
            out << QString("  machine values=[%1] states=%2").arg(changed.join(" ")).arg(states);
            for (int st = 0; st < states; ++st) {
                const int sl = r.NextWord();
                const int ss = r.Pos;
                QStringList switches, values, ways;
                for (int w = r.Next(); w > 0; --w) {
                    const int k = r.Next();
                    const int on = r.Next();
                    switches << QString("%1:%2:%3").arg(k).arg(on).arg(r.Next());
                }
                for (int v = r.Next(); v > 0; --v) {
                    const int k = r.Next();
                    const int f = r.Next();
                    // The byte 1 says that a literal follows; otherwise nothing does and "-" is
                    // printed. Both reads are in the right-hand operand, so their order is fixed.
                    values << QString("%1.%2=").arg(k).arg(f) + (r.Next() == 1 ? r.Literal() : QString("-"));
                }
                // Covers the action count byte and the actions. A mismatch is added as an item of
                // the list, so it shows inside acts=[...].
                const int al = r.NextWord();
                const int as = r.Pos;
                QStringList actions;
                for (int a = r.Next(); a > 0; --a) actions << r.Action();
                if (r.Pos - as != al) actions << "!length";
                for (int w = r.Next(); w > 0; --w) {
                    const int kind = r.Next();
                    QString way;
                    // Kinds 0 to 2 have their own fields, and all higher kinds are read as "near".
                    // Each way ends with one byte, printed after "->".
                    if (kind == 0) way = "timer " + r.Num();
                    else if (kind == 1) way = "touch " + r.NextText();
                    else if (kind == 2) {
                        way = "var " + r.NextText();
                        way += QString(" op=%1").arg(r.Next());
                        way += " " + r.Typed();
                    } else {
                        way = "near " + r.NextText();
                        way += " " + r.Num();
                        way += QString(" farther=%1").arg(r.Next());
                    }
                    ways << way + QString(" ->%1").arg(r.Next());
                }
                // The arg() with several strings replaces all places in one pass, so a "%1" inside
                // a decoded text stays as it is. A chain of single calls would substitute into it.
                out << QString("    state sw=[%1] values=[%2] acts=[%3] ways=[%4]")
                           .arg(switches.join(" "), values.join(" "), actions.join(" ; "), ways.join(" ; ")) +
                           (r.Pos - ss != sl ? " !length" : "");
            }
            if (r.Pos - start != length) out << "  !length";
        }
    });
    out << QString("code %1").arg(r.Next());
    return out;
}
