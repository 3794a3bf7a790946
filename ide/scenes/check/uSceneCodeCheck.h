// Checking a code piece of a room (its creation code or an object's code)
// as the compiler would see it: the piece wrapped into a function of a
// hidden program that imports the project, and the diagnostics of that
// program brought back to the piece's own lines.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// Kind: 1 a syntax error, 2 a warning (as the error manager's types); other
// kinds are dropped when mapped.
struct TSceneCodeDiagnostic {
    std::int32_t Kind = 1;
    std::int32_t Line = 0, Column = 0, EndLine = 0, EndColumn = 0;
    QString Message;
    bool IsError() const { return Kind == 1; }
    bool operator==(const TSceneCodeDiagnostic&) const = default;
};

struct TSceneCheckProgram {
    QStringList Lines;
    int Header = 0;      // the lines before the piece (the function's line is the last of them)
    int PieceLines = 0;  // the piece's own lines
};

namespace uSceneCodeCheck {
// The room file's first line that starts (after leading blanks) with "use ",
// trimmed; '' when there is none.
QString FindUseLine(const QString& roomFileText);
// With a use line: it, then one import per file; then the function around
// the piece and its "end".
TSceneCheckProgram BuildCheckProgram(const QString& useLine, const QStringList& importFiles, std::int32_t checkId,
                                     bool objectCode, const QString& piece);
// The program's diagnostics in the piece's lines: those on the header or
// above dropped, an unclosed block and a stray end named plainly.
std::vector<TSceneCodeDiagnostic> MapDiagnostics(const std::vector<TSceneCodeDiagnostic>& raw,
                                                 const TSceneCheckProgram& program);
}  // namespace uSceneCodeCheck
