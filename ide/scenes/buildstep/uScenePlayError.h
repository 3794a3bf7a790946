// A failed Play build's compiler error mapped back to the room: the place
// ("Creation code, line 3", "Code of "door", line 2", "main.kvo, line 7"),
// the problem text, and the code piece a double click opens.
#pragma once

#include "scenes/editor/uSceneProblems.h"

namespace uScenePlayError {
// errorFile is the file the compiler named ('' when unknown); a message in
// the "In file NAME, message" form names its own. A line is mapped into the
// room's code only when that file is the room's generated file: the same
// path, or, for a bare name, the same name (exactly, else ignoring ASCII
// case); any other file keeps its own name and line.
TScenePlayError MapPlayError(const TSceneDocument& document, const QString& generatedFile, const QString& errorFile,
                             int line, const QString& message, QString* place = nullptr);
}  // namespace uScenePlayError
