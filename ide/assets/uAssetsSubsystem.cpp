#include "assets/uAssetsSubsystem.h"

#include "assets/uActors.h"
#include "assets/uAssetEditorWindows.h"
#include "assets/uResourceBuilder.h"
#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteEditorWindow.h"
#include "shell/uAssetEditorServices.h"
#include "shell/uIdeSubsystem.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <memory>
#include <thread>
#include <QTimer>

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
// The tile-map and image editor windows, made and docked on first use.
ITileMapEditorWindow& mapWindow(bool create) {
    if (create && !HasServiceProvider<ITileMapEditorWindow>()) ShowIdeDock("FormTilemapEditor");
    return Service<ITileMapEditorWindow>();
}
IImageEditorWindow& imageWindow(bool create) {
    if (create && !HasServiceProvider<IImageEditorWindow>()) ShowIdeDock("FormImageEditorFinal");
    return Service<IImageEditorWindow>();
}

class TTileMapDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return mapWindow(false).IsMapOpen(node); }
    void Open(TProjectNode* node) override { mapWindow(true).OpenMap(node); }
    bool IsModified(TProjectNode* node) override {
        return mapWindow(false).IsMapOpen(node) && mapWindow(false).IsModified();
    }
    bool SaveAll() override { return mapWindow(false).SaveIfModified(); }
    bool MayCloseAll() override { return mapWindow(false).QuerySaveMap(); }
    void Close(TProjectNode* node) override {
        if (mapWindow(false).IsMapOpen(node)) mapWindow(false).CloseMap();
    }
    void CloseAll() override { mapWindow(false).CloseMap(); }
    void Reload(TProjectNode* node, bool) override {
        if (mapWindow(false).IsMapOpen(node)) mapWindow(false).ReloadMap();
    }
};

class TImageDocumentEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode* node) override { return node && imageWindow(false).IsImageOpen(node->ID); }
    void Open(TProjectNode* node) override { imageWindow(true).OpenImageNode(node); }
    bool IsModified(TProjectNode* node) override { return node && imageWindow(false).IsImageModified(node->ID); }
    bool SaveAll() override { return imageWindow(false).SaveAll(); }
    bool MayCloseAll() override { return imageWindow(false).QuerySaveAll(); }
    void Close(TProjectNode* node) override {
        if (node) imageWindow(false).CloseImage(node->ID);
    }
    void CloseAll() override { imageWindow(false).CloseAll(); }
    void Reload(TProjectNode* node, bool) override {
        if (!node) return;
        imageWindow(false).CloseImage(node->ID);
        imageWindow(true).OpenImageNode(node);
    }
};

class TAssetEditorsListener : public IProjectListener {
public:
    // The may-close questions are the document kinds' (MayCloseAll), which
    // the project's life asks before its listeners: asking here again would
    // repeat them.
    void ProjectClosed() override {
        mapWindow(false).CloseMap();
        imageWindow(false).CloseAll();
    }
    // The map's list of tilesets follows the project's files.
    void NodeAdded(TProjectNode*) override { mapWindow(false).ProjectFilesChanged(); }
    void NodeRenamed(TProjectNode* node, const QString&) override { renamed(node); }
    void NodeMoved(TProjectNode* node) override { renamed(node); }
    void NodeRemoved(TProjectNode* node) override {
        if (!node) return;
        if (mapWindow(false).IsMapOpen(node)) mapWindow(false).CloseMap();
        imageWindow(false).CloseImage(node->ID);
        // Once the node is gone from the project.
        QTimer::singleShot(0, qApp, [] { mapWindow(false).ProjectFilesChanged(); });
    }

private:
    static void renamed(TProjectNode* node) {
        mapWindow(false).NodeRenamed(node);
        imageWindow(false).NodeRenamed(node);
        mapWindow(false).ProjectFilesChanged();
    }
};

class TImageEditorProvider : public IImageEditorService {
public:
    void ImportImage(TProjectNode* folder) override { imageWindow(true).ImportImage(folder); }
    void NewImage() override { imageWindow(true).btnNewClick(); }
};

class TTilemapEditorProvider : public ITilemapEditorService {
public:
    void OpenMap(TProjectNode* node) override { mapWindow(true).OpenMap(node); }
};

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
    s.Documents.push_back({"tilemap", {pntTilemap}, {"map"}, std::make_shared<TTileMapDocumentEditor>()});
    s.Documents.push_back(
        {"image", {pntImage}, {"bmp", "png", "jpg", "jpeg", "gif"}, std::make_shared<TImageDocumentEditor>()});
    s.Listener = std::make_shared<TAssetEditorsListener>();
    TCommand tileMap;
    tileMap.Id = uCommandIds::TileMap;
    tileMap.Run = [] { ShowIdeDock("FormTilemapEditor"); };
    s.Commands.push_back(tileMap);
    TCommand images;
    images.Id = uCommandIds::Images;
    images.Run = [] { ShowIdeDock("FormImageEditorFinal"); };
    s.Commands.push_back(images);
    TBuildStep actors;
    actors.Id = "assets.actors";
    actors.Order = 150;
    actors.Run = runActors;
    s.BuildSteps.push_back(std::move(actors));
    s.Start = [] {
        ProvideService<IImageEditorService>(std::make_shared<TImageEditorProvider>());
        ProvideService<ITilemapEditorService>(std::make_shared<TTilemapEditorProvider>());
        ProvideService<ISpriteEditorService>(std::make_shared<TSpriteEditorService>());
    };
    s.Stop = [] {
        cancelAndJoin();
        ProvideService<IImageEditorService>(nullptr);
        ProvideService<ITilemapEditorService>(nullptr);
        ProvideService<ISpriteEditorService>(nullptr);
    };
    RegisterIdeSubsystem(std::move(s));
}
