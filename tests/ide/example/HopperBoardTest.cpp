// Hopper as a user gets it from the wizard: built for the PC, then, with
// ESP32 Tools' "Use board code" ticked and a board made the target, for the
// board, through the run controller (resources, the board code step, the
// compiler).
#include "ExampleSupport.h"

#include "boards/BoardCode.h"
#include "shell/IdeServices.h"
#include "shell/uCodeEditorService.h"
#include "shell/uProjectCreation.h"

#include <map>

namespace {

// The code editor as far as the board code row uses it: a tab per opened
// file, edited in place, written to the disk by the build's Save All.
class TTabsEditor : public ICodeEditorService {
public:
    void OpenNode(TProjectNode* node) override {
        QFile f(node->FullPath);
        if (!tabs.count(node->FullPath) && f.open(QIODevice::ReadOnly)) tabs[node->FullPath] = f.readAll();
    }
    bool FindTab(const QString& path, TTabState& tab) override {
        if (!tabs.count(path)) return false;
        tab.Path = path;
        tab.Text = tabs[path];
        return true;
    }
    bool ReplaceText(const QString& path, const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges,
                     const QString& text) override {
        if (!tabs.count(path)) return false;
        for (const auto& [first, second] : ranges) tabs[path].replace(first, second - first, text.toUtf8());
        modified << path;
        return true;
    }
    QString SaveAllDocuments() override {
        QStringList names;
        for (const QString& path : std::as_const(modified)) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly) && f.write(tabs[path]) == tabs[path].size()) names << QFileInfo(path).fileName();
        }
        modified.clear();
        return names.join(", ");
    }
    std::map<QString, QByteArray> tabs;
    QStringList modified;
};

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
