// The project fixture with the answers a user would give (text inputs and
// Yes/No questions, in order) and an editor hub that records what it and the
// asset editors' services were asked.
#pragma once

#include "../IdeTestSupport.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uEditorHub.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uPrompts.h"

#include <deque>

// One object serves as the hub and as the three editor services, and it writes to one list, so a
// test can check the order of calls across all of them.
class TRecordingHub : public TEditorHub,
                      public ISceneEditorService,
                      public IImageEditorService,
                      public ISpriteEditorService {
public:
    // The list is borrowed, not copied, and must outlive the hub. The fixture owns it and lets the
    // hub go in TearDown.
    explicit TRecordingHub(QStringList& calls) : calls(calls) {}
    bool ConfirmCloseEditors() override {
        calls << "confirm editors";
        return EditorsMayClose;
    }
    void CloseAllEditors() override { calls << "close all editors"; }
    bool SaveAllEditors() override {
        calls << "save editors";
        return true;
    }
    // Nodes are matched by name alone, so two nodes of the same name in different folders count as
    // one.
    bool IsNodeOpen(TProjectNode* node) override { return OpenNodes.contains(node->Name); }
    void OpenNode(TProjectNode* node) override { calls << "open " + node->Name; }
    void CloseNodeEditor(TProjectNode* node) override {
        calls << "close " + node->Name;
        // A closed node stops being open, so a later IsNodeOpen gives false for it.
        OpenNodes.removeAll(node->Name);
    }
    void ReloadNode(TProjectNode* node, bool silent) override {
        // For a node named "hero" a silent reload is recorded as "reload silently hero".
        calls << QString(silent ? "reload silently " : "reload ") + (ReloadsByPath ? node->FilePathRelative : node->Name);
    }
    void ForgetAsset(TProjectNode* node) override { calls << "forget " + node->Name; }
    void ImportImage(TProjectNode* folder) override { calls << "import image into " + folder->Name; }
    // An id that is not in the table gives an empty label.
    QString SpriteActorLabel(std::int32_t id) override { return ActorLabels.value(id); }

    bool EditorsMayClose = true;
    // Reloads are recorded by the node's stored path, not its name.
    bool ReloadsByPath = false;
    QStringList OpenNodes;
    QHash<std::int32_t, QString> ActorLabels;
    QStringList& calls;
};

class AnsweringFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        auto hub = std::make_unique<TRecordingHub>(calls);
        // The plain pointer is taken before ownership moves to SetEditorHub. It is good until
        // useStandIns.
        editors = hub.get();
        SetEditorHub(std::move(hub));
        // The hub outlives the services' slots, which only borrow it.
        const auto borrowed = [](auto* p) { return std::shared_ptr<std::remove_pointer_t<decltype(p)>>(p, [](auto*) {}); };
        // The casts matter: borrowed takes the interface type from its argument, so each slot gets
        // a pointer to its own base of the one hub.
        ProvideService<ISceneEditorService>(borrowed(static_cast<ISceneEditorService*>(editors)));
        ProvideService<IImageEditorService>(borrowed(static_cast<IImageEditorService*>(editors)));
        ProvideService<ISpriteEditorService>(borrowed(static_cast<ISpriteEditorService*>(editors)));
        uPrompts::SetInputHandler([this](const QString& title, const QString& prompt, QString& value) {
            // Recorded before the queue is looked at, so refused questions are in asked too. The
            // brackets hold the text the field was filled with beforehand.
            asked << title + ": " + prompt + " [" + value + "]";
            if (inputs.empty()) return false;
            const QString answer = inputs.front();
            inputs.pop_front();
            // Refuses one question and leaves value untouched, while the answers queued behind it
            // remain for later questions.
            if (answer == kCancel) return false;
            value = answer;
            return true;
        });
        uPrompts::SetConfirmHandler([this](const QString& title, const QString& text) {
            asked << title + ": " + text;
            // A question the test did not foresee is answered No.
            if (answers.empty()) return false;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        });
    }
    void TearDown() override {
        // Both handlers capture this fixture, so they must go before it does.
        uPrompts::SetInputHandler(nullptr);
        uPrompts::SetConfirmHandler(nullptr);
        useStandIns();
        ProjectFixture::TearDown();
    }

    // The program's own hub and services, as before any editor exists.
    void useStandIns() {
        // The slots borrow the hub, so they are emptied before SetEditorHub lets it go. TearDown
        // runs this again after a test that called it, which does no harm.
        ProvideService<ISceneEditorService>(nullptr);
        ProvideService<IImageEditorService>(nullptr);
        ProvideService<ISpriteEditorService>(nullptr);
        SetEditorHub(nullptr);
        editors = nullptr;
    }

    static inline const QString kCancel = "<cancel>";
    std::deque<QString> inputs;
    std::deque<bool> answers;
    QStringList asked;
    QStringList calls;
    TRecordingHub* editors = nullptr;
};
