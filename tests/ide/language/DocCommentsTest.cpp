/*
 * Parses short scripts and checks which comments end up as the description and tags of which
 * symbol. Most tests go through the fixture's Attach, which parses first and then attaches
 * comments to the finished tree; tag parsing is also tested alone. The last test compares two
 * routes to the same result, and because diagnostics live in one shared error manager, it has to
 * clear them between runs.
 */
#include "LanguageTestSupport.h"

#include "language/uDocComments.h"

namespace {

class DocComments : public langtest::LanguageTest {
protected:
    // The tree must exist before comments can be attached, and both steps get the same text so
    // that positions agree. The caller owns the returned tree.
    std::unique_ptr<TSymbolNode> Attach(const std::string& text) {
        auto root = Parse(text);
        AttachDocComments(text, root.get(), langtest::kFile, "t.kvo");
        return root;
    }
    // The walk visits every node, and the found check keeps the first match. Returns null when no
    // node has the name; the tests dereference the result directly, so they must ask for names
    // that their script declares.
    static const TSymbolNode* Named(const TSymbolNode& root, const std::string& name) {
        const TSymbolNode* found = nullptr;
        root.ForEachNode([&](TSymbolNode* n) {
            if (!found && n->Name == name) found = n;
        });
        return found;
    }
};

// A blank line between comment and declaration breaks the link, so other stays undocumented. Lines
// of // comments are joined with CR LF, lines of a block comment with LF alone, and the leading
// asterisks are dropped.
TEST_F(DocComments, BlocksAboveDeclarations) {
    auto root = Attach("// Moves the player.\n// Fast.\nfunc move()\n  x = 1\nend\n"
                       "// Not attached.\n\nfunc other()\n  x = 1\nend\n"
                       "/*\n * A point.\n * @param x the abscissa\n * @return nothing\n */\nclass P\nend\n"
                       "/* Speed\n   limit */\nconst MAX = 3\n");
    EXPECT_EQ(Named(*root, "move")->Description, "Moves the player.\r\nFast.");
    EXPECT_EQ(Named(*root, "other")->Description, "");
    const TSymbolNode* p = Named(*root, "P");
    EXPECT_EQ(p->Description, "A point.");
    // Tags leave the description and are rewritten one to a line: "@param x the abscissa" becomes
    // "param x: the abscissa".
    EXPECT_EQ(p->DocTags, "param x: the abscissa\nreturns: nothing");
    EXPECT_EQ(Named(*root, "MAX")->Description, "Speed\nlimit");
}

TEST_F(DocComments, InlineCommentsDocumentTheLinesVariable) {
    // The comment below other stands on its own line, so it must not count as an inline comment of
    // the line before.
    auto root = Attach("var speed = 3 // pixels per frame\nvar other = 1\n// below\n");
    EXPECT_EQ(Named(*root, "speed")->Description, "pixels per frame");
    EXPECT_EQ(Named(*root, "other")->Description, "");
}

TEST_F(DocComments, TagsAndContinuationLines) {
    std::string summary, tags;
    // The indented line after @param has no tag of its own, so it joins the previous tag with a
    // single space: "first" and "value" become "first value".
    ParseDocTags("Sum.\n@param a first\n  value\n@returns total\n@note n\n@since 2", summary, tags);
    EXPECT_EQ(summary, "Sum.");
    EXPECT_EQ(tags, "param a: first value\nreturns: s total\nnote: n\nsince 2");
}


// The comments the parser's lexer keeps give what reading the text again gives:
// the same descriptions, and the same lexer findings.
TEST_F(DocComments, ThePartsTheParserKeptServeAsWellAsASecondReading) {
    // The scripts hold comment marks inside strings, stray backticks, a lone carriage return as
    // line break and a block comment that is never closed, where two readings could most easily
    // disagree.
    const char* texts[] = {
        "// Moves.\nfunc move()\n  x = 1 // one\nend\n/* A\n * @param x it */\nclass P\nend\n",
        "// a\nx = 1 // b\n// c\nfunc f()\nend\n// d\n\n// e\nconst K = 1\n",
        "var s = \"// not a comment\" // but this\nvar t = '/* nor this */' /* this */\n",
        "var a = 1 ` 2\nfunc f(` )\nend\nb = c.`\nd[`] = 1\n",
        "// lone break\rfunc f()\nend\n",
        "func g()\nend\n/* open to the end\nfunc h()\n",
    };
    for (const char* text : texts) {
        // Flattens names, descriptions, tags and diagnostics into lines that can be compared at
        // once. It reads the shared error manager, so it must run before the next clearing.
        auto describe = [](const TSymbolNode& root) {
            std::vector<std::string> out;
            root.ForEachNode([&out](TSymbolNode* n) { out.push_back(n->Name + "|" + n->Description + "|" + n->DocTags); });
            for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics())
                out.push_back(std::to_string(r.Line) + ":" + std::to_string(r.Column) + "-" +
                              std::to_string(r.EndColumn) + " " + r.Message);
            return out;
        };
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        std::unique_ptr<TSymbolNode> again = Attach(text);
        const std::vector<std::string> expected = describe(*again);
        // Without this the first run's diagnostics would still be there and count towards the
        // second run.
        ErrorManager().ClearErrors();
        ErrorManager().ClearWarnings();
        TLexedExtras lexed;
        // The parser fills lexed while it reads, so it must have finished before lexed is handed
        // to AttachDocComments.
        TParser parser(langtest::kFile, text, "t.kvo", &lexed);
        std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
        EXPECT_TRUE(lexed.Complete) << text;
        AttachDocComments(text, root.get(), langtest::kFile, "t.kvo", &lexed);
        EXPECT_EQ(describe(*root), expected) << text;
    }
}

}  // namespace
