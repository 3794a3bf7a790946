// The sprite catalogue: labels read once per file stamp, the explorer's
// filter, and a project change dropping the cache.
#include "SpriteTestSupport.h"
#include "shell/uAssetEditorServices.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class SpriteCatalogTest : public SpriteFixture {
protected:
    // Sets the file's times back to a fixed second, as a same-second save would leave them.
    void freezeStamp(const QString& relative) {
        struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0);
    }
};

TEST_F(SpriteCatalogTest, FilterMatchesCaptionOrActor) {
    TProjectNode* hero = addSprite("runner.spr", "  Hero ");
    TProjectNode* other = addSprite("slime.spr", "Enemy");
    TProjectNode* missing = manager->AddSpriteFile(path("Sprites/gone.spr"), root("Sprites")->ID);
    TProjectNode* broken = manager->AddSpriteFile(write("Sprites/broken.spr", "{"), root("Sprites")->ID);
    EXPECT_TRUE(SpriteCatalog::MatchesFilter(root("Code")->ID, "Code", ""));
    EXPECT_TRUE(SpriteCatalog::MatchesFilter(other->ID, "slime.spr", "SLI"));
    EXPECT_TRUE(SpriteCatalog::MatchesFilter(hero->ID, "runner.spr", "HER"));
    EXPECT_FALSE(SpriteCatalog::MatchesFilter(other->ID, "slime.spr", "HER"));
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(hero->ID), "Hero");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(missing->ID), "");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(broken->ID), "");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(root("Code")->ID), "");
    // The explorer asks through the assets subsystem's service.
    const TIdeSubsystem* assets = nullptr;
    for (const TIdeSubsystem& s : IdeSubsystems())
        if (s.Name == "assets") assets = &s;
    ASSERT_NE(assets, nullptr);
    assets->Start();
    EXPECT_EQ(Service<ISpriteEditorService>().SpriteActorLabel(hero->ID), "Hero");
    assets->Stop();
    EXPECT_EQ(Service<ISpriteEditorService>().SpriteActorLabel(hero->ID), "");

    // A broken file is not read again until it changes.
    write("Sprites/broken.spr", R"({"actor":"Fixed"})");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(broken->ID), "Fixed");
    // A missing file that appears is read.
    write("Sprites/gone.spr", R"({"actor":"Back"})");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(missing->ID), "Back");
}

TEST_F(SpriteCatalogTest, SameStampSaveIsSeenThroughInvalidate) {
    TProjectNode* node = addSprite("a.spr", "Aaaa");
    freezeStamp("Sprites/a.spr");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(node->ID), "Aaaa");
    // Same size, same stamp: the catalogue keeps what it read.
    saveSprite("a.spr", "Bbbb");
    freezeStamp("Sprites/a.spr");
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(node->ID), "Aaaa");
    SpriteCatalog::Invalidate(path("Sprites/a.spr").toUpper());
    EXPECT_EQ(SpriteCatalog::GetActorOfNode(node->ID), "Bbbb");
}

TEST_F(SpriteCatalogTest, AnotherProjectDropsTheCache) {
    TProjectNode* node = addSprite("a.spr", "Aaaa");
    TActorSpriteArray sprites;
    SpriteCatalog::GetActorSprites(sprites);
    ASSERT_EQ(sprites.size(), 1u);
    EXPECT_EQ(sprites[0].NodeID, node->ID);
    EXPECT_EQ(sprites[0].RelativePath, "Sprites\\a.spr");
    EXPECT_EQ(SpriteCatalog::EntryCount(), 1);
    QTemporaryDir other;
    manager->ProjectFolder = other.path();
    SpriteCatalog::GetActorSprites(sprites);
    EXPECT_EQ(SpriteCatalog::EntryCount(), 1);  // the old entry went, the node's new path came
    manager->ProjectFolder.clear();
    SpriteCatalog::GetActorSprites(sprites);
    EXPECT_TRUE(sprites.empty());
    EXPECT_EQ(SpriteCatalog::EntryCount(), 0);
}

}  // namespace
