/*
 * Pins down how source text turns into tokens: type, text, line and column of each, and the
 * diagnostic for text that can't be read. The table tests hand each source to scanAll and compare
 * the result, which ends with an end of file token, against the expected list. Diagnostics gather
 * in the shared errorList, so a test that counts them per case calls reset first. Later tests
 * drive KVScanner by hand to check peeking and the end of file. The last two record a scan on a
 * TokenTape and require the scanner, then the parser, to behave the same when reading the tape.
 */
#include "FrontEndTest.h"

#include "NativeArities.h"

#include <algorithm>

namespace {

// An expected token. The text is what the scanner stores, which can differ from the source: 0xFF
// is stored as 255, and a string loses its quotes.
struct Tok {
    TokenType type;
    std::string text;
};

struct StreamCase {
    std::string source;
    std::vector<Tok> tokens;  // without the end of file
};

// Adds nothing to FrontEnd; the separate name puts these tests in a group of their own.
class Scanner : public FrontEnd {};

TEST_F(Scanner, TokenStreams) {
    const std::vector<StreamCase> cases = {
        {"a+=1", {{TOKEN_IDENT, "a"}, {TOKEN_ASSIGN, "+="}, {TOKEN_INT, "1"}}},
        {"a=+1", {{TOKEN_IDENT, "a"}, {TOKEN_ASSIGN, "="}, {TOKEN_PLUS, "+"}, {TOKEN_INT, "1"}}},
        {"a!b", {{TOKEN_IDENT, "a"}, {TOKEN_NOT, "!"}, {TOKEN_IDENT, "b"}}},
        {"a &= b", {{TOKEN_IDENT, "a"}, {TOKEN_AMPERSAND, "&"}, {TOKEN_ASSIGN, "="}, {TOKEN_IDENT, "b"}}},
        {"1..5", {{TOKEN_INT, "1"}, {TOKEN_RANGE, ".."}, {TOKEN_INT, "5"}}},
        {"1.x", {{TOKEN_FLOAT, "1."}, {TOKEN_IDENT, "x"}}},
        {".5 1.", {{TOKEN_FLOAT, ".5"}, {TOKEN_FLOAT, "1."}}},
        {"12abc", {{TOKEN_INT, "12"}, {TOKEN_IDENT, "abc"}}},
        {"007", {{TOKEN_INT, "007"}}},
        {"2147483647 2147483648", {{TOKEN_INT, "2147483647"}, {TOKEN_FLOAT, "2147483648"}}},
        {"99999999999999999999", {{TOKEN_FLOAT, "99999999999999999999"}}},
        {"0xFF 0XFFFFFFFF 0x80000000", {{TOKEN_INT, "255"}, {TOKEN_INT, "-1"}, {TOKEN_INT, "-2147483648"}}},
        {"0x123456789", {{TOKEN_INT, "591751049"}}},
        {"1e308 1E-5 2e+3 1.5e-308", {{TOKEN_FLOAT, "1e308"}, {TOKEN_FLOAT, "1E-5"}, {TOKEN_FLOAT, "2e+3"},
                                      {TOKEN_FLOAT, "1.5e-308"}}},
        {"/**/x", {{TOKEN_IDENT, "x"}}},
        {"/* a */ */", {{TOKEN_ASTERISK, "*"}, {TOKEN_SLASH, "/"}}},
        {"// note\nx // tail", {{TOKEN_IDENT, "x"}}},
        {"a div b mod c not d", {{TOKEN_IDENT, "a"}, {TOKEN_SLASH, "div"}, {TOKEN_IDENT, "b"},
                                 {TOKEN_PERCENT, "mod"}, {TOKEN_IDENT, "c"}, {TOKEN_NOT, "not"},
                                 {TOKEN_IDENT, "d"}}},
        // The tables are case-sensitive; int and float are built-in names, not keywords.
        {"int float print Print PRINT If if", {{TOKEN_NATIVE, "int"}, {TOKEN_NATIVE, "float"},
                                               {TOKEN_NATIVE, "print"}, {TOKEN_IDENT, "Print"},
                                               {TOKEN_IDENT, "PRINT"}, {TOKEN_IDENT, "If"}, {TOKEN_IF, "if"}}},
        {"<= << < >= >> > == != = %= % *= * /= / -= -- - ++ +",
         {{TOKEN_LE, "<="}, {TOKEN_SHL, "<<"}, {TOKEN_LT, "<"}, {TOKEN_GE, ">="}, {TOKEN_SHR, ">>"},
          {TOKEN_GT, ">"}, {TOKEN_EQ, "=="}, {TOKEN_NOT_EQ, "!="}, {TOKEN_ASSIGN, "="}, {TOKEN_ASSIGN, "%="},
          {TOKEN_PERCENT, "%"}, {TOKEN_ASSIGN, "*="}, {TOKEN_ASTERISK, "*"}, {TOKEN_ASSIGN, "/="},
          {TOKEN_SLASH, "/"}, {TOKEN_ASSIGN, "-="}, {TOKEN_DECREMENT, "--"}, {TOKEN_MINUS, "-"},
          {TOKEN_INCREMENT, "++"}, {TOKEN_PLUS, "+"}}},
        {"()[]{},:;?^|&~.", {{TOKEN_LPAREN, "("}, {TOKEN_RPAREN, ")"}, {TOKEN_LBRACKET, "["},
                             {TOKEN_RBRACKET, "]"}, {TOKEN_LBRACE, "{"}, {TOKEN_RBRACE, "}"},
                             {TOKEN_COMMA, ","}, {TOKEN_COLON, ":"}, {TOKEN_SEMICOLON, ";"},
                             {TOKEN_QUESTION, "?"}, {TOKEN_CARET, "^"}, {TOKEN_PIPE, "|"},
                             {TOKEN_AMPERSAND, "&"}, {TOKEN_TILDE, "~"}, {TOKEN_DOT, "."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        auto tokens = scanAll(c.source);
        // The extra one is the end of file token. This has to be an ASSERT: with a shorter list
        // the loop below would index past its end. It also leaves the test, so the cases after a
        // mismatch are not run.
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1);
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].type, c.tokens[i].type) << "token " << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << "token " << i;
        }
        EXPECT_EQ(tokens.back().type, TOKEN_EOF);
        // Dropping the high bits of a long hexadecimal number or turning a large decimal into a
        // float is not reported as an error.
        EXPECT_TRUE(errorList.empty()) << allErrors();
    }
}

