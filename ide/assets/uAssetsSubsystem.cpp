#include "assets/uAssetsSubsystem.h"

#include "assets/uActors.h"
#include "assets/uResourceBuilder.h"
#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteEditorWindow.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <thread>

namespace {
// The resource build in flight: one at a time, as the run states allow.
struct TResourceJob {
    TResourceBuilder Builder;
    std::jthread Worker;
};
std::unique_ptr<TResourceJob>& currentJob() {
    static std::unique_ptr<TResourceJob> job;
    return job;
}

// Ends the build in flight at its next item and waits for its worker; its
// answer still arrives through the event loop.
void cancelAndJoin() {
    auto& job = currentJob();
    if (!job) return;
    job->Builder.Cancel();
    if (job->Worker.joinable()) job->Worker.join();
    job.reset();
}

void runResourceBuild(const TBuildContext&, std::function<void(bool, const QString&)> done) {
    cancelAndJoin();  // an earlier worker has answered already; only its thread is left
    auto& job = currentJob();
    job = std::make_unique<TResourceJob>();
    TResourceBuilder* builder = &job->Builder;
    job->Worker = std::jthread([builder, done = std::move(done)] {
        bool built = false;
        try {
            built = builder->Build();
        } catch (const std::exception& e) {
            uOutputWin::Log(QString("[BUILD] Error building the resources: ") + e.what(), clLogError);
        }
        // The answer goes to the event loop's thread, after every log line
        // the build posted.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [done, built] { done(built, {}); }, Qt::QueuedConnection);
        }
    });
}
// The actors' source after the resources: a failed write is a red line of
// its own and the compile goes on.
void runActors(const TBuildContext&, std::function<void(bool, const QString&)> done) {
    uActors::GenerateActors(true);
    done(true, {});
}

class TSpriteEditorService : public ISpriteEditorService {
public:
    QString SpriteActorLabel(std::int32_t id) override { return SpriteCatalog::GetActorOfNode(id); }
    // To the sprite editor's window, made when needed.
    void OpenNewSprite(TProjectNode* node) override { Service<ISpriteEditorWindow>().OpenNewSprite(node); }
};
}  // namespace

void RegisterAssetsSubsystem() {
    TIdeSubsystem s;
    s.Name = "assets";
    TBuildStep resources;
    resources.Id = "assets.resources";
    resources.Order = 100;
    resources.ResourceStep = true;
    resources.FailureText = "Resource building failed.";
    resources.CancelText = "The build was cancelled: the resource build was stopped. The program was not compiled.";
    resources.Run = runResourceBuild;
    resources.Cancel = cancelAndJoin;
    s.BuildSteps.push_back(std::move(resources));
    TBuildStep actors;
    actors.Id = "assets.actors";
    actors.Order = 150;
    actors.Run = runActors;
    s.BuildSteps.push_back(std::move(actors));
    s.Start = [] { ProvideService<ISpriteEditorService>(std::make_shared<TSpriteEditorService>()); };
    s.Stop = [] {
        cancelAndJoin();
        ProvideService<ISpriteEditorService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(s));
}
