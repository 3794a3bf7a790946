#include "assets/uAssetsSubsystem.h"

#include "assets/uResourceBuilder.h"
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
    s.Stop = cancelAndJoin;
    RegisterIdeSubsystem(std::move(s));
}