TEST_F(Scanner, EveryKeywordAndBuiltInName) {
    const char* keywords[] = {"true", "false", "on", "off", "nil", "div", "mod", "and", "or", "not", "for",
                              "foreach", "import", "use", "end", "if", "then", "elsif", "else", "switch",
                              "case", "default", "elfor", "in", "do", "while", "repeat", "until", "break",
                              "continue", "func", "def", "fn", "ref", "return", "struct", "var", "enum", "type",
                              "const", "operator", "try", "catch", "class", "super", "this", "private", "exit"};
    // Guards the list above against a dropped entry; a word added there needs this number raised
    // too.
    EXPECT_EQ(std::size(keywords), 48u);
    for (const char* k : keywords) {
        TokenType type;
        EXPECT_TRUE(lookupKeyword(k, type)) << k;
        // Keywords and built-in names must not overlap, or one word would have two possible token
        // types.
        EXPECT_FALSE(isNativeName(k)) << k;
    }
    EXPECT_EQ(nativeArities().size(), 24u);
    for (const auto& [name, counts] : nativeArities()) {
        // Each name in the arity table has to reach the parser as TOKEN_NATIVE, so the table and
        // the scanner must agree on the spelling.
        auto tokens = scanAll(name);
        EXPECT_EQ(tokens[0].type, TOKEN_NATIVE) << name;
    }
    // A name can accept several argument counts: random takes none or two, but not three. Case
    // matters here as in the scanner, so Print is refused although print is built in.
    EXPECT_TRUE(nativeAcceptsArity("random", 0));
    EXPECT_TRUE(nativeAcceptsArity("random", 2));
    EXPECT_FALSE(nativeAcceptsArity("random", 3));
    EXPECT_TRUE(nativeAcceptsArity("time", 1));
    EXPECT_FALSE(nativeAcceptsArity("vlenght", 1));
    EXPECT_TRUE(nativeAcceptsArity("println", 7));
    EXPECT_FALSE(nativeAcceptsArity("Print", 1));
}

