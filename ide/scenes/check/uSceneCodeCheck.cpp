/*
 * Wraps a room's code piece into a small checkable program and brings that program's diagnostics
 * back to the piece's own lines. BuildCheckProgram records in Header and PieceLines where the
 * piece sits, and MapDiagnostics needs that same program to undo the shift. FindUseLine supplies
 * the use line, without which no imports are written.
 */
#include "scenes/check/uSceneCodeCheck.h"

#include <algorithm>

namespace uSceneCodeCheck {

QString FindUseLine(const QString& roomFileText) {
    for (QString line : roomFileText.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        int i = 0;
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (line.mid(i).startsWith("use ")) return line.trimmed();
    }
    return {};
}

TSceneCheckProgram BuildCheckProgram(const QString& useLine, const QStringList& importFiles, std::int32_t checkId,
                                     bool objectCode, const QString& piece) {
    TSceneCheckProgram p;
    if (!useLine.isEmpty()) {
        p.Lines << useLine;
        for (const QString& file : importFiles) p.Lines << "import \"" + file + "\"";
    }
    p.Lines << QString("func __scene_check_%1(%2)").arg(checkId).arg(objectCode ? "spr, room, props" : "room, spawn");
    p.Header = static_cast<int>(p.Lines.size());
    QStringList lines = piece.split('\n');
    for (QString& l : lines)
        if (l.endsWith('\r')) l.chop(1);
    // Splitting an empty piece still gives one empty line, so PieceLines is at least 1.
    p.PieceLines = static_cast<int>(lines.size());
    p.Lines << lines << "end";
    return p;
}

std::vector<TSceneCodeDiagnostic> MapDiagnostics(const std::vector<TSceneCodeDiagnostic>& raw,
                                                 const TSceneCheckProgram& program) {
    const int h = program.Header, s = program.PieceLines;
    auto lineLength = [&](int pieceLine) {
        const int index = h + pieceLine - 1;
        return index >= 0 && index < program.Lines.size() ? static_cast<int>(program.Lines[index].toUtf8().size()) : 0;
    };
    bool closeMark = false;
    // An error past the piece that mentions "end" already tells of the open block, so the one on
    // the function's line is dropped.
    for (const auto& d : raw)
        if (d.Kind == 1 && d.Line > h + s && d.Message.contains("end")) closeMark = true;
    std::vector<TSceneCodeDiagnostic> out;
    for (TSceneCodeDiagnostic d : raw) {
        if (d.Kind != 1 && d.Kind != 2) continue;
        if (d.Kind == 1 && d.Line == h && d.Message.contains("Missing \"end\"")) {
            if (closeMark) continue;
            // Moved to the piece's last line, as the function's line would be dropped below.
            d.Line = d.EndLine = h + s;
            d.Column = 1;
            d.EndColumn = lineLength(s) + 1;
            d.Message = "A block is not closed: missing \"end\".";
        }
        if (d.Line <= h) continue;
        d.Line -= h;
        d.EndLine -= h;
        if (d.Line > s) {
            if (d.Message.contains("end"))
                d.Message = "The code stops in the middle of an expression, or there is an \"end\" too many.";
            d.Line = d.EndLine = s;
            d.Column = 1;
            d.EndColumn = lineLength(s) + 1;
        }
        d.EndLine = std::max(d.Line, std::min(d.EndLine, s));
        out.push_back(d);
    }
    return out;
}

}  // namespace uSceneCodeCheck
