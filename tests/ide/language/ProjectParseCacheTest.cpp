// The project manager's parsed-source cache with the real language model, on
// a project folder on disk: stamps, refreshes, external sources, the type
// inference protocol, and the semantic pass over the project.
#include "LanguageTestSupport.h"
#include "language/uLanguageModel.h"
#include "language/uProjectCodeScan.h"
#include "language/uProjectSemantics.h"
#include "language/uTypeInferenceTable.h"
#include "shell/uProjectManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace langtest;

namespace {

// Gives each test a temporary project folder and a manager working on it, with the real language
// model installed globally for the length of the test. Files are written to disk first and then
// added as nodes, so stamps and refreshes work on real files.
class ProjectParseCacheTest : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        SetLanguageModel(&Model);
        ASSERT_TRUE(Dir.isValid());
        // The canonical form resolves symbolic links in the temporary path, so paths built from
        // Folder are already in resolved form.
        Folder = QFileInfo(Dir.path()).canonicalFilePath();
        Manager = std::make_unique<TProjectManager>();
        Manager->ProjectFolder = Folder;
        Manager->CreateDefaultTree();
    }
    void TearDown() override {
        // The manager goes first, while the model is still installed; the model itself is a member
        // and lives until the fixture is destroyed.
        Manager.reset();
        SetLanguageModel(nullptr);
        LanguageTest::TearDown();
    }
    // Creates the folders on the way, replaces an existing file and returns the absolute path. The
    // QFile closes on return, so a refresh called next reads the full text.
    QString Write(const QString& relative, const QByteArray& text) {
        const QString path = Folder + "/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        return path;
    }
    // Needs the "Code" folder node that CreateDefaultTree made in SetUp, as the lookup result is
    // dereferenced directly.
    TProjectNode* AddCode(const QString& relative, const QByteArray& text) {
        return Manager->AddCodeFile(Write(relative, text), Manager->FindFolderByName("Code")->ID);
    }
    // Gives the kind and type name, such as "Class Ship", that the inference table holds for a
    // Root name as seen from column 1 of the line, or "-" when there is no table or no entry.
    std::string TypeAt(const std::string& name, int fileId, int line) {
        auto* table = dynamic_cast<TTypeInferenceTable*>(Manager->TypeTable.get());
        TTypeInferenceEntry e;
        if (!table || !table->FindEntry(name, "Root", line, 1, fileId, e)) return "-";
        return std::string(KindCaption(e.Kind)) + " " + e.TypeName;
    }
    // Returns the first top-level name as a sign of which text was parsed last; a node without a
    // symbol tree, or with an empty one, gives an empty name.
    static std::string FirstName(const TProjectNode* node) {
        auto* tree = dynamic_cast<const TSymbolNode*>(node->AST.get());
        return tree && !tree->Children.empty() ? tree->Children[0]->Name : "";
    }

    TKivoLanguageModel Model;
    QTemporaryDir Dir;
    QString Folder;
    std::unique_ptr<TProjectManager> Manager;
};