TEST_F(Scanner, StringEscapes) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"("x\qy")", "x\\qy"},
        {R"("a\nb")", "a\r\nb"},
        {R"("a\rb")", "a\rb"},
        {R"("a\tb")", "a\tb"},
        {R"("a\\b")", "a\\b"},
        {R"("a\"b")", "a\\\"b"},  // the quote after a backslash does not end it
        {"''", ""},
        {R"('say "hi"')", "say \"hi\""},
        {R"("it's")", "it's"},
        {"\"a\nb\"", "a b"},  // a line break inside becomes one blank
    };
    for (const auto& [source, text] : cases) {
        SCOPED_TRACE(source);
        reset();
        auto tokens = scanAll(source);
        // One string and the end of file; more tokens would mean that the string ended too early.
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0].type, TOKEN_STRING);
        EXPECT_EQ(tokens[0].text, text);
        EXPECT_TRUE(errorList.empty()) << allErrors();
    }
}

struct PositionCase {
    std::string source;
    std::vector<std::pair<int, int>> positions;  // line and column of each token, end of file last
};

TEST_F(Scanner, LinesColumnsAndEndOfFile) {
    const std::vector<PositionCase> cases = {
        {"", {{1, 0}}},
        {"\n\n", {{3, 0}}},
        {" \t \n ", {{2, 1}}},
        {"x = 1  \n", {{1, 1}, {1, 3}, {1, 5}, {1, 6}}},
        {"a\r\nb", {{1, 1}, {2, 1}, {2, 2}}},
        {"a\nb", {{1, 1}, {2, 1}, {2, 2}}},
        {"'a\nb' c", {{1, 1}, {2, 4}, {2, 5}}},
        {"/* 1\n2\n */ x", {{3, 5}, {3, 6}}},
        {"// one\n// two\nx", {{3, 1}, {3, 2}}},
        {"\tx", {{1, 2}, {1, 3}}},  // a tab counts one column
    };
    for (const auto& c : cases) {
        // PrintToString shows line breaks and tabs as escapes, which keeps the trace of a failing
        // case readable.
        SCOPED_TRACE(testing::PrintToString(c.source));
        auto tokens = scanAll(c.source);
        ASSERT_EQ(tokens.size(), c.positions.size());
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].line, c.positions[i].first) << "token " << i;
            EXPECT_EQ(tokens[i].column, c.positions[i].second) << "token " << i;
        }
        EXPECT_TRUE(errorList.empty()) << allErrors();
    }
}

// A source that yields exactly one diagnostic. The tokens are listed as well because the scanner
// still delivers what it has read, and usually goes on after the error.
struct ErrorCase {
    std::string source;
    std::string message;
    std::string tokenText;           // the text the diagnostic shows
    int column;                      // where it is reported
    std::vector<Tok> tokens;         // what the scanner yields, end of file excluded
};

