// What the code editor knows, lent to a code piece of a room: the piece is
// checked as the body of a function in a hidden program that imports the
// project, and its errors come back in the piece's own lines. The piece's
// node has a path under no project folder, so nothing ever writes or reads
// a file for it.
#pragma once

#include "scenes/uSceneCodeCheck.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
class TProjectNode;
class TSceneDocument;

class TSceneCodeIntel {
public:
    explicit TSceneCodeIntel(QWidget* dialog);
    ~TSceneCodeIntel();
    TSceneCodeIntel(const TSceneCodeIntel&) = delete;
    TSceneCodeIntel& operator=(const TSceneCodeIntel&) = delete;

    void Bind(const TSceneDocument* document, bool objectCode);
    void Activate();
    void Deactivate();
    bool Active() const { return active; }
    std::vector<TSceneCodeDiagnostic> Check(const QString& text);

    std::unique_ptr<TProjectNode> CodeNode, CheckNode;
    bool IsObjectCode = false;
    QString RoomTypeName, LevelTypeName, RoomFile;

private:
    void removeTraces();
    QWidget* dialog;
    bool active = false;
    QString roomFilePath;
};
