/*
 * Checks the IDE's keyword, builtin and constant tables against the compiler's own, and pins some
 * entries by value. The compiler's tables drive the loops, while the size comparisons catch
 * entries that exist on the IDE side alone. Words are also run through TLexer, so an entry that
 * the lexer does not act on fails too.
 */
#include "language/uBaseDefinitions.h"

#include "KVToken.h"
#include "NativeArities.h"
#include "PredefinedConstants.h"
#include "language/KIVOLexer.h"

#include <gtest/gtest.h>

namespace {

// Judges a word by its first token alone; the rest of the input is never read.
TTokenType LexOne(const std::string& word) {
    TLexer lexer(-1, "", word, false);
    return lexer.NextToken()->Kind;
}

// Every word gives the same answer in the IDE and in KivoCompiler.
TEST(LanguageTables, EveryWordAgreesWithTheCompiler) {
    EXPECT_EQ(KeywordTable().size(), keywordTypes().size());
    for (const auto& [word, type] : keywordTypes()) {
        const TTokenType mine = LexOne(std::string(word));
        EXPECT_NE(mine, ttUnknown) << word;
        EXPECT_NE(mine, ttIdentifier) << word;
        EXPECT_EQ(mine, TokenTypeOfCompilerToken(type)) << word;
    }
    EXPECT_EQ(BuiltinFunctionTable().size(), nativeArities().size());
    for (const auto& [name, counts] : nativeArities()) {
        EXPECT_EQ(LexOne(name), ttNativeStd) << name;
        // Stops the test here with the name printed, because at() on the next line throws for an
        // absent key.
        ASSERT_TRUE(BuiltinFunctionTable().count(name)) << name;
        EXPECT_EQ(BuiltinFunctionTable().at(name), std::vector<std::int32_t>(counts.begin(), counts.end())) << name;
    }
    EXPECT_EQ(CoreConstantTable().size(), predefinedConstants().size());
    for (const PredefinedConstant& c : predefinedConstants()) {
        ASSERT_TRUE(CoreConstantTable().count(c.name)) << c.name;
        EXPECT_EQ(CoreConstantTable().at(c.name), c.isFloat ? ntFloat : ntInteger) << c.name;
    }
}

TEST(LanguageTables, WordsAreCaseSensitiveAndTheCompilersOwn) {
    for (const char* w : {"Var", "IF", "Print", "append"}) EXPECT_EQ(LexOne(w), ttIdentifier) << w;
    EXPECT_EQ(LexOne("div"), ttDiv);
    EXPECT_EQ(LexOne("mod"), ttMod);
    EXPECT_EQ(LexOne("not"), ttNot);
    // Accepted argument counts are listed one by one, so random may be called with 0, 1 or 2
    // arguments.
    EXPECT_EQ(BuiltinFunctionTable().at("random"), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(BuiltinFunctionTable().at("print"), (std::vector<std::int32_t>{-1}));
    EXPECT_EQ(BuiltinFunctionTable().at("rgb"), (std::vector<std::int32_t>{3}));
    EXPECT_EQ(CoreConstantTable().at("PI"), ntFloat);
    for (const char* c : {"ERR_TYPE_MISMATCH", "ERR_KEY_NOT_FOUND", "ERR_TIME_OUT", "HIGH"})
        EXPECT_EQ(CoreConstantTable().count(c), 1u) << c;
    for (const char* c : {"ERR_INVALID_TYPE", "ERR_TIMEOUT", "ERR_SYSTEM_ERROR"})
        EXPECT_EQ(CoreConstantTable().count(c), 0u) << c;
    // The numbers themselves are fixed: a token kind inserted ahead of ttUnknown shifts both
    // values and fails here.
    EXPECT_EQ(ttUnknown, 87);
    EXPECT_EQ(ttRef, 88);
}

}  // namespace
