#include "SourceControlSupport.h"

#include "shell/uIdeSubsystem.h"

namespace {
// main and "theirs" both changed a.kvo and b.kvo; only "theirs" changed c.kvo.
void PrepareConflict(const TTestRepo& repo) {
    for (const char* f : {"a.kvo", "b.kvo", "c.kvo"}) repo.write(f, "base\n");
    repo.commitAll("base");
    repo.git({"checkout", "-q", "-b", "theirs"});
    for (const char* f : {"a.kvo", "b.kvo", "c.kvo"}) repo.write(f, "theirs\n");
    repo.commitAll("theirs");
    repo.git({"checkout", "-q", "main"});
    for (const char* f : {"a.kvo", "b.kvo"}) repo.write(f, "mine\n");
    repo.commitAll("mine");
}
}  // namespace

class SourceControlMerge : public SourceControlFixture {
protected:
    void mergeTheirs(const TTestRepo& repo) {
        PrepareConflict(repo);
        open(repo.folder);
        control->MergeBranch(branchRow("theirs"));
        settle();
        settle();
    }
};

TEST_F(SourceControlMerge, ConflictsFromTheBranchListToTheFinishedMerge) {
    TTestRepo repo;
    mergeTheirs(repo);
    EXPECT_TRUE(questions.contains("Merge Branch: Are you sure you want to merge branch \"theirs\" into your current "
                                   "branch \"main\"?"));
    EXPECT_TRUE(logged("Merging branch \"theirs\" into \"main\"..."));
    EXPECT_GE(host->saves, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Merge with conflicts: The merge is not finished: 2 file(s) were changed both "
                                       "here and in what you are merging, and Git cannot decide.\n\nThey are in the "
                                       "Unstaged list"));
    // The conflict-free file the merge brought in is reloaded; the conflicts are not.
    EXPECT_EQ(host->reloads, QStringList{"quiet:c.kvo"});
    EXPECT_TRUE(control->MergeBarVisible());
    EXPECT_EQ(control->MergeLabel(), "Merge in progress: 2 files with conflicts");
    EXPECT_FALSE(control->FinishMergeEnabled());
    EXPECT_EQ(unstaged().mid(0, 2), (QStringList{"a.kvo=Conflict", "b.kvo=Conflict"}));

    // Stage All leaves the conflicts where they are.
    control->StageAll();
    settle();
    EXPECT_EQ(unstaged().mid(0, 2), (QStringList{"a.kvo=Conflict", "b.kvo=Conflict"}));
    EXPECT_TRUE(repo.porcelain().contains("UU a.kvo"));

    control->KeepSide(entry("a.kvo"), false);
    settle();
    EXPECT_TRUE(logged("Conflict resolved, kept theirs: a.kvo"));
    EXPECT_EQ(repo.read("a.kvo"), "theirs\n");
    EXPECT_EQ(control->MergeLabel(), "Merge in progress: 1 file with conflicts");

    // Marks left in the file: asked, and No leaves it in conflict.
    answer = false;
    questions.clear();
    control->MarkResolved(entry("b.kvo"));
    settle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], "Mark as resolved: \"b.kvo\" still has the conflict marks that Git wrote in it "
                            "(<<<<<<<, =======, >>>>>>>). Mark it as resolved anyway?");
    EXPECT_TRUE(repo.porcelain().contains("UU b.kvo"));
    // Stage on the conflict asks the same question.
    control->Stage({rowOf(control->Unstaged, "b.kvo")});
    settle();
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(repo.porcelain().contains("UU b.kvo"));

    repo.write("b.kvo", "fixed by hand\n=======\n");
    questions.clear();
    control->MarkResolved(entry("b.kvo"));
    settle();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(logged("Marked as resolved: b.kvo"));
    EXPECT_EQ(control->MergeLabel(), "Merge in progress: no conflicts left");
    EXPECT_TRUE(control->FinishMergeEnabled());

    control->FinishMerge();
    settle();
    EXPECT_TRUE(logged("Merge finished."));
    EXPECT_FALSE(control->MergeBarVisible());
    EXPECT_EQ(repo.git({"log", "-1", "--format=%p"}).trimmed().split(' ').size(), 2);
}

TEST_F(SourceControlMerge, AbortMergeAsksAndReloadsWhatItTouched) {
    TTestRepo repo;
    mergeTheirs(repo);
    host->reloads.clear();
    answer = false;
    control->AbortMerge();
    settle();
    EXPECT_TRUE(control->MergeBarVisible());
    answer = true;
    control->AbortMerge();
    settle();
    EXPECT_TRUE(logged("Merge aborted."));
    EXPECT_FALSE(control->MergeBarVisible());
    EXPECT_EQ(repo.read("a.kvo"), "mine\n");
    ASSERT_EQ(host->reloads.size(), 1);
    EXPECT_TRUE(host->reloads[0].startsWith("quiet:"));
    EXPECT_TRUE(host->reloads[0].contains("a.kvo") && host->reloads[0].contains("c.kvo"));
}

