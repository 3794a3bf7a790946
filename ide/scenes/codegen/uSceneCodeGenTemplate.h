// The fixed text of generated code, kept as .kvo templates under templates/.
// A template is plain Kivo with marker lines, each a comment starting "//%":
//   //% piece NAME          starts the piece NAME (it runs to the next piece)
//   //% if TERM [and|or TERM]...   the lines up to the matching elsif, else or
//   //% elsif ... / else / end     end only when on; a TERM is a switch, or
//                                 "not" and a switch; "and" binds first
//   //% chain               starts a chain of branches: its first "{{if|elsif}}"
//                           written is "if", the next ones "elsif"; the switch
//                           "chained" is on once one was written
//   //% note TEXT           a note for the reader of the template
// and "{{name}}" in a line, filled with a value of the generator. A line that
// is only "{{name}}" after its indent takes each line of the value indented
// as it is, and none when the value has none.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace uSceneCodeGen {
class TKvoTemplate {
public:
    using TSwitch = std::function<bool(const QString&)>;
    using TValues = QHash<QString, QStringList>;  // a value is its lines

    // The template embedded as templates/FILE.
    static const TKvoTemplate& Embedded(const QString& file);
    explicit TKvoTemplate(const QString& text);

    QStringList PieceNames() const;
    // The text of piece NAME with these switches and values.
    QString Piece(const QString& name, const TSwitch& on, const TValues& values = {}) const;
    // The switch names and value names the template uses, each once.
    QStringList SwitchNames() const;
    QStringList ValueNames() const;
    // What is wrong with the marker lines (an unknown one, a block left open
    // or closed twice, a piece inside a block), one text each with its line.
    QStringList Problems() const;

private:
    QStringList Lines;
};
}  // namespace uSceneCodeGen
