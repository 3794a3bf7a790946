/*
 * Runs short source texts through TLexer and compares the kinds, texts, positions and errors that
 * come back. Most tests use Lex, which drains a lexer into plain copies; those about peeking,
 * earlier tokens or the end of the text drive a lexer themselves. Errors are read through the
 * fixture instead of the lexer, so a loop over faulty sources has to call SetUp before each one to
 * start with an empty list.
 */
#include "LanguageTestSupport.h"

#include "language/KIVOLexer.h"

using langtest::kFile;

namespace {

// A copy of the token fields under test. The lexer's own tokens live for a short time, so a list
// of pointers to them could not be compared afterwards.
struct Lexed {
    TTokenType Kind;
    std::string Text;
    std::int32_t Line, Column, EndColumn;
};

// The end-of-file token stops the loop and is left out of the result, so the size counts real
// tokens. EmitComments has to be set before the first NextToken for a leading comment to be seen.
std::vector<Lexed> Lex(const std::string& text, bool keepLiteral = false, bool comments = false) {
    TLexer lexer(kFile, "t.kvo", text, keepLiteral);
    lexer.EmitComments = comments;
    std::vector<Lexed> out;
    for (;;) {
        const TToken* t = lexer.NextToken();
        if (t->Kind == ttEOF) break;
        out.push_back({t->Kind, t->Text, t->Line, t->Column, t->EndColumn});
    }
    return out;
}

class KivoLexer : public langtest::LanguageTest {};

// Real lines and columns start at 1, so 0 marks a token that stands nowhere in the text. Asking
// again past the end repeats it.
TEST_F(KivoLexer, EmptyTextGivesEndOfFileAtLineZeroAgainAndAgain) {
    TLexer lexer(kFile, "t.kvo", "", false);
    for (int i = 0; i < 3; ++i) {
        const TToken* t = lexer.NextToken();
        EXPECT_EQ(t->Kind, ttEOF);
        EXPECT_EQ(t->Line, 0);
        EXPECT_EQ(t->Column, 0);
    }
}

TEST_F(KivoLexer, LiteralsAndTheirTexts) {
    // Keep leaves a number as it was written, "3.50" or "0x1F"; without it the text is the value,
    // 3.5 or 1 * 16 + 15 = 31. Leading zeros go in both modes. A string loses its quotes but keeps
    // its backslashes unresolved. Native names are matched with their letter case: print is one,
    // Print is an identifier.
    struct Case {
        std::string Source;
        bool Keep;
        TTokenType Kind;
        std::string Text;
    } cases[] = {
        {"0x1F", false, ttInteger, "31"},
        {"0x1F", true, ttInteger, "0x1F"},
        {"0xFFFFFFFF", false, ttInteger, "-1"},  // hex wraps to 32 bits, as in KivoCompiler
        {"3.50", false, ttFloat, "3.5"},
        {"3.50", true, ttFloat, "3.50"},
        {"2e3", false, ttFloat, "2000"},
        {"007", true, ttInteger, "7"},
        {".5", false, ttFloat, "0.5"},
        {"2147483647", false, ttInteger, "2147483647"},
        // Beyond 32 bits a decimal literal is the float of the value written.
        {"3000000000", false, ttFloat, "3000000000"},
        {"3000000000", true, ttFloat, "3000000000"},
        {"\"a\\\"b\"", false, ttString, "a\\\"b"},
        {"print", false, ttNativeStd, "print"},
        {"Print", false, ttIdentifier, "Print"},
        {"do", false, ttDo, "do"},
        {"ref", false, ttRef, "ref"},
        {"append", false, ttIdentifier, "append"},
    };
    for (const Case& c : cases) {
        auto tokens = Lex(c.Source, c.Keep);
        // The checks below index the first token, so a wrong count has to end the test here.
        ASSERT_EQ(tokens.size(), 1u) << c.Source;
        EXPECT_EQ(tokens[0].Kind, c.Kind) << c.Source;
        EXPECT_EQ(tokens[0].Text, c.Text) << c.Source;
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KivoLexer, OperatorsAndRanges) {
    // In "1..5" the first dot is not taken as the decimal point of 1, although ".5" alone is a
    // float. "&&" comes back as two ttAndBinary tokens.
    auto t = Lex("x += 1..5 && a<<b != c");
    std::vector<TTokenType> kinds;
    for (auto& l : t) kinds.push_back(l.Kind);
    EXPECT_EQ(kinds, (std::vector<TTokenType>{ttIdentifier, ttAssign, ttInteger, ttRange, ttInteger, ttAndBinary,
                                              ttAndBinary, ttIdentifier, ttSHL, ttIdentifier, ttNeq, ttIdentifier}));
    // Compound assignment shares ttAssign with the plain one; the text alone tells them apart.
    EXPECT_EQ(t[1].Text, "+=");
}

TEST_F(KivoLexer, PositionsAreOneBasedBytesOverLfCrLfAndCr) {
    auto t = Lex("a\nbb\r\n    \"xy\"\rc");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ((std::vector<int>{t[0].Line, t[1].Line, t[2].Line, t[3].Line}), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(t[2].Column, 5);
    EXPECT_EQ(t[2].EndColumn, 7);  // the text's length, without quotes
    EXPECT_EQ(t[3].Column, 1);
    // KivoCompiler refuses a lone CR: so does the model, at the CR.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"3:9 Expecting line feed character"}));
}

// A bad hex digit is reported at the digit, and a bare 0x one column past its end: 7 for a text of
// six characters. Unterminated strings and comments point to where they open. The two bytes of an
// accented letter form one unknown token, not two.
TEST_F(KivoLexer, ErrorsWithTheirPlaces) {
    struct Case {
        std::string Source;
        std::vector<std::string> Errors;
    } cases[] = {
        {"x = 0x1G", {"1:8 Numero hexadecimal incorrecto."}},
        {"x = 0x", {"1:7 Numero hexadecimal incorrecto."}},
        {"x = 0x\ny", {"1:7 Numero hexadecimal incorrecto."}},
        {"1e", {"1:2 Se esperaba un numero en el exponente."}},
        {"1e39", {"1:4 Exponent overflow. Maximum allowed value: 38"}},
        {"'abc", {"1:1 String without terminating quotation mark: '"}},
        {"\"abc\\", {"1:1 String without terminating quotation mark: \""}},
        {"a /* open\n", {"1:3 Detected unterminated comment, expecting '*/'"}},
        {"a $ b", {"1:3 Unrecognized token: $"}},
        {"\xc3\xa9", {"1:1 Unrecognized token: \xc3\xa9"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Lex(c.Source);
        EXPECT_EQ(Errors(), c.Errors) << c.Source;
    }
    // The literal keeps its token: 0x alone is 0, 1e39 is the float written.
    SetUp();
    auto t = Lex("0x 1e39", true);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Text, "0x");
    EXPECT_EQ(t[1].Text, "1e39");
    EXPECT_EQ(t[1].Kind, ttFloat);
}

// Once it has been peeked, the unknown token stays unreported even when NextToken takes it,
// whereas "a $ b" in the test above, read without peeking, gives an error. Repeated peeks return
// the same pointer and do not move on.
TEST_F(KivoLexer, PeekedUnknownTokensAreNotReported) {
    TLexer lexer(kFile, "t.kvo", "a $", false);
    lexer.NextToken();
    EXPECT_EQ(lexer.PeekToken()->Kind, ttUnknown);
    EXPECT_EQ(lexer.PeekToken(), lexer.PeekToken());
    EXPECT_EQ(lexer.NextToken()->Kind, ttUnknown);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(KivoLexer, CommentTokens) {
    auto t = Lex("x // note it  \r\n/* a\n b */ y", false, true);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[1].Kind, ttCommentSingleLine);
    EXPECT_EQ(t[1].Text, " note it");
    EXPECT_EQ(t[2].Kind, ttCommentMultiLine);
    EXPECT_EQ(t[2].Text, " a\n b ");
    EXPECT_EQ(t[3].Line, 3);
    // Skipped when comments are not asked for.
    EXPECT_EQ(Lex("x // c\ny /* d */ z").size(), 3u);
}

TEST_F(KivoLexer, TokensLiveUntilTheSecondNextCall) {
    TLexer lexer(kFile, "t.kvo", "a b c d", false);
    TToken* a = lexer.NextToken();
    TToken* b = lexer.NextToken();
    EXPECT_EQ(lexer.Previous(), a);
    EXPECT_EQ(a->Text, "a");
    // Peeking reads c ahead of time and must not overwrite b, which is still the current token.
    lexer.PeekToken();
    EXPECT_EQ(b->Text, "b");
    EXPECT_EQ(lexer.NextToken()->Text, "c");
    EXPECT_EQ(lexer.Previous()->Text, "b");
    // The clone has a text of its own. The two calls after it move to d and then to the end, which
    // is as far as the lexer keeps the original c.
    auto clone = lexer.Current()->CloneToken();
    lexer.NextToken();
    lexer.NextToken();
    EXPECT_EQ(clone->Text, "c");
}

}  // namespace
