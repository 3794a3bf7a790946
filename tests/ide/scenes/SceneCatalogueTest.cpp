// The reserved words held against the compiler's and the VM's own names, the
// key names and the variable-name check; and the catalogue built once when
// many threads ask for it at the same moment.
#include "SceneTestSupport.h"

#include "KVToken.h"
#include "NativeArities.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace uSceneComponents;

TEST(ReservedWords, TheToolsOwnWordsAreReserved) {
    ASSERT_EQ(keywordTypes().size(), 48u);
    for (const auto& [word, type] : keywordTypes())
        EXPECT_TRUE(IsReservedWord(QString::fromUtf8(word.data(), qsizetype(word.size())))) << word;
    EXPECT_EQ(nativeArities().size(), 24u);
    for (const auto& [name, arities] : nativeArities()) EXPECT_TRUE(IsReservedWord(QString::fromStdString(name))) << name;
    // The VM's further global functions, and ASCII case ignored.
    for (const char* word : {"cls", "INK", "Paper", " vlenght ", "on", "Func"}) EXPECT_TRUE(IsReservedWord(word)) << word;
    for (const char* word : {"vlength", "", "   ", "score", "ends", "inky"}) EXPECT_FALSE(IsReservedWord(word)) << word;
}

TEST(ReservedWords, KeyNamesAndVariableNames) {
    QStringList keys = {"stale"};
    FillKeyNames(keys);
    EXPECT_EQ(keys.size(), 11 + 26 + 10);
    EXPECT_EQ(keys.first(), "LEFT");
    EXPECT_EQ(keys.last(), "9");
    for (const char* key : {"left", " space ", "Q", "7"}) EXPECT_TRUE(IsKeyName(key)) << key;
    for (const char* key : {"F1", "", "LEFTS", "\xc3\xa9"}) EXPECT_FALSE(IsKeyName(key)) << key;

    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"score", ""},
        {" _lives2 ", ""},
        {"", "Give the variable a name first."},
        {"  ", "Give the variable a name first."},
        {"2lives", "A variable name has to start with a letter."},
        {"max hp", "A variable name can only have letters, digits and \"_\"."},
        {"caf\xc3\xa9", "A variable name can only have letters, digits and \"_\"."},
        {" End ", "\"End\" is a reserved word of the KIVO language. Pick another name."},
        {"ink", "\"ink\" is a reserved word of the KIVO language. Pick another name."},
    };
    for (const auto& c : cases) {
        QString message = "old";
        EXPECT_EQ(CheckVariableName(QString::fromUtf8(c.name), message), *c.message == 0) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
}

// ctest runs each case in a process of its own, so the catalogue is not
// built yet when the threads start.
TEST(CatalogueThreads, FirstCallsFromManyThreadsSeeOneWholeCatalogue) {
    constexpr int Threads = 16;
    std::atomic<int> waiting{Threads};
    struct TSeen {
        size_t behaviours = 0, actions = 0, transitions = 0, pieces = 0;
        bool found = false, reserved = false;
        const void* list = nullptr;
    };
    std::vector<TSeen> seen(Threads);
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; ++i)
        threads.emplace_back([&, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) std::this_thread::yield();
            TSeen& s = seen[size_t(i)];
            TSceneComponentDef def;
            s.found = FindBehaviourDef("spawner", def) && def.StepsWhenOff;
            s.behaviours = BehaviourDefs().size();
            s.actions = RuleActionDefs().size();
            s.transitions = TransitionDefs().size();
            s.pieces = PreludePieces().size();
            s.reserved = IsReservedWord("while");
            s.list = &BehaviourDefs();
        });
    for (auto& t : threads) t.join();
    for (const TSeen& s : seen) {
        EXPECT_EQ(s.behaviours, 12u);
        EXPECT_EQ(s.actions, 13u);
        EXPECT_EQ(s.transitions, 4u);
        EXPECT_EQ(s.pieces, 25u);
        EXPECT_TRUE(s.found);
        EXPECT_TRUE(s.reserved);
        EXPECT_EQ(s.list, &BehaviourDefs());
    }
}

// A definition a lookup hands out shares its fields with the catalogue until
// it is changed: a change to the copy (its fields edited, one added, one
// copy of it changed again) leaves the catalogue and the other copies alone.
TEST(CatalogueCopies, AChangedCopyLeavesTheCatalogueAndOtherCopiesAlone) {
    TSceneComponentDef copy;
    ASSERT_TRUE(FindBehaviourDef("patrol", copy));
    const TSceneComponentDef& listed = BehaviourDefs()[1];
    ASSERT_EQ(listed.Id, "patrol");
    const size_t fields = listed.Fields.size();
    const QString key = listed.Fields[0].Key, value = listed.Fields[0].DefaultValue;
    ASSERT_EQ(copy.Fields.size(), fields);
    TSceneComponentDef second = copy;
    copy.Fields[0].DefaultValue = "changed";
    copy.Fields.push_back(SceneField("extra", "Extra", sfkNumber, sfeNumber, "1"));
    EXPECT_EQ(copy.Fields.size(), fields + 1);
    EXPECT_EQ(copy.Fields[0].DefaultValue, "changed");
    EXPECT_EQ(listed.Fields.size(), fields);
    EXPECT_EQ(listed.Fields[0].DefaultValue, value);
    EXPECT_EQ(second.Fields.size(), fields);
    EXPECT_EQ(second.Fields[0].DefaultValue, value);
    for (auto& f : second.Fields) f.Hidden = true;
    EXPECT_FALSE(listed.Fields[0].Hidden);
    TSceneComponentDef again;
    ASSERT_TRUE(FindBehaviourDef("PATROL", again));
    EXPECT_EQ(again.Fields.size(), fields);
    EXPECT_EQ(again.Fields[0].Key, key);
    EXPECT_EQ(again.Fields[0].DefaultValue, value);
    EXPECT_FALSE(FindBehaviourDef("nothing", again));
    EXPECT_TRUE(again.Fields.empty());
    EXPECT_TRUE(again.Id.isEmpty());
}

// Every global function KivoVM defines at start is a reserved word: a name
// the generated text defined globally would replace it for the program.
std::vector<std::string> VmGlobalNames();

TEST(ReservedWords, EveryGlobalOfTheVmIsReserved) {
    const std::vector<std::string> names = VmGlobalNames();
    EXPECT_GE(names.size(), 24u);
    for (const std::string& name : names) EXPECT_TRUE(IsReservedWord(QString::fromStdString(name))) << name;
}
