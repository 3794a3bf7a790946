// The build's pruning of a room file: on a board every constant and table
// takes RAM, so what the project's code never names becomes a comment.
#include "scenes/codegen/uSceneRoomGen.h"

#include <QHash>
#include <QSet>

namespace {
// Plain ASCII only: an accented letter ends an identifier.
bool identChar(QChar c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Each identifier of the text (a run of letters, digits and "_" that does
// not start with a digit), as a view into the text.
template <class Visit>
void forEachIdentifier(QStringView text, Visit&& visit) {
    for (qsizetype k = 0; k < text.size();) {
        if (!identChar(text[k])) {
            ++k;
            continue;
        }
        const qsizetype start = k;
        while (k < text.size() && identChar(text[k])) ++k;
        // The whole run is consumed before this test, so 3abc gives no name at all, not abc.
        if (!text[start].isDigit()) visit(text.mid(start, k - start));
    }
}
}  // namespace

namespace uSceneCodeGen {
// Hands out copies, so the caller may keep a word after the text is gone; the index below uses the
// view form to avoid that cost.
void ForEachIdentifier(const QString& text, const std::function<void(const QString&)>& f) {
    forEachIdentifier(text, [&](QStringView word) { f(word.toString()); });
}
}  // namespace uSceneCodeGen

namespace {

// Every identifier of the stripped lines with the lines it stands on, so a
// name is decided without scanning the file again. The index keeps the
// stripped lines and its names are views into them: a room of 20,000 rows
// has some 200,000 identifiers, and none is copied.
class TIdentIndex {
public:
    explicit TIdentIndex(const QStringList& lines) {
        stripped.reserve(lines.size());
        // All lines are stored before the first view is taken. The list must stay unchanged
        // afterwards, since the keys of the hash point into its text.
        for (const QString& line : lines) stripped << uSceneCodeGen::StripLineComments(line);
        for (int i = 0; i < stripped.size(); ++i) {
            forEachIdentifier(stripped[i], [&](QStringView word) {
                auto& at = where[word];
                // Lines are visited in rising order, so looking at the last entry is enough to
                // store a line once when it repeats a name.
                if (at.isEmpty() || at.back() != i) at << i;
            });
        }
    }
    // The identifier stands on a line outside [first, end).
    bool UsedOutside(const QString& name, int first, int end) const {
        const auto it = where.constFind(QStringView(name));
        if (it == where.constEnd()) return false;
        for (int line : *it)
            if (line < first || line >= end) return true;
        return false;
    }
    bool Used(const QString& name) const { return where.contains(QStringView(name)); }

private:
    QStringList stripped;
    QHash<QStringView, QList<int>> where;
};

// Lines from end on move by the size of with minus end - first. With first equal to end it only
// inserts; with an empty list it only removes.
void replaceRange(QStringList& lines, int first, int end, const QStringList& with) {
    lines.erase(lines.begin() + first, lines.begin() + end);
    for (int i = 0; i < with.size(); ++i) lines.insert(first + i, with[i]);
}
}  // namespace

namespace uSceneCodeGen {

// Takes all decisions on the lines as they came, then edits. The marks in g are line numbers from
// before the edits, so the blocks are replaced from the bottom of the file upwards; changing that
// order would make the remaining marks point at the wrong lines.
void PruneRoomLines(TRoomGenContext& g, const QStringList& namesInUse) {
    QStringList& lines = g.Lines;
    const QSet<QString> named(namesInUse.begin(), namesInUse.end());
    const TIdentIndex index(lines);
    // A name stays if the caller's list has it or the room file mentions it elsewhere. The index
    // is not updated, so a mention in a block that is about to go still counts.
    auto stays = [&](const QString& name, int first, int end) { return named.contains(name) || index.UsedOutside(name, first, end); };
    const QString entity = g.Room + "Entity", entities = g.ROOM + "_ENTITIES", zone = g.Room + "Zone", zones = g.ROOM + "_ZONES";

    QSet<int> commented;
    for (const auto& [name, line] : g.ConstantIndex)
        if (!stays(name, line, line + 1)) commented.insert(line);
    const bool keepEntity = stays(entity, g.MarkEntityStruct, g.MarkRoomStruct);
    // A table with rows is kept whether or not it is named; only an empty one can go.
    const bool keepEntities = g.EntityRows > 0 || stays(entities, g.MarkEntityTable, g.MarkEntityTableEnd);
    // A negative mark means the room has no zones section, and its other marks are then not used.
    const bool zonesWritten = g.MarkZones >= 0;
    const bool keepZone = zonesWritten && stays(zone, g.MarkZones, g.MarkZonesEnd);
    // The finder needs its table, so keeping the first forces the second. The reverse does not
    // hold, and then only the tail from MarkZoneFinder on is replaced.
    const bool keepZones = zonesWritten && (keepZone || stays(zones, g.MarkZones, g.MarkZonesEnd));

    if (zonesWritten && !keepZones) {
        replaceRange(lines, g.MarkZones, g.MarkZonesEnd,
                     {"// --- Zones and shapes --------------------------------------------------------",
                      "// Not written, because nothing in the project names them: " + zones + ",",
                      "// the table of the shapes and markers placed in the editor, and",
                      "// " + zone + "(name), which finds one by name. Name either in the game code",
                      "// and the next build writes them.", ""});
    } else if (zonesWritten && !keepZone) {
        replaceRange(lines, g.MarkZoneFinder, g.MarkZonesEnd,
                     {"// " + zone + "(name), which finds a zone by name, is not written: nothing in",
                      "// the project names it. Name it in the game code and the next build does.", ""});
    }
    if (!g.NamedEntities.empty()) {
        QStringList block{"// --- Index of every named entity inside the table ----------------------------"};
        bool anyOut = false;
        QStringList consts;
        for (const auto& n : g.NamedEntities) {
            // These constants are not in the lines yet, so there is no declaration to leave out
            // and a plain lookup will do.
            const bool keep = named.contains(n.Name) || index.Used(n.Name);
            anyOut = anyOut || !keep;
            if (!n.Original.isEmpty()) consts << "// " + n.Name + " is the entity \"" + n.Original + "\"";
            // An unused name keeps its row number in a comment, as in // const NAME = 3, ready to
            // be looked up.
            consts << QString(keep ? "" : "// ") + "const " + n.Name + " = " + QString::number(n.Row);
        }
        if (anyOut)
            block << "// Only the ones the project's code names are written as constants: on the"
                  << "// board every constant takes RAM, used or not. Name one in the game code" << "// and the next build writes it.";
        block << consts << "";
        replaceRange(lines, g.MarkNamedIndex, g.MarkNamedIndex, block);
    }
    if (!keepEntities) {
        // The section's heading is copied first, because the replacement below removes it with the
        // rest of the range.
        QStringList with{lines[g.MarkEntityTable]};
        if (keepEntity)
            with << "// None, so " + entities + " is not written: on the board an empty table"
                 << "// takes RAM too. Name it in the game code and the next build writes it.";
        else
            with << "// None, so " + entities + " and the " + entity + " struct are not"
                 << "// written: on the board each takes RAM, used or not. Name one in the game" << "// code and the next build writes it.";
        with << "";
        replaceRange(lines, g.MarkEntityTable, g.MarkEntityTableEnd, with);
    }
    if (!keepEntity) replaceRange(lines, g.MarkEntityStruct, g.MarkRoomStruct, {});
    // Changes lines in place without moving any, so the set's arbitrary order does no harm. The
    // note after it shifts everything below MarkWorld and therefore comes last.
    for (int line : commented) lines[line] = "// " + lines[line];
    if (!commented.isEmpty())
        replaceRange(lines, g.MarkWorld + 1, g.MarkWorld + 1,
                     {"// Only the constants the project's code names are written: on the board",
                      "// every constant takes RAM, used or not. The others stay as comments, here",
                      "// and in the blocks below. Name one in the game code and the next build", "// writes it."});
}

}  // namespace uSceneCodeGen
