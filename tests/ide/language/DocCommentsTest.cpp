#include "LanguageTestSupport.h"

#include "language/uDocComments.h"

namespace {

class DocComments : public langtest::LanguageTest {
protected:
    std::unique_ptr<TSymbolNode> Attach(const std::string& text) {
        auto root = Parse(text);
        AttachDocComments(text, root.get(), langtest::kFile, "t.kvo");
        return root;
    }
    static const TSymbolNode* Named(const TSymbolNode& root, const std::string& name) {
        const TSymbolNode* found = nullptr;
        root.ForEachNode([&](TSymbolNode* n) {
            if (!found && n->Name == name) found = n;
        });
        return found;
    }
};

TEST_F(DocComments, BlocksAboveDeclarations) {
    auto root = Attach("// Moves the player.\n// Fast.\nfunc move()\n  x = 1\nend\n"
                       "// Not attached.\n\nfunc other()\n  x = 1\nend\n"
                       "/*\n * A point.\n * @param x the abscissa\n * @return nothing\n */\nclass P\nend\n"
                       "/* Speed\n   limit */\nconst MAX = 3\n");
    EXPECT_EQ(Named(*root, "move")->Description, "Moves the player.\r\nFast.");
    EXPECT_EQ(Named(*root, "other")->Description, "");
    const TSymbolNode* p = Named(*root, "P");
    EXPECT_EQ(p->Description, "A point.");
    EXPECT_EQ(p->DocTags, "param x: the abscissa\nreturns: nothing");
    EXPECT_EQ(Named(*root, "MAX")->Description, "Speed\nlimit");
}

TEST_F(DocComments, InlineCommentsDocumentTheLinesVariable) {
    auto root = Attach("var speed = 3 // pixels per frame\nvar other = 1\n// below\n");
    EXPECT_EQ(Named(*root, "speed")->Description, "pixels per frame");
    EXPECT_EQ(Named(*root, "other")->Description, "");
}

TEST_F(DocComments, TagsAndContinuationLines) {
    std::string summary, tags;
    ParseDocTags("Sum.\n@param a first\n  value\n@returns total\n@note n\n@since 2", summary, tags);
    EXPECT_EQ(summary, "Sum.");
    EXPECT_EQ(tags, "param a: first value\nreturns: s total\nnote: n\nsince 2");
}

}  // namespace