TEST_F(ProjectParseCacheTest, StampsSeeTouchesSameSizeRewritesAndDeletions) {
    TProjectNode* a = AddCode("Code/a.kvo", "var alpha = 1\n");
    Manager->ParseAllCodeNodes();
    ASSERT_TRUE(a->AST);
    EXPECT_FALSE(a->IsASTDirty);
    EXPECT_EQ(FirstName(a), "alpha");
    EXPECT_FALSE(Manager->RefreshChangedFiles());
    // A rewrite of the same size half a second later.
    QThread::msleep(500);
    // alpha and gamma have the same length, so the size cannot reveal this change. The
    // modification time has to, and half a second may fall within the same whole second, so the
    // stamp needs finer resolution than that.
    Write("Code/a.kvo", "var gamma = 1\n");
    EXPECT_TRUE(Manager->RefreshChangedFiles());
    EXPECT_EQ(FirstName(a), "gamma");
    // A touch without change of content.
    QFile f(a->FullPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The time moves five seconds ahead while the bytes stay the same. The first refresh counts
    // that as a change and takes over the new stamp, so the second one finds nothing.
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    EXPECT_TRUE(Manager->RefreshChangedFiles());
    EXPECT_FALSE(Manager->RefreshChangedFiles());
    // A deleted file keeps its last tree and is not parsed again.
    QFile::remove(a->FullPath);
    EXPECT_EQ(uProjectManager::GetFileStamp(a->FullPath), "");
    EXPECT_FALSE(Manager->RefreshChangedFiles());
    EXPECT_EQ(FirstName(a), "gamma");
    // The node is left to the editor while it holds unsaved changes.
    Write("Code/a.kvo", "var delta = 22\n");
    // While the hook claims the node, the refresh must neither read the file nor take over its
    // stamp; otherwise the change would be lost and the last refresh, after the hook is cleared,
    // would return false. The hook is global and captures a, so it has to be reset before the test
    // ends.
    NodeEditedHook = [a](TProjectNode* n) { return n == a; };
    EXPECT_FALSE(Manager->RefreshChangedFiles());
    NodeEditedHook = nullptr;
    EXPECT_TRUE(Manager->RefreshChangedFiles());
}

TEST_F(ProjectParseCacheTest, ATreeWithSyntaxErrorsKeepsItsFacts) {
    TProjectNode* a = AddCode("Code/a.kvo", "class Ship\nend\nvar s = Ship()\nvar n = 1\n");
    Manager->ParseAllCodeNodes();
    EXPECT_EQ(TypeAt("s", a->ID, 5), "Class Ship");
    QThread::msleep(20);
    // Drops s and leaves an unfinished expression in the same write, so a purge of s would show up
    // at once.
    Write("Code/a.kvo", "class Ship\nend\nvar n = 1 +\n");
    EXPECT_TRUE(Manager->RefreshChangedFiles());
    EXPECT_TRUE(ErrorManager().HasSyntaxErrors(a->ID));
    EXPECT_EQ(TypeAt("s", a->ID, 5), "Class Ship");  // neither replaced nor purged while broken
    QThread::msleep(20);
    Write("Code/a.kvo", "class Ship\nend\nvar n = 1\n");
    EXPECT_TRUE(Manager->RefreshChangedFiles());
    EXPECT_FALSE(ErrorManager().HasSyntaxErrors(a->ID));
    // The entry for s goes away only now that the file parses without errors, since its
    // declaration is no longer there.
    EXPECT_EQ(TypeAt("s", a->ID, 5), "-");
    EXPECT_EQ(TypeAt("n", a->ID, 5), "Integer Integer");
}

TEST_F(ProjectParseCacheTest, RebuildCountsCleanFilesOnlyUpdateCountsDirtyOnesToo) {
    TProjectNode* a = AddCode("Code/a.kvo", "var p = P(1, 2)\n");
    TProjectNode* b = AddCode("Code/b.kvo", "struct P\n  var x, y\nend\n");
    Manager->ParseAllCodeNodes();
    // P is declared in b and called in a, so the result shows whether b's tree took part in the
    // inference.
    EXPECT_EQ(TypeAt("p", a->ID, 2), "Struct P");
    b->IsASTDirty = true;  // an editor holds a newer text
    Manager->RebuildTypeInference();
    // With b left out nothing says that P is a struct, and the call P(1, 2) falls back to a class
    // of that name.
    EXPECT_EQ(TypeAt("p", a->ID, 2), "Class P");
    // The update for a also takes in b's tree, dirty or not, so P is a struct again although b is
    // still marked dirty.
    Manager->UpdateTypeInference(a);
    EXPECT_EQ(TypeAt("p", a->ID, 2), "Struct P");
}

TEST_F(ProjectParseCacheTest, ExternalSourcesAreNodesOfTheirOwn) {
    const QString outside = Write("shared/lib.kvo", "func helper()\nend\n");
    const QString upper = Write("shared/Lib.kvo", "func other()\nend\n");
    Write("shared/notes.txt", "x");
    TProjectNode* first = Manager->GetExternalCodeNode(outside);
    ASSERT_TRUE(first);
    // External nodes are numbered downwards from -1000. The repeated requests below return the
    // same node without using up a number, so the next file gets -1001.
    EXPECT_EQ(first->ID, -1000);
    EXPECT_EQ(Manager->GetExternalCodeNode(outside), first);
    // The path is normalised before the lookup, so the detour through ".." finds the existing
    // node.
    EXPECT_EQ(Manager->GetExternalCodeNode(Folder + "/shared/../shared/lib.kvo"), first);
    // Another letter case is another file on this disk.
    TProjectNode* second = Manager->GetExternalCodeNode(upper);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ID, -1001);
    // Neither a file with another extension nor a path that does not exist gets a node.
    EXPECT_EQ(Manager->GetExternalCodeNode(Folder + "/shared/notes.txt"), nullptr);
    EXPECT_EQ(Manager->GetExternalCodeNode(Folder + "/shared/none.kvo"), nullptr);
    EXPECT_TRUE(Manager->IsExternalNode(first));
}

