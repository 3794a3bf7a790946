// A project with assets made by the test, its resource build, and the log
// with the colour of each line.
#pragma once

#include "../IdeTestSupport.h"
#include "assets/uResourceBuilder.h"

#include <QImage>
#include <QPair>
#include <nlohmann/json.hpp>

class ResourceFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uOutputWin::SetLogSink([this](const QString& text, TColor colour) {
            log << text;
            colours << qMakePair(text, colour);
        });
    }
    void TearDown() override {
        uResourceBuilder::SetSceneCodeGen(nullptr);
        ProjectFixture::TearDown();
    }

    // A PNG in the folder node (made as needed below Images), as an image node.
    TProjectNode* addImage(const QString& relative, const QImage& image, int option = 1, bool save = true) {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        EXPECT_TRUE(image.save(p, "PNG"));
        TProjectNode* node = manager->AddImageFile(p, folderFor(relative)->ID);
        node->PaletteOption = option;
        node->SaveToData = save;
        return node;
    }
    // A document of the given kind with the bytes as its content.
    TProjectNode* addDocument(TProjectNodeType kind, const QString& relative, const QByteArray& bytes) {
        write(relative, bytes);
        TProjectNode* folder = folderFor(relative);
        switch (kind) {
        case pntSprite: return manager->AddSpriteFile(path(relative), folder->ID);
        case pntTilemap: return manager->AddTilemapFile(path(relative), folder->ID);
        default: return manager->AddMusicFile(path(relative), folder->ID);
        }
    }
    TProjectNode* addDocument(TProjectNodeType kind, const QString& relative, const nlohmann::ordered_json& doc) {
        return addDocument(kind, relative, QByteArray::fromStdString(doc.dump()));
    }
    // The folder node of the relative path's folder ("Images/ui/x.png": ui in
    // Images), made when missing.
    TProjectNode* folderFor(const QString& relative) {
        const QStringList parts = relative.split('/');
        TProjectNode* folder = root(parts[0]);
        if (!folder) folder = manager->AddFolder(parts[0], -1);
        for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
            TProjectNode* next = nullptr;
            for (const auto& c : folder->Children)
                if (c->NodeType == pntFolder && c->Name == parts[i]) next = c.get();
            folder = next ? next : manager->AddFolder(parts[i], folder->ID);
        }
        return folder;
    }

    // An empty project in the same folder, as SetUp made it.
    void resetProject() {
        manager->ClearProject();
        manager->ProjectFolder = folder.path();
        manager->ProjectName = "Demo";
        manager->EnsureRequiredFolders();
    }
    bool build() {
        log.clear();
        colours.clear();
        TResourceBuilder builder;
        return builder.Build();
    }
    bool logHas(const QString& text) const { return log.join('\n').contains(text); }
    QString logText() const { return log.join('\n'); }
    // The colour of the first line that equals text; 0xFFFFFFFF when none.
    TColor colourOf(const QString& text) const {
        for (const auto& p : colours)
            if (p.first == text) return p.second;
        return 0xFFFFFFFF;
    }
    QImage readImage(const QString& relative) const { return QImage(path(relative)).convertToFormat(QImage::Format_ARGB32); }

    QList<QPair<QString, TColor>> colours;
};

// A scene model that reports tile-map tables no room loads.
class FakeSceneCodeGen : public ISceneCodeGen {
public:
    bool BuildScenes(std::int32_t& count, QString& error) override {
        count = scenes;
        error = failure;
        return failure.isEmpty();
    }
    void SceneTilemapExports(QStringList& noTiles, QStringList& noCells) override {
        noTiles = tiles;
        noCells = cells;
    }
    std::int32_t scenes = 0;
    QString failure;
    QStringList tiles, cells;
};

inline QImage Filled(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
