// What other subsystems' code generators take from the scene model, whichever
// subsystem provides it (Service<T>() in shell/uIdeSubsystem.h): its one table
// of the language's reserved words and its one writer of generated text. The
// stand-in is an IDE without the scene model: no name is known to be reserved,
// so nothing may be written unchecked, and every write is refused.
#pragma once

#include <QByteArray>
#include <QString>

// Names the user types that become identifiers of generated code take at most
// this many characters: a generated function's name joins a room's name, a
// label and a suffix, and the compiler takes names of up to 127 bytes.
constexpr int MaxGeneratedNameLength = 48;

class ISceneModelService {
public:
    virtual ~ISceneModelService() = default;
    // The trimmed name is a keyword or built-in function of the language,
    // ignoring ASCII case.
    virtual bool IsReservedWord(const QString& name) { (void)name; return false; }
    // The name as an identifier of generated code (see uSceneComponents::
    // CheckIdentifierName); false with the reason to show where it was typed.
    virtual bool CheckIdentifier(const QString& name, const QString& noun, QString& message) {
        (void)name, (void)noun;
        message = "the scene model is not available to check the " + noun + " name";
        return false;
    }
    // An expression of generated code that gives back exactly the text.
    virtual QString QuotedText(const QString& text) { (void)text; return "\"\""; }
    // The bytes written through a temporary file moved over the target;
    // false with the reason.
    virtual bool SaveTextAtomic(const QString& path, const QByteArray& bytes, QString& error) {
        (void)path, (void)bytes;
        error = "the scene model is not available";
        return false;
    }
};