TEST_F(Scanner, LexicalErrors) {
    // Where the error is reported depends on its kind. Unclosed strings and bad exponents point at
    // the start of the token, a bad hexadecimal digit at the digit itself (the G of 0x1G is column
    // 4), and an unclosed comment one past the end of the text: 15 characters give column 16. A
    // lone carriage return ends the scan, so the b in the first case never becomes a token.
    const std::vector<ErrorCase> cases = {
        // Met while the name is still being read: the record keeps its previous text.
        {"a\rb", "Expecting line feed character", "", 1, {{TOKEN_IDENT, "a"}}},
        {"x\r", "Expecting line feed character", "", 1, {{TOKEN_IDENT, "x"}}},
        {"/* never closed", "Detected unterminated comment, expecting '*/'", "", 16, {}},
        {"\"a", "String without terminating quotation mark", "a", 1, {{TOKEN_STRING, "a"}}},
        {"'a\\", "String without terminating quotation mark", "a\\", 1, {{TOKEN_STRING, "a\\"}}},
        {"0x1G", "Invalid hexadecimal number.", "1", 4, {{TOKEN_INT, "1"}, {TOKEN_IDENT, "G"}}},
        {"0x1_", "Invalid hexadecimal number.", "1", 4, {{TOKEN_INT, "1"}, {TOKEN_IDENT, "_"}}},
        // A prefix without digits: reported at the character after it, which is kept.
        {"0x;", "Invalid hexadecimal number.", "0", 3, {{TOKEN_INT, "0"}, {TOKEN_SEMICOLON, ";"}}},
        {"1e+", "Syntax error, number expected in exponent.", "1e+", 1, {{TOKEN_FLOAT, "1e+"}}},
        {"1ex", "Syntax error, number expected in exponent.", "1e", 1, {{TOKEN_FLOAT, "1e"}, {TOKEN_IDENT, "x"}}},
        {"1e309", "Exponent overflow, maximum value for exponent is: 308", "1e309", 1,
         {{TOKEN_FLOAT, "1e309"}, {TOKEN_INT, "9"}}},
        {"1e-400", "Exponent overflow, maximum value for exponent is: 308", "1e-400", 1,
         {{TOKEN_FLOAT, "1e-400"}, {TOKEN_INT, "0"}}},
        {"$x", "Unrecognised character in source code: ", "$", 1, {{TOKEN_ILLEGAL, "$"}, {TOKEN_IDENT, "x"}}},
        {"@", "Unrecognised character in source code: ", "@", 1, {{TOKEN_ILLEGAL, "@"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.source));
        // Without this the diagnostics of earlier cases would still be counted, and the check for
        // exactly one would fail from the second case on.
        reset();
        auto tokens = scanAll(c.source);
        // Must stop the test when it fails, since front() on an empty list is undefined.
        ASSERT_EQ(errorList.size(), 1u) << allErrors();
        const Diagnostic& d = errorList.front();
        EXPECT_EQ(d.tag, "Scanner");
        EXPECT_EQ(d.message, c.message);
        EXPECT_EQ(d.tokenText, c.tokenText);
        // Holds for the whole table because no source in it contains a line feed; a multi-line
        // case would need a line field in ErrorCase.
        EXPECT_EQ(d.line, 1);
        EXPECT_EQ(d.column, c.column);
        ASSERT_EQ(tokens.size(), c.tokens.size() + 1);
        for (std::size_t i = 0; i < c.tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].type, c.tokens[i].type) << "token " << i;
            EXPECT_EQ(tokens[i].text, c.tokens[i].text) << "token " << i;
        }
    }
}

TEST_F(Scanner, ByteOutsideAsciiIsOneErrorPerByte) {
    auto tokens = scanAll("a \xC3\xA9 b '\xC3\xA9'");
    EXPECT_EQ(errorList.size(), 2u);
    // a, one illegal token for each of the two bytes, b, the string and the end of file. The bytes
    // inside the string add no error, hence two errors and not four.
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[1].type, TOKEN_ILLEGAL);
    EXPECT_EQ(tokens[1].text, "\xC3");
    EXPECT_EQ(tokens[4].text, "\xC3\xA9");  // inside a string it is just text
}

TEST_F(Scanner, SourceEndsAtZeroByte) {
    // The explicit length is needed: built from the literal alone, the string would stop at the
    // zero byte and the b would never reach the scanner.
    auto tokens = scanAll(std::string("a\0b", 3));
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_EQ(tokens[0].text, "a");
}

