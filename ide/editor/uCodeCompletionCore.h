// One proposal of the completion popup, and the language's fixed vocabulary
// offered beside the program's symbols: the built-in functions, the
// predefined constants and error codes, and the keywords.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TCompletionItem {
    TCompletionItem(std::string name, std::string detail, std::string description, std::string kind,
                    std::int32_t priority)
        : Name(std::move(name)), Detail(std::move(detail)), Description(std::move(description)),
          Kind(std::move(kind)), Priority(priority) {}
    std::string Name;
    std::string Detail;
    std::string Description;
    std::string Kind;
    std::int32_t Priority;
};
using TCompletionItems = std::vector<std::unique_ptr<TCompletionItem>>;

class TCodeCompletionCore {
public:
    // Each appends after what the list holds.
    static void AddStdFunctions(TCompletionItems& items);
    static void AddConstants(TCompletionItems& items);
    static void AddKeywords(TCompletionItems& items);
};

// The vocabulary's names by group, for comparing with the compiler's and the
// VM's own tables.
struct TVocabularyNames {
    std::vector<std::string> Functions, Keywords, Constants;
};
TVocabularyNames VocabularyNames();
// What one side has and the other lacks, one line each ("keyword only in the
// vocabulary: do"); empty when both agree. The runtime side is the built-in
// functions, the keywords and the predefined constants as the tools know them.
std::vector<std::string> CompareVocabulary(const TVocabularyNames& vocabulary, const TVocabularyNames& runtime);
