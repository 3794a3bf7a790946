/*
 * Turns a compiler error from a Play build into the text shown to the user and the piece of code
 * to open. The file name is taken from the message when it carries one, else from the caller. If
 * that file is the room's generated file, the line is looked up there and may lead to the creation
 * code or an object's code. Otherwise the error keeps its file and line, and the result has no
 * element to open.
 */
#include "scenes/buildstep/uScenePlayError.h"

#include "scenes/codegen/uSceneCodeGen.h"

#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
bool isRoomFile(const QString& named, const QString& generated) {
    // An error without a file name is taken to be about the room file, so its line is still looked
    // up.
    if (named.isEmpty()) return true;
    if (named.contains('/') || named.contains('\\')) {
        // The compiler names a file relative to the project's folder.
        QString path = QString(named).replace('\\', '/');
        if (QFileInfo(path).isRelative() && ProjectManager && !ProjectManager->ProjectFolder.isEmpty())
            path = QDir(ProjectManager->ProjectFolder).filePath(path);
        return QFileInfo(path).absoluteFilePath() == QFileInfo(generated).absoluteFilePath();
    }
    const QString own = QFileInfo(generated).fileName();
    return named == own || SceneSameText(named, own);
}

// Backslashes are turned first because QFileInfo does not split at them on every platform.
QString baseName(const QString& file) { return QFileInfo(QString(file).replace('\\', '/')).fileName(); }
}  // namespace

namespace uScenePlayError {

TScenePlayError MapPlayError(const TSceneDocument& document, const QString& generatedFile, const QString& errorFile,
                             int line, const QString& message, QString* placeOut) {
    QString text = message.trimmed();
    QString file = errorFile;
    const int comma = text.indexOf(", ");
    // The prefix "In file " has 8 characters. In "In file main.kvo, bad token" the comma is at 16,
    // so the file is the 8 characters from 8, "main.kvo", and the text becomes "bad token".
    if (text.startsWith("In file ") && comma >= 8) {
        file = text.mid(8, comma - 8);
        text = text.mid(comma + 2).trimmed();
    }
    if (text.isEmpty()) text = "the compiler gave no message";

    // -1 means no place in the room, 0 the creation code, and above 0 the ID of an object. It
    // stays -1 when the file cannot be read or the line belongs to no user code.
    std::int32_t element = -1;
    int inner = 0;
    if (line >= 1 && !generatedFile.isEmpty() && QFileInfo::exists(generatedFile) && isRoomFile(file, generatedFile)) {
        QFile f(generatedFile);
        if (f.open(QIODevice::ReadOnly)) {
            QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
            // The text is split at line feeds, so files with CRLF endings would otherwise keep a
            // carriage return on each line passed to the lookup.
            for (QString& l : lines)
                if (l.endsWith('\r')) l.chop(1);
            std::int32_t id = -1;
            int codeLine = 0;
            if (uSceneCodeGen::LocateGeneratedLine(&document, &lines, line, id, codeLine)) {
                element = id;
                inner = codeLine;
            }
        }
    }
    QString place;
    if (element == 0) {
        place = QString("Creation code, line %1").arg(inner);
    } else if (element > 0) {
        const TSceneElement* e = document.FindElement(element);
        // The ID comes from the generated text, so the document is asked again and a general
        // wording stands in when it has no such object.
        place = e ? QString("Code of \"%1\", line %2").arg(e->DisplayName()).arg(inner)
                  : QString("Object code, line %1").arg(inner);
    } else if (!file.isEmpty()) {
        place = QString("%1, line %2").arg(baseName(file)).arg(line);
    } else if (line >= 1) {
        place = QString("line %1").arg(line);
    }
    TScenePlayError result;
    result.Text = place.isEmpty() ? "Play did not compile: " + text + "." : "Play did not compile. " + place + ": " + text;
    result.Text += element >= 0 ? "  (Double click to go there.)"
                                : "  (Generated code: the Output window has the whole compiler output.)";
    result.Element = element;
    // The line counts within the code piece, not within the generated file; it is 0 when no piece
    // was found.
    result.Line = inner;
    if (placeOut) *placeOut = place;
    return result;
}

}  // namespace uScenePlayError
