// The sprite tests' project: a temporary project with the scene model's
// service installed, sprite files written by the test, and the log.
#pragma once

#include "../IdeTestSupport.h"
#include "scenes/codegen/uSceneModelProvider.h"
#include "assets/uSpriteCatalog.h"
#include "assets/uSpriteDoc.h"
#include "shell/uSceneModelService.h"

#include <QPair>

class SpriteFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        InstallSceneModelProvider();
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) {
            log << text;
            colours << qMakePair(text, colour);
        });
    }
    void TearDown() override {
        ProvideService<ISceneModelService>(nullptr);
        SpriteCatalog::Invalidate({});
        ProjectFixture::TearDown();
    }

    // A sprite node under Sprites with an actor and a pose label.
    TProjectNode* addSprite(const QString& name, const QString& actor, const QString& pose = {},
                            int frames = 2) {
        return manager->AddSpriteFile(saveSprite(name, actor, pose, frames), root("Sprites")->ID);
    }
    // Its file alone.
    QString saveSprite(const QString& name, const QString& actor, const QString& pose = {}, int frames = 2) {
        TSpriteDoc doc;
        doc.State.Actor = actor;
        doc.State.Pose = pose;
        for (int i = 0; i < frames; ++i) doc.AddRegion(0, i * 16, 16, 16);
        const QString p = path("Sprites/" + name);
        QDir().mkpath(QFileInfo(p).path());
        QString error;
        EXPECT_TRUE(doc.SaveToFile(p, error)) << error.toStdString();
        return p;
    }

    QList<QPair<QString, TColor>> colours;
};
