/*
 * Forwards the calls of a shell service to the scene code's own functions and keeps no state
 * between them, so one shared object is enough.
 */
#include "scenes/codegen/uSceneModelProvider.h"

#include "scenes/catalogue/uSceneComponents.h"
#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/model/uSceneTypes.h"
#include "shell/IdeServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uSceneModelService.h"

#include <memory>

namespace {
class TSceneModelProvider : public ISceneModelService {
public:
    // Blanks around the word are ignored here, while CheckIdentifier passes the name on as it was
    // typed.
    bool IsReservedWord(const QString& name) override { return uSceneComponents::IsReservedWord(name.trimmed()); }
    bool CheckIdentifier(const QString& name, const QString& noun, QString& message) override {
        return uSceneComponents::CheckIdentifierName(name, noun, message);
    }
    QString QuotedText(const QString& text) override { return uSceneCodeGen::QuotedText(text); }
    // Turns the writer's EIdeError into false and a text, so callers of the service need no catch
    // for it.
    bool SaveTextAtomic(const QString& path, const QByteArray& bytes, QString& error) override {
        try {
            uSceneTypes::SaveTextAtomic(path, bytes);
        } catch (const EIdeError& e) {
            error = e.Message;
            return false;
        }
        return true;
    }
};
}  // namespace

void InstallSceneModelProvider() { ProvideService<ISceneModelService>(std::make_shared<TSceneModelProvider>()); }
