// What other subsystems' code generators take from the scene model, whichever
// subsystem provides it (Service<T>() in shell/uIdeSubsystem.h): its one table
// of the language's reserved words and its one writer of generated text. The
// stand-in is an IDE without the scene model: no name is known to be reserved,
// so nothing may be written unchecked, and every write is refused.
#pragma once

#include <QByteArray>
#include <QString>

class ISceneModelService {
public:
    virtual ~ISceneModelService() = default;
    // The trimmed name is a keyword or built-in function of the language,
    // ignoring ASCII case.
    virtual bool IsReservedWord(const QString& name) { (void)name; return false; }
    // The bytes written through a temporary file moved over the target;
    // false with the reason.
    virtual bool SaveTextAtomic(const QString& path, const QByteArray& bytes, QString& error) {
        (void)path, (void)bytes;
        error = "the scene model is not available";
        return false;
    }
};
