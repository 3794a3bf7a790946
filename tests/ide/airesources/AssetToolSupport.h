// What the asset tools' tests share: a project with its Project window's
// commands, and a resource tool called as the dispatcher calls it.
#pragma once

#include "../IdeTestSupport.h"

#include "ai/uMcpFileChanges.h"
#include "ai/uMcpResources.h"
#include "shell/uExplorerModel.h"

class AssetToolFixture : public ProjectFixture {
protected:
    void SetUp() override {
        ProjectFixture::SetUp();
        model = std::make_unique<TExplorerTreeModel>();
        commands = std::make_unique<TExplorerCommands>(*model);
        McpSetExplorer(commands.get());
    }
    void TearDown() override {
        McpSetExplorer(nullptr);
        McpResourceWriteFailure.clear();
        commands.reset();
        model.reset();
        ProjectFixture::TearDown();
    }
    McpJson call(const std::string& tool, const McpJson& args) {
        bool handled = false;
        McpJson r = DispatchResourceTool(tool, args, nullptr, handled);
        EXPECT_TRUE(handled) << tool;
        return r;
    }
    static QString text(const McpJson& r) { return QString::fromStdString(r["content"][0]["text"].get<std::string>()); }
    static bool isError(const McpJson& r) { return r.value("isError", false); }

    std::unique_ptr<TExplorerTreeModel> model;
    std::unique_ptr<TExplorerCommands> commands;
};
