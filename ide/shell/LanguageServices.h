// What the project model uses of the IDE's language model: the roots of parsed
// sources and their tokens, which code nodes own, and the type-inference table
// and analyzer that the project manager creates. The language model implements
// these and installs its factory; until it does, a do-nothing model stands in.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// The root of one source's syntax tree (the language model's TSymbolNode).
class ISyntaxRoot {
public:
    virtual ~ISyntaxRoot() = default;
};

// One token of the IDE's lexer (the language model's TToken).
class ISourceToken {
public:
    virtual ~ISourceToken() = default;
    virtual std::unique_ptr<ISourceToken> Clone() const = 0;
};

class ITypeInferenceTable {
public:
    virtual ~ITypeInferenceTable() = default;
    virtual void Clear() = 0;
    virtual void SetFileLocked(std::int32_t fileId, bool locked) = 0;
    virtual void PurgeUntouchedEntries(std::int32_t fileId) = 0;
};

class ITypeInferenceAnalyzer {
public:
    virtual ~ITypeInferenceAnalyzer() = default;
    virtual void AddModuleNames(const QStringList& names) = 0;
    virtual void SetProjectTypeNames(const QStringList& classes, const QStringList& structs,
                                     const QStringList& enums) = 0;
    virtual void AnalyzeFile(ISyntaxRoot* root, const QString& fileName, std::int32_t fileId) = 0;
};

// One parsed source: its root, the file names of its import clauses as
// written, and clones of those clauses' tokens.
struct TParsedSource {
    std::unique_ptr<ISyntaxRoot> Root;
    QStringList Imports;
    std::vector<std::unique_ptr<ISourceToken>> Tokens;
};

class ILanguageModel {
public:
    virtual ~ILanguageModel() = default;
    virtual std::unique_ptr<ITypeInferenceTable> CreateTypeTable() = 0;
    virtual std::unique_ptr<ITypeInferenceAnalyzer> CreateTypeAnalyzer(ITypeInferenceTable& table) = 0;

    // Parses a text and attaches its doc comments; false (no tree) without a parser.
    virtual bool ParseSource(std::int32_t fileId, const QString& text, const QString& fileName, TParsedSource& out) {
        (void)fileId; (void)text; (void)fileName; (void)out;
        return false;
    }
    // The error manager's part.
    virtual bool HasSyntaxErrors(std::int32_t fileId) { (void)fileId; return false; }
    // Every diagnostic of the file, of the lexer, the parser and the checker.
    virtual void RemoveDiagnostics(std::int32_t fileId, const QString& fileName) { (void)fileId; (void)fileName; }
    // The names of the classes, structs and enumerations declared at the top of a tree.
    virtual void CollectTypeNames(ISyntaxRoot* root, QStringList& classes, QStringList& structs, QStringList& enums) {
        (void)root; (void)classes; (void)structs; (void)enums;
    }
    // The runtime's native module names (none without a model).
    virtual QStringList ModuleNames() { return {}; }
};

// The installed language model (the do-nothing one until another is set). The
// caller keeps ownership of what it installs; nullptr restores the default.
ILanguageModel& LanguageModel();
void SetLanguageModel(ILanguageModel* model);
// The do-nothing model.
ILanguageModel& LanguageModelStandIn();

// The native module names the analyzer knows from the start: the runtime's
// own, through the installed model.
QStringList KnownModuleNames();