TEST_F(Scanner, EndOfFileRepeatsAndCommentErrorRepeatsWithIt) {
    KVScanner scanner;
    // The first call yields x. The second runs into the open comment, reports it and yields the
    // end of file; the third does both again.
    scanner.setSource("x /* open");
    scanner.nextToken();
    scanner.nextToken();
    scanner.nextToken();
    EXPECT_EQ(scanner.token.type, TOKEN_EOF);
    EXPECT_EQ(errorList.size(), 2u);  // once per scan of the end
}

TEST_F(Scanner, PeekLeavesTheCurrentToken) {
    KVScanner scanner;
    scanner.setSource("a b c");
    scanner.nextToken();
    // Taken as a copy, so the second peek can't alter what the first one returned. Both must show
    // b, as peeking twice does not move two tokens ahead.
    Token first = scanner.peekToken();
    Token second = scanner.peekToken();
    EXPECT_EQ(scanner.token.text, "a");
    EXPECT_EQ(first.text, "b");
    EXPECT_EQ(second.text, "b");
    scanner.nextToken();
    EXPECT_EQ(scanner.token.text, "b");
    // The peeks read ahead, yet b must still carry its own column, not that of a later token.
    EXPECT_EQ(scanner.token.column, 3);
    scanner.nextToken();
    EXPECT_EQ(scanner.token.text, "c");
}

TEST_F(Scanner, TokenToString) {
    KVScanner scanner;
    scanner.setSource("count (");
    scanner.nextToken();
    // For identifiers, integers and strings the code picks only the wording; the text comes from
    // the current token whatever its type. That is why "(" is later shown as an identifier. The
    // other expected strings are compared exactly, including their trailing blanks and the case of
    // "key word".
    EXPECT_EQ(scanner.tokenToString(TOKEN_IDENT), "identifier <count>");
    EXPECT_EQ(scanner.tokenToString(TOKEN_INT), "integer <count>");
    EXPECT_EQ(scanner.tokenToString(TOKEN_STRING), "string \"count\"");
    scanner.nextToken();
    EXPECT_EQ(scanner.tokenToString(TOKEN_IDENT), "identifier <(>");
    EXPECT_EQ(scanner.tokenToString(TOKEN_EOF), "End of File");
    EXPECT_EQ(scanner.tokenToString(TOKEN_THEN), "key word: <then> ");
    EXPECT_EQ(scanner.tokenToString(TOKEN_FOR), "Key word: <for>");
    EXPECT_EQ(scanner.tokenToString(TOKEN_FOREACH), "Key word: <foreach>");
    EXPECT_EQ(scanner.tokenToString(TOKEN_IMPORT), "import ");
    EXPECT_EQ(scanner.tokenToString(TOKEN_ASSIGN), "special: '='");
    // Codes that have no wording get the fallback message with the number appended, negative ones
    // included.
    for (int code : {11, 30, 34, 85, 92, 6, 93, -1})
        EXPECT_EQ(scanner.tokenToString(code), "Unrecognised token in tokenToString: " + std::to_string(code));
}

}  // namespace

