/*
 * Turns a template text into the lines of one named piece, dropping blocks whose switches are off
 * and filling in the caller's values. Embedded builds a template once per file name and hands the
 * same object to later callers; after construction its lines are only read, which lets threads
 * share it. Piece goes through the lines once with a stack of open blocks and passes over bad
 * markers in silence, while Problems is the method that reports them. SwitchNames and ValueNames
 * list what a caller has to supply.
 */
#include "scenes/codegen/uSceneCodeGenTemplate.h"

#include <QMutex>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace uSceneTemplateFiles {
const char* Text(const char* name);
}

namespace uSceneCodeGen {
namespace {
const QString kMarker = "//%";

// The words after the marker of a marker line; empty for any other line.
QStringList MarkerWords(const QString& line) {
    // Trimming lets a marker be indented like the code around it: "  //% if a or b" gives if, a,
    // or, b.
    const QString t = line.trimmed();
    if (!t.startsWith(kMarker)) return {};
    return t.mid(kMarker.size()).split(' ', Qt::SkipEmptyParts);
}

const QString kChainLink = "{{if|elsif}}";

// "or" binds looser than "and": a or b and c is a or (b and c).
bool Holds(const QStringList& words, const TKvoTemplate::TSwitch& on) {
    bool any = false, all = true;
    for (qsizetype i = 1; i < words.size(); ++i) {
        if (words[i] == "or") {
            any = any || all;
            all = true;
            continue;
        }
        if (words[i] == "and") continue;
        const bool negated = words[i] == "not" && i + 1 < words.size();
        if (negated) ++i;
        all = all && (on(words[i]) != negated);
    }
    return any || all;
}

const QRegularExpression& ValueMark() {
    // The bar is not among the allowed characters, so "{{if|elsif}}" is never mistaken for a
    // value.
    static const QRegularExpression mark("\\{\\{([A-Za-z0-9_]+)\\}\\}");
    return mark;
}
}  // namespace

const TKvoTemplate& TKvoTemplate::Embedded(const QString& file) {
    // Generation runs on the build's worker threads as well as the main one.
    static QMutex lock;
    static std::map<QString, std::unique_ptr<TKvoTemplate>> loaded;
    const QMutexLocker locked(&lock);
    // Entries are never removed and the template sits behind a pointer, so the returned reference
    // stays valid after the lock is released.
    auto& slot = loaded[file];
    if (!slot) slot = std::make_unique<TKvoTemplate>(QString::fromUtf8(uSceneTemplateFiles::Text(file.toUtf8().constData())));
    return *slot;
}

TKvoTemplate::TKvoTemplate(const QString& text) {
    Lines = text.split('\n');
    // A text that ends in a newline splits into one empty string too many; without this it would
    // count as a blank line.
    if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
}

QStringList TKvoTemplate::PieceNames() const {
    QStringList names;
    for (const QString& line : Lines)
        if (const QStringList w = MarkerWords(line); w.size() == 2 && w[0] == "piece") names << w[1];
    return names;
}

// Gives an empty text when no piece has this name. Block state and "chained" are local, so each
// call starts afresh.
QString TKvoTemplate::Piece(const QString& name, const TSwitch& on, const TValues& values) const {
    QString out;
    bool inPiece = false;
    // Per open block: whether its lines are written, and whether a branch of it was taken.
    struct TBlock {
        // Outer remembers whether the surrounding block was being written, so an elsif or else
        // inside a skipped block cannot switch output back on.
        bool Outer, Taken, Writing;
    };
    std::vector<TBlock> blocks;
    bool chained = false;
    const TSwitch onOrChained = [&](const QString& n) { return n == "chained" ? chained : on(n); };
    const auto writing = [&] { return blocks.empty() || blocks.back().Writing; };
    for (const QString& text : Lines) {
        const QStringList w = MarkerWords(text);
        if (!w.isEmpty() && w[0] == "piece") {
            // The next piece marker ends the wanted piece, even with a block still open.
            if (inPiece) break;
            inPiece = w.size() == 2 && w[1] == name;
            continue;
        }
        if (!inPiece) continue;
        if (!w.isEmpty()) {
            if (w[0] == "if") {
                const bool outer = writing();
                const bool holds = outer && Holds(w, onOrChained);
                blocks.push_back({outer, holds, holds});
            } else if (w[0] == "elsif" && !blocks.empty()) {
                TBlock& b = blocks.back();
                // With a and b both on, "if a / elsif b / else" writes the first branch alone,
                // because Taken stays set until the end marker.
                b.Writing = b.Outer && !b.Taken && Holds(w, onOrChained);
                b.Taken = b.Taken || b.Writing;
            } else if (w[0] == "else" && !blocks.empty()) {
                TBlock& b = blocks.back();
                b.Writing = b.Outer && !b.Taken;
                b.Taken = true;
            } else if (w[0] == "end" && !blocks.empty()) {
                blocks.pop_back();
            } else if (w[0] == "chain" && writing()) {
                chained = false;
            }
            // Marker lines never reach the output; notes and unknown markers simply end here.
            continue;
        }
        if (!writing()) continue;
        QString line = text;
        // Runs after the check for skipped lines, so a branch left out does not count: if the
        // first is off, the second is the one written as "if".
        if (const qsizetype link = line.indexOf(kChainLink); link >= 0) {
            line.replace(link, kChainLink.size(), chained ? "elsif" : "if");
            chained = true;
        }
        const QString bare = line.trimmed();
        // The match must span the whole trimmed line. "{{a}}{{b}}" matches just its first half and
        // is filled inline below.
        if (const QRegularExpressionMatch whole = ValueMark().match(bare); whole.hasMatch() && whole.capturedLength() == bare.size()) {
            const QString indent = line.left(line.indexOf('{'));
            for (const QString& l : values.value(whole.captured(1))) out += indent + l + '\n';
            continue;
        }
        QString filled;
        qsizetype at = 0;
        // Inline values are joined with newlines and get no indent; a name without a value becomes
        // empty. Filled text is not searched again, so braces inside a value stay as they are.
        for (auto it = ValueMark().globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            filled += line.mid(at, m.capturedStart() - at) + values.value(m.captured(1)).join('\n');
            at = m.capturedEnd();
        }
        out += filled + line.mid(at) + '\n';
    }
    // The blank lines that part one piece from the next are no part of it.
    while (out.endsWith("\n\n")) out.chop(1);
    return out;
}

// Covers the whole template, not one piece. "chained" is left out because Piece answers it itself.
QStringList TKvoTemplate::SwitchNames() const {
    QStringList names;
    for (const QString& line : Lines) {
        const QStringList w = MarkerWords(line);
        if (w.isEmpty() || (w[0] != "if" && w[0] != "elsif")) continue;
        for (qsizetype i = 1; i < w.size(); ++i)
            if (!QStringList{"or", "and", "not", "chained"}.contains(w[i]) && !names.contains(w[i])) names << w[i];
    }
    return names;
}

QStringList TKvoTemplate::ValueNames() const {
    QStringList names;
    for (const QString& line : Lines)
        for (auto it = ValueMark().globalMatch(line); it.hasNext();)
            if (const QString n = it.next().captured(1); !names.contains(n)) names << n;
    return names;
}
// Reports at most one problem per line, the first test that fits. Depth never drops below zero, so
// a stray end is reported without upsetting the count for the blocks after it.
QStringList TKvoTemplate::Problems() const {
    static const QStringList known = {"piece", "if", "elsif", "else", "end", "chain", "note"};
    QStringList problems;
    int depth = 0;
    for (qsizetype n = 0; n < Lines.size(); ++n) {
        const QStringList w = MarkerWords(Lines[n]);
        if (w.isEmpty()) continue;
        const QString at = QString("line %1: ").arg(n + 1);
        if (!known.contains(w[0])) problems << at + "unknown marker " + w[0];
        else if (w[0] == "piece" && (depth > 0 || w.size() != 2)) problems << at + "piece inside a block or unnamed";
        else if ((w[0] == "if" || w[0] == "elsif") && w.size() < 2) problems << at + w[0] + " without a switch";
        else if (w[0] != "if" && w[0] != "piece" && w[0] != "chain" && w[0] != "note" && depth == 0)
            problems << at + w[0] + " outside a block";
        if (w[0] == "if") ++depth;
        if (w[0] == "end" && depth > 0) --depth;
    }
    if (depth > 0) problems << QString("%1 block(s) left open").arg(depth);
    return problems;
}
}  // namespace uSceneCodeGen
