// A file the AI tools add to the project is announced to the project
// listeners once, by the project model.
#include "../IdeTestSupport.h"
#include "ai/uMcpFileChanges.h"
#include "ai/uMcpTools.h"
#include "shell/uCodeEditorService.h"
#include "shell/uExplorerModel.h"

namespace {

// An editor that opens every node it is given.
class OpeningEditor : public ICodeEditorService {
public:
    void OpenNode(TProjectNode* node) override { open << node->FullPath; }
    bool FindTab(const QString& path, TTabState& tab) override {
        tab.Path = path;
        return open.contains(path);
    }
    QStringList open;
};

class McpFileNotices : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        ProvideService<ICodeEditorService>(std::make_shared<OpeningEditor>());
        McpSetExplorer(&commands);
    }
    void TearDown() override {
        McpSetExplorer(nullptr);
        ProvideService<ICodeEditorService>(nullptr);
        ProjectFixture::TearDown();
    }
    TExplorerTreeModel model;
    TExplorerCommands commands{model};
};

TEST_F(McpFileNotices, EachNewFileIsAnnouncedOnce) {
    TNotificationCount heard;
    for (const char* name : {"Enemy", "Notes.md"}) {
        const McpJson r = McpDispatchTool("create_file", {{"name", name}, {"content", "x"}}, nullptr);
        ASSERT_FALSE(r.value("isError", false)) << r.dump();
    }
    EXPECT_EQ(heard->Added, 2);
    EXPECT_TRUE(exists("Code/Enemy.kvo") && exists("Notes.md"));
}

}  // namespace