TEST_F(SourceControlMerge, KeepMineFailsWithTheDialogAndTheFileStays) {
    TTestRepo repo;
    mergeTheirs(repo);
    messages.clear();
    const QByteArray before = repo.read("a.kvo");
    TGitStandIn standIn(R"(for a in "$@"; do [ "$a" = "--ours" ] && { echo "fatal: index.lock exists" >&2; exit 128; }; done
exec "$REAL_GIT" "$@")");
    control->KeepSide(entry("a.kvo"), true);
    settle();
    EXPECT_EQ(messages, QStringList{"Resolve conflict: Could not resolve \"a.kvo\". Git explains why in Output."});
    EXPECT_EQ(repo.read("a.kvo"), before);
    EXPECT_TRUE(repo.porcelain().contains("UU a.kvo"));
}

TEST_F(SourceControlMerge, DiscardAsksAndNamesUnsavedChanges) {
    TTestRepo repo;
    repo.write("a.kvo", "a\n");
    repo.commitAll();
    repo.write("a.kvo", "changed\n");
    open(repo.folder);
    host->unsaved << "a.kvo";
    answer = false;
    control->DiscardFile("a.kvo");
    settle();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith("It is open in the editor with unsaved changes: those are lost too."));
    EXPECT_EQ(repo.read("a.kvo"), "changed\n");
    answer = true;
    control->DiscardFile("a.kvo");
    settle();
    EXPECT_EQ(repo.read("a.kvo"), "a\n");
    EXPECT_TRUE(logged("Changes discarded: a.kvo"));
    EXPECT_EQ(host->reloads, QStringList{"quiet:a.kvo"});
    EXPECT_GE(host->viewerCloses, 1);
}

// The default host: documents found by their path below the project, and a
// document with unsaved changes asked about instead of kept silently.
namespace {
class TFakeEditor : public IDocumentEditor {
public:
    bool IsOpen(TProjectNode*) override { return true; }
    bool IsModified(TProjectNode* node) override { return modified.contains(node); }
    void Reload(TProjectNode* node, bool) override { reloaded << node->FilePathRelative; }
    QSet<TProjectNode*> modified;
    QStringList reloaded;
};
}  // namespace

TEST_F(SourceControlMerge, DefaultHostReloadsByRelativePathAndAsksAboutUnsaved) {
    auto editor = std::make_shared<TFakeEditor>();
    TIdeSubsystem s;
    s.Name = "fake-code";
    s.Documents.push_back(TDocumentKind{"code", {pntCode}, {"kvo"}, editor});
    RegisterIdeSubsystem(s);
    manager->ProjectName = "Demo";
    auto root = std::make_unique<TProjectNode>();
    root->Name = root->FileName = "Code";
    TProjectNode* rootNode = manager->AddRootNode(std::move(root));
    auto make = [&](const QString& rel) {
        auto n = std::make_unique<TProjectNode>();
        n->SetNodeType(pntCode);
        n->FileName = "main.kvo";
        n->Name = "main";
        n->FilePathRelative = rel;
        TProjectNode* raw = n.get();
        rootNode->AddChild(std::move(n));
        return raw;
    };
    make("Code\\main.kvo");
    TProjectNode* nested = make("Code\\old\\main.kvo");
    editor->modified.insert(nested);

    ISourceControlHost defaults;
    EXPECT_TRUE(defaults.HasUnsavedChanges("Code/old/main.kvo"));
    EXPECT_FALSE(defaults.HasUnsavedChanges("Code/main.kvo"));
    answer = false;
    defaults.ReloadChangedFiles({"Code/old/main.kvo", "Code/main.kvo"}, true);
    EXPECT_EQ(editor->reloaded, QStringList{"Code\\main.kvo"});
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Reload Source File: File \"main\" has changed on disk."));
    answer = true;
    defaults.ReloadChangedFiles({"Code/old/main.kvo"}, true);
    EXPECT_EQ(editor->reloaded, (QStringList{"Code\\main.kvo", "Code\\old\\main.kvo"}));
    ClearIdeSubsystems();
}

TEST_F(SourceControlMerge, AnUnsavedDocumentTheMergeChangedIsAskedAbout) {
    auto editor = std::make_shared<TFakeEditor>();
    TIdeSubsystem s;
    s.Name = "fake-code";
    s.Documents.push_back(TDocumentKind{"code", {pntCode}, {"kvo"}, editor});
    RegisterIdeSubsystem(s);
    auto root = std::make_unique<TProjectNode>();
    root->Name = root->FileName = "root";
    TProjectNode* rootNode = manager->AddRootNode(std::move(root));
    auto c = std::make_unique<TProjectNode>();
    c->SetNodeType(pntCode);
    c->Name = "c";
    c->FileName = "c.kvo";
    c->FilePathRelative = "c.kvo";
    editor->modified.insert(c.get());
    rootNode->AddChild(std::move(c));
    control->SetHost(nullptr);  // the default host, on the registry's editors

    TTestRepo repo;
    PrepareConflict(repo);
    open(repo.folder);
    answer = true;
    control->MergeBranch(branchRow("theirs"));
    settle();
    settle();
    EXPECT_TRUE(questions.contains("Reload Source File: File \"c\" has changed on disk. Do you want to reload it? "
                                   "Your unsaved changes in it are lost."));
    EXPECT_EQ(editor->reloaded, QStringList{"c.kvo"});
    ClearIdeSubsystems();
}
