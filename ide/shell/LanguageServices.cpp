/*
 * Hands out the language model in use: the installed one, or a shared do-nothing model while none
 * is set. That model's table and analyzer accept every call and keep nothing, so callers can use
 * the results without null checks.
 */
#include "shell/LanguageServices.h"

namespace {
class NoTypeTable : public ITypeInferenceTable {
public:
    void Clear() override {}
    void SetFileLocked(std::int32_t, bool) override {}
    void PurgeUntouchedEntries(std::int32_t) override {}
};

class NoTypeAnalyzer : public ITypeInferenceAnalyzer {
public:
    void AddModuleNames(const QStringList&) override {}
    void SetProjectTypeNames(const QStringList&, const QStringList&, const QStringList&) override {}
    void AnalyzeFile(ISyntaxRoot*, const QString&, std::int32_t) override {}
};

class NoLanguageModel : public ILanguageModel {
public:
    std::unique_ptr<ITypeInferenceTable> CreateTypeTable() override { return std::make_unique<NoTypeTable>(); }
    std::unique_ptr<ITypeInferenceAnalyzer> CreateTypeAnalyzer(ITypeInferenceTable&) override {
        return std::make_unique<NoTypeAnalyzer>();
    }
};

// Not owned here: a model must be uninstalled with nullptr before it is destroyed, or
// LanguageModel() would return a dangling reference.
ILanguageModel* installed = nullptr;
}  // namespace

ILanguageModel& LanguageModelStandIn() {
    // Built on the first call, so it is ready even for code that runs during static
    // initialization.
    static NoLanguageModel none;
    return none;
}

ILanguageModel& LanguageModel() { return installed ? *installed : LanguageModelStandIn(); }

void SetLanguageModel(ILanguageModel* model) { installed = model; }

QStringList KnownModuleNames() { return LanguageModel().ModuleNames(); }