TEST_F(ProjectParseCacheTest, TheSemanticPassOverTheProject) {
    // fromExt is found through the import of a file outside the project. That file's own call of
    // alsoMissing is absent from the expected list: an external source supplies definitions but
    // gets no findings of its own.
    TProjectNode* main = AddCode("Code/main.kvo", "import \"lib/a.kvo\"\nimport \"../shared/ext.kvo\"\nfromExt()\nmissing()\n");
    AddCode("Code/lib/a.kvo", "import \"b.kvo\"\n");
    AddCode("Code/lib/b.kvo", "import \"a.kvo\"\n");
    Write("shared/ext.kvo", "func fromExt()\n  alsoMissing()\nend\n");
    Manager->MainFileID = main->ID;
    ParseAndCheckProject(*Manager);
    std::vector<std::string> seen;
    for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics())
        seen.push_back(QFileInfo(QString::fromStdString(r.FileName)).fileName().toStdString() + ":" +
                       std::to_string(r.Line) + " " + r.Message);
    // Sorted, so the comparison does not depend on the order in which files are checked.
    std::sort(seen.begin(), seen.end());
    // Each file of the cycle gets the finding on its import line, with the chain starting at the
    // file it imports: a imports b, hence b, a, b. main imports a but is not part of the cycle and
    // gets none.
    EXPECT_EQ(seen, (std::vector<std::string>{"a.kvo:1 Circular import detected: b.kvo -> a.kvo -> b.kvo",
                                              "b.kvo:1 Circular import detected: a.kvo -> b.kvo -> a.kvo",
                                              "main.kvo:4 Call \"missing\" is not defined."}));
    // Mended on disk: the next pass finds nothing.
    QThread::msleep(20);
    Write("Code/main.kvo", "import \"../shared/ext.kvo\"\nfromExt()\n");
    Write("Code/lib/b.kvo", "var b = 1\n");
    // No refresh is called beforehand, so the pass itself must notice the two rewritten files.
    RunProjectSemanticPass(*Manager);
    EXPECT_TRUE(ErrorManager().GetAllDiagnostics().empty());
}

