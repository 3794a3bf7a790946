// The language model as the project manager reaches it: the parser with doc
// comments, the error manager's part, the type table and analyzer, and the
// runtime's module names.
#pragma once

#include "shell/LanguageServices.h"

class TKivoLanguageModel : public ILanguageModel {
public:
    std::unique_ptr<ITypeInferenceTable> CreateTypeTable() override;
    std::unique_ptr<ITypeInferenceAnalyzer> CreateTypeAnalyzer(ITypeInferenceTable& table) override;
    bool ParseSource(std::int32_t fileId, const QString& text, const QString& fileName, TParsedSource& out) override;
    bool HasSyntaxErrors(std::int32_t fileId) override;
    void RemoveDiagnostics(std::int32_t fileId, const QString& fileName) override;
    void CollectTypeNames(ISyntaxRoot* root, QStringList& classes, QStringList& structs, QStringList& enums) override;
    QStringList ModuleNames() override;
};
