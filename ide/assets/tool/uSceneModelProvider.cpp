/*
 * Answers the scene model service from the language's own tables and the shared file writer, so
 * actor names can be checked and Actors.gen.kvo saved without the scene subsystem.
 */
#include "assets/tool/uSceneModelProvider.h"

#include "assets/uSpriteDoc.h"
#include "language/uBaseDefinitions.h"
#include "shell/UtilsIDE.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"

#include <QDir>
#include <QFileInfo>

namespace {
// The language's own tables: keywords and built-in functions, ASCII case ignored.
class TLanguageSceneModel : public ISceneModelService {
public:
    bool IsReservedWord(const QString& name) override {
        const std::string word = TrimLabel(name).toStdString();
        for (const auto& [text, kind] : KeywordTable()) {
            if (SameIgnoringAsciiCase(text, word)) return true;
        }
        for (const auto& [text, counts] : BuiltinFunctionTable()) {
            if (SameIgnoringAsciiCase(text, word)) return true;
        }
        return false;
    }
    // Turns an EIdeError into false plus its message in error; on success error keeps whatever the
    // caller had in it.
    bool SaveTextAtomic(const QString& path, const QByteArray& bytes, QString& error) override {
        try {
            // The target folder, such as Code, may not exist yet, so it is made before the write.
            QDir().mkpath(QFileInfo(path).absolutePath());
            WriteFileAtomically(path, bytes);
        } catch (const EIdeError& e) {
            error = e.Message;
            return false;
        }
        return true;
    }
};
}  // namespace

void InstallSceneModelProvider() { ProvideService<ISceneModelService>(std::make_shared<TLanguageSceneModel>()); }
