// Rooms kept between reads: an unchanged file gives the document already
// read, any change to the file (even one that keeps its size within the
// clock tick) or a save through the document gives the new one.
#include "../IdeTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"
#include "scenes/codegen/uSceneCodeScan.h"
#include "scenes/codegen/uSceneReadCache.h"

namespace {
class SceneReadCache : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        uSceneCodeGen::ForgetReadScenes();
        node = manager->AddSceneFile(write("Scenes/Level.scn", R"({"version": 2, "worldWidth": 111})"),
                                     root("Scenes")->ID);
    }
    void TearDown() override {
        uSceneCodeGen::ForgetReadScenes();
        ProjectFixture::TearDown();
    }
    std::shared_ptr<const TSceneDocument> read() {
        QString error;
        auto doc = uSceneCodeGen::ReadSceneShared(node, error);
        EXPECT_TRUE(doc) << error.toStdString();
        return doc;
    }
    TProjectNode* node = nullptr;
};
}  // namespace

TEST_F(SceneReadCache, AnUnchangedFileIsReadOnceAndAsReadSceneNodeReadsIt) {
    const auto first = read();
    ASSERT_TRUE(first);
    EXPECT_EQ(read(), first);
    TSceneDocument plain;
    QString error;
    ASSERT_TRUE(uSceneCodeGen::ReadSceneNode(node, plain, error));
    EXPECT_EQ(first->AsText(), plain.AsText());
    EXPECT_EQ(first->NodeId, node->ID);
}

TEST_F(SceneReadCache, ASaveThroughTheDocumentForgetsItsFileAtOnce) {
    ASSERT_TRUE(read());
    ASSERT_EQ(uSceneCodeGen::ReadScenesKept(), 1);
    TSceneDocument other;
    other.SaveToFile(path("Scenes/Other.scn"));
    EXPECT_EQ(uSceneCodeGen::ReadScenesKept(), 1);
    TSceneDocument doc;
    doc.SaveToFile(path("Scenes/Level.scn"));
    EXPECT_EQ(uSceneCodeGen::ReadScenesKept(), 0);
}

TEST_F(SceneReadCache, EveryChangeOfTheFileIsSeen) {
    ASSERT_EQ(read()->worldWidth, 111);
    // The same size at once: the stamp may not tell, the bytes do.
    write("Scenes/Level.scn", R"({"version": 2, "worldWidth": 222})");
    EXPECT_EQ(read()->worldWidth, 222);

    TSceneDocument doc;
    doc.worldWidth = 333;
    doc.SaveToFile(path("Scenes/Level.scn"));
    EXPECT_EQ(read()->worldWidth, 333);

    QFile::remove(path("Scenes/Level.scn"));
    QString error;
    EXPECT_FALSE(uSceneCodeGen::ReadSceneShared(node, error)) << "a deleted room is not read from memory";
    EXPECT_EQ(error, "the file does not exist");
    write("Scenes/Level.scn", "{\"version\": ");
    EXPECT_FALSE(uSceneCodeGen::ReadSceneShared(node, error));
    EXPECT_FALSE(error.isEmpty());
}
