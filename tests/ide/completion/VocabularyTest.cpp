// The completion vocabulary against the compiler's and the VM's own tables:
// a word the language gains or loses shows here. No Qt in this file: the VM's
// headers use names that Qt takes for macros.
#include "editor/uCodeCompletionCore.h"

#include "KVToken.h"
#include "NativeArities.h"
#include "PredefinedConstants.h"
#include "core/object.h"
#include "core/vm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// Collects the words the language really knows and holds the editor's vocabulary against them.
// Function names come from the arity table and from the globals of a freshly started VM, keywords
// and constants from the compiler's tables. The tests compare both sides, add a word to each side
// to see the difference reported, and check the order of the error codes.
TVocabularyNames RuntimeNames() {
    TVocabularyNames n;
    // The set merges names found in both sources, so each is counted once.
    std::set<std::string> functions;
    for (const auto& [name, counts] : nativeArities()) functions.insert(name);
    // The globals exist only between init_vm and free_vm, so the names are copied out as strings
    // before the VM is freed.
    init_vm();
    for (int32_t i = 0; i < vm.globals.capacity; ++i) {
        const Entry& e = vm.globals.entries[i];
        if (is_string(e.key)) functions.insert(as_string(e.key)->chars());
    }
    free_vm();
    n.Functions.assign(functions.begin(), functions.end());
    for (const auto& [word, type] : keywordTypes()) n.Keywords.emplace_back(word);
    for (const PredefinedConstant& c : predefinedConstants()) n.Constants.emplace_back(c.name);
    return n;
}

TEST(CompletionVocabulary, HoldsExactlyTheLanguagesWords) {
    const TVocabularyNames runtime = RuntimeNames();
    EXPECT_EQ(runtime.Functions.size(), 27u);
    EXPECT_EQ(runtime.Keywords.size(), 48u);
    // The vocabulary goes first and the runtime second; the messages depend on that order.
    const std::vector<std::string> differences = CompareVocabulary(VocabularyNames(), runtime);
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

TEST(CompletionVocabulary, TheComparisonSeesAWordAddedOnEitherSide) {
    TVocabularyNames runtime = RuntimeNames();
    runtime.Keywords.push_back("yield");
    TVocabularyNames vocabulary = VocabularyNames();
    vocabulary.Constants.push_back("ERR_SYSTEM_ERROR");
    const std::vector<std::string> differences = CompareVocabulary(vocabulary, runtime);
    EXPECT_EQ(differences, (std::vector<std::string>{"keyword missing from the vocabulary: yield",
                                                     "constant only in the vocabulary: ERR_SYSTEM_ERROR"}));
}

TEST(CompletionVocabulary, ErrorCodesComeInTheCompilersOrder) {
    std::vector<std::string> compiler;
    for (const PredefinedConstant& c : predefinedConstants())
        if (std::string(c.name).rfind("ERR_", 0) == 0) compiler.emplace_back(c.name);
    TCompletionItems items;
    TCodeCompletionCore::AddConstants(items);
    std::vector<std::string> offered;
    for (const auto& i : items)
        if (i->Kind == "Error code") offered.push_back(i->Name);
    // Comparing the vectors checks the order as well as the names.
    EXPECT_EQ(offered, compiler);
}

}  // namespace