TEST_F(Scanner, ReplayedTokensAreTheScannedOnes) {
    // Escapes change a string's text, a comment spans lines and trailing
    // blanks move the end of file's position: all must come back as scanned.
    const std::string source =
        "var s = \"a\\tb\\\"c\";  /* two\nlines */ x += 0x1F // note\n  y.z(1.5e3, 'q')\n\n  \t\n";
    auto same = [](const Token& a, const Token& b) {
        return a.type == b.type && a.line == b.line && a.column == b.column && a.text == b.text;
    };
    // Declared outside the block because the recorder is given its address; it has to outlive the
    // recorder and is read after the recorder is gone.
    TokenTape tape;
    std::vector<Token> scanned;
    {
        KVScanner recorder;
        recorder.setSource(source);
        recorder.recordTo(&tape);
        // The end of file is stored before the condition is tested, so scanned is never empty and
        // its last element is the end of file. The index arithmetic below relies on both.
        do {
            recorder.nextToken();
            scanned.push_back(recorder.token);
        } while (recorder.token.type != TOKEN_EOF);
    }
    ASSERT_EQ(tape.size(), scanned.size());
    ASSERT_TRUE(tape.endsWithEndOfFile());

    // Read back as the parser does, a peek before each step, and on past the end.
    KVScanner reader;
    reader.setSource(source);
    // Comes after setSource, since setting a text ends a replay, as the end of this test shows.
    reader.replay(tape);
    // Runs two steps past the last token: with 5 scanned tokens i goes from 0 to 6. From index 4
    // on, both the current and the peeked token are held at the end of file, which must repeat
    // just as in a direct scan.
    for (std::size_t i = 0; i + 1 < scanned.size() + 3; ++i) {
        reader.nextToken();
        const Token& peeked = reader.peekToken();
        const std::size_t at = std::min(i, scanned.size() - 1);
        EXPECT_TRUE(same(reader.token, scanned[at])) << i << ": " << reader.token.text;
        EXPECT_TRUE(same(peeked, scanned[std::min(i + 1, scanned.size() - 1)])) << i;
    }
    EXPECT_TRUE(errorList.empty());

    // A new text ends the replay.
    reader.setSource("other");
    reader.nextToken();
    EXPECT_EQ(reader.token.text, "other");
}

// The parser reading a recorded scan builds the tree and reports the errors
// (with their tokens and positions) that it does scanning the text itself.
TEST_F(Scanner, ParsingAReplayedScanIsParsingTheText) {
    const std::vector<std::string> sources = {
        "class C\n  def init(x)\n    this.x = x;\n  end\nend\nvar o = C(2);\nprintln(o.x + \"a\\n\");\n",
        "func f(a, b)\n  for (var i = 0; i < a; i++)\n    b = b * 2 + [1, 2][i % 2];\n  end\n  return b;\nend\n",
        "var a = (1 + ;\nif (a > 2 then\n  println(a)\nend\nf(1, 2\n",
        "x = {1: 2, 3}\n",
        // Messages that name the token before the current one, or the current one.
        "y = 0;\nvar x = 1;\n  print = x + 1;\na.b++;\nvar 5\n",
    };
    // Joins the tree and every diagnostic into one string, so a single comparison covers both. It
    // reads errorList as it stands, so it must run before the next reset.
    auto outcome = [](ASTProgram& program) {
        std::string text = program.toString();
        for (const Diagnostic& d : errorList)
            text += "\n" + d.message + "|" + std::to_string(d.line) + ":" + std::to_string(d.column) + "|" +
                    std::to_string(d.tokenType) + "|" + d.tokenText;
        return text;
    };
    for (const std::string& source : sources) {
        reset();
        const std::string scanned = outcome(*parse(source));

        // Clears the diagnostics of the direct parse, which would otherwise be counted in the
        // replayed outcome too. The recording pass runs after this point, so anything it reported
        // would be part of that outcome.
        reset();
        TokenTape tape;
        {
            KVScanner recorder;
            recorder.setSource(source);
            recorder.recordTo(&tape);
            do recorder.nextToken();
            while (recorder.token.type != TOKEN_EOF);
        }
        Parser parser;
        parser.init("main.kvo");
        parser.setSource(source);
        parser.replay(tape);
        // Loads the first token; until then currentToken is not one from the tape and the loop
        // condition would test nothing useful.
        parser.advance();
        auto program = makeNode<ASTProgram>();
        while (parser.currentToken.type != TOKEN_EOF) {
            // A statement that gives no node is left out of the tree. The advance below still
            // runs, so the loop moves on after a syntax error.
            if (NodePtr s = parser.parseStatement()) program->statements.push_back(std::move(s));
            parser.advance();
        }
        EXPECT_EQ(outcome(*program), scanned) << source;
    }
}
