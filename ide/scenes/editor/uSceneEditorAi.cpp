#include "scenes/editor/uSceneEditorAi.h"

namespace {

class TNoSceneEditor : public ISceneEditorAi {
public:
    bool Exists() const override { return false; }
    void Show(bool) override {}
    TSceneDocument* SceneOfNode(std::int32_t) override { return nullptr; }
    QImage RenderScene(TSceneDocument*, double, double* usedScale, int) override {
        if (usedScale) *usedScale = 0;
        return {};
    }
};

TNoSceneEditor standIn;
ISceneEditorAi* current = nullptr;

}  // namespace

ISceneEditorAi* SceneEditorAi() { return current ? current : &standIn; }
void SetSceneEditorAi(ISceneEditorAi* editor) { current = editor; }
