// Which project node a stop's file text names.
#include "../IdeTestSupport.h"

#include "debugger/uDebugManager.h"

namespace {
// Builds a small tree of code nodes by hand and checks that a full path, a relative path with
// either slash, or a bare name in any case leads to the right node, while unknown or empty text
// gives null.
class DebugSessionFiles : public ProjectFixture {
protected:
    TProjectNode* code(TProjectNode* folder, const QString& relative) {
        auto node = std::make_unique<TProjectNode>();
        node->NodeType = pntCode;
        node->FilePathRelative = relative;
        node->FileName = QFileInfo(relative).fileName();
        node->FullPath = write(relative, "var x = 1;\n");
        node->Parent = folder;
        // The folder takes ownership here, so the pointer handed back is read from the folder's
        // list and not from the emptied local.
        folder->Children.push_back(std::move(node));
        return folder->Children.back().get();
    }
};
}  // namespace

TEST_F(DebugSessionFiles, FullRelativeOrBaseNameFindTheNode) {
    auto folder = std::make_unique<TProjectNode>();
    folder->Name = "Sources";
    TProjectNode* sources = manager->AddRootNode(std::move(folder));
    TProjectNode* main = code(sources, "Code/main.kvo");
    TProjectNode* util = code(sources, "Code/lib/util.kvo");
    struct Case {
        QString file;
        TProjectNode* node;
    };
    const Case cases[] = {
        {path("Code/lib/util.kvo"), util},
        {"Code/lib/util.kvo", util},
        {"Code\\lib\\util.kvo", util},
        {"util.kvo", util},
        {"UTIL.KVO", util},
        {"main.kvo", main},
        {"<archivo desconocido>", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(FindDebugFileNode(c.file), c.node) << c.file.toStdString();
}
