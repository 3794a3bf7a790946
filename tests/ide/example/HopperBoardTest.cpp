// Hopper as a user gets it from the wizard: built for the PC, then, with
// ESP32 Tools' "Use board code" ticked and a board made the target, for the
// board, through the run controller (resources, the board code step, the
// compiler).
#include "ExampleSupport.h"
#include "../TabsEditor.h"

#include "boards/BoardCode.h"
#include "shell/IdeServices.h"
#include "shell/uProjectCreation.h"

namespace {

class HopperBoard : public ExampleFixture {
protected:
    void SetUp() override {
        ExampleFixture::SetUp();
        ProvideService<ICodeEditorService>(editor);
    }
    void TearDown() override {
        ProvideService<ICodeEditorService>(nullptr);
        ExampleFixture::TearDown();
    }
    std::shared_ptr<TTabsEditor> editor = std::make_shared<TTabsEditor>();
};

TEST_F(HopperBoard, TheWizardsCopyBuildsForThePcAndForABoard) {
    TProjectCreator creator(*manager);
    creator.ExampleFolder = KIVO_EXAMPLES "/hopper";
    const QString target = projects.path() + "/BoardHopper";
    ASSERT_TRUE(creator.CreateFromExample("BoardHopper", target, "")) << messages.join("\n").toStdString();
    TProjectNode* main = BoardCode::MainCodeNode();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->FilePathRelative, "Code\\main.kvo");

    // The PC: the game as it ships, no board code.
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    EXPECT_TRUE(QFileInfo(target + "/Build/Flash/main.kxr").isFile());
    EXPECT_FALSE(QFileInfo::exists(target + "/Code/Board.gen.kvo"));
    EXPECT_EQ(log.filter("warning", Qt::CaseInsensitive), QStringList());

    // The main file sits beside Board.gen.kvo, so "Use board code" adds the import.
    EXPECT_TRUE(BoardCode::SeesBoardGen(main->FullPath));
    QString message;
    ASSERT_TRUE(BoardCode::SetBoardCodeImport(true, message)) << message.toStdString();
    InstallShippedHwProfiles();
    Tool("board_add", {{"profile", "ESP32 DevKit"}, {"name", "Kit"}});
    Tool("set_build_target", {{"target", "Kit"}});
    log.clear();
    ASSERT_NO_FATAL_FAILURE(BuildProject());
    EXPECT_TRUE(BoardCode::ImportsBoardGen(FileBytes(target + "/Code/main.kvo")));
    EXPECT_TRUE(FileBytes(target + "/Code/Board.gen.kvo").contains("The board \"Kit\" has no board code."));
    EXPECT_EQ(BoardCode::FileImportingBoardCode(), "main.kvo");
    EXPECT_EQ(log.filter("warning", Qt::CaseInsensitive), QStringList());
    EXPECT_EQ(messages, QStringList());
}

}  // namespace