// A re-check keeps the findings of files whose inputs did not change; each
// pass must still find exactly what a first check of the same files finds.
TEST_F(ProjectParseCacheTest, ARecheckFindsWhatAFirstCheckFinds) {
    Manager->UseLanguageModel();
    TProjectNode* main = AddCode("Code/main.kvo", "import \"lib.kvo\"\nvar shared\ng(1)\nshared()\n");
    AddCode("Code/lib.kvo", "func g(a)\nend\n");
    AddCode("Code/other.kvo", "var shared = 5\nnope()\n");
    Manager->MainFileID = main->ID;
    auto diagnostics = [] {
        std::vector<std::string> seen;
        for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics())
            seen.push_back(QFileInfo(QString::fromStdString(r.FileName)).fileName().toStdString() + ":" +
                           std::to_string(r.Line) + " " + r.Message);
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    auto pass = [&] {
        RunProjectSemanticPass(*Manager);
        return diagnostics();
    };
    // What a first check finds: the tracker keeps nothing from an earlier pass.
    auto fresh = [&] {
        // A second manager on the same folder has no earlier parse or findings and so gives the
        // reference answer. Both managers report to the one global error manager, which is why it
        // is emptied around the check.
        TProjectManager again;
        again.ProjectFolder = Folder;
        again.CreateDefaultTree();
        again.UseLanguageModel();
        for (const char* name : {"main.kvo", "lib.kvo", "other.kvo"}) {
            TProjectNode* n = again.AddCodeFile(Folder + "/Code/" + name, again.FindFolderByName("Code")->ID);
            if (QString(name) == "main.kvo") again.MainFileID = n->ID;
        }
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        ParseAndCheckProject(again);
        // Copied before the records are cleared, since the error manager is about to be used
        // again.
        const std::vector<std::string> seen = diagnostics();
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        // Puts the first manager's findings back, so that the next pass starts from its own
        // records and not from an empty list.
        ParseAndCheckProject(*Manager);
        return seen;
    };
    ParseAndCheckProject(*Manager);
    const std::vector<std::string> first = diagnostics();
    EXPECT_EQ(first, (std::vector<std::string>{"lib.kvo:1 Empty code block detected.",
                                               "main.kvo:4 Identifier \"shared\" of Integer \"Integer\" is not callable.",
                                               "other.kvo:2 Call \"nope\" is not defined."}));
    // Nothing changed on disk, yet all three findings must still be there.
    EXPECT_EQ(pass(), first);
    struct Edit {
        const char* File;
        const char* Text;
    } edits[] = {
        // An imported file's change reaches its importer.
        {"lib.kvo", "func g(a, b)\nend\n"},
        // Another file's global fact reaches a file that does not import it.
        {"other.kvo", "var shared = \"text\"\nnope()\n"},
        // The file's own change; the others keep theirs.
        {"main.kvo", "import \"lib.kvo\"\nvar shared\ng(1, 2)\n"},
        {"other.kvo", "var shared = 5\n"},
    };
    // The edits build on each other: after the first, main still calls g(1) although g takes two
    // parameters, and the third brings the call in line.
    for (const Edit& e : edits) {
        QThread::msleep(20);
        Write(QString("Code/") + e.File, e.Text);
        // Taken before fresh() runs, because fresh() checks the first manager again; as two
        // arguments of one macro their order would not be fixed.
        const std::vector<std::string> rechecked = pass();
        EXPECT_EQ(rechecked, fresh()) << e.File << ": " << e.Text;
    }
}

TEST_F(ProjectParseCacheTest, CodeScanListsFilesAndAffixedWords) {
    // SceneTitle stands in a comment and is still collected. ActorHeroCopy occurs twice but is
    // listed once, and ActorCopy is left out because nothing stands between prefix and suffix.
    AddCode("Code/main.kvo", "// SceneTitle in a comment\nvar ActorHeroCopy = 1\nActorHeroCopy = ActorCopy\n");
    // Written to disk but not added to the tree, so the listing must walk the folders; the
    // upper-case extension counts. The lower-case actorHeroCopy shows that affixes are matched by
    // case.
    Write("Code/sub/Game.KVO", "var actorHeroCopy = SceneEnd + Scene\n");
    Write("Code/notes.txt", "SceneNotes");
    Write("Code/SceneRuntime.gen.kvo", "SceneGenerated");
    // The link leads back to the folder that contains it. A walk that followed it would list the
    // same files again or not end.
    QFile::link(Folder + "/Code", Folder + "/Code/sub/loop");
    QStringList files;
    ProjectCodeScan::ListProjectCodeFiles(Manager.get(), files);
    QStringList names;
    for (const QString& f : files) names.append(QFileInfo(f).fileName());
    names.sort();
    EXPECT_EQ(names, (QStringList{"Game.KVO", "SceneRuntime.gen.kvo", "main.kvo"}));
    QStringList actors;
    ProjectCodeScan::CollectAffixedIdentifiers(Manager.get(), "Actor", "Copy", "Actors.gen.kvo", actors);
    EXPECT_EQ(actors, QStringList{"ActorHeroCopy"});
    QStringList scenes;
    // The file named in the fourth argument is skipped, so SceneGenerated does not appear; the
    // bare word Scene has nothing after the prefix and does not count either.
    ProjectCodeScan::CollectAffixedIdentifiers(Manager.get(), "Scene", "", "SceneRuntime.gen.kvo", scenes);
    scenes.sort();
    EXPECT_EQ(scenes, (QStringList{"SceneEnd", "SceneTitle"}));
    QStringList none;
    // A null manager is accepted and yields an empty list.
    ProjectCodeScan::CollectAffixedIdentifiers(nullptr, "Scene", "", "", none);
    EXPECT_TRUE(none.isEmpty());
}

}  // namespace
