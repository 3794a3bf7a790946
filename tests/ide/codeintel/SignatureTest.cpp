// The signature hint on the real editor: the caret after a call's arguments
// and what the hint shows, its lines joined by " | ", then the highlighted
// line and the bold parameter; "-" when hidden.
#include "CodeIntelTestSupport.h"

#include <QTextBlock>

namespace {

class SignatureTest : public CodeIntelFixture {
protected:
    std::string at(const QByteArray& source) {
        return within({{"a.kvo", source}}, [this](TCodeEditorTabData* tab) { return signature(tab); });
    }
};

TEST_F(SignatureTest, Table) {
    const QByteArray foo = "func foo(a, b, c)\nend\nfunc bar(x)\nend\n";
    const std::pair<QByteArray, std::string> cases[] = {
        {"x = rgb(1, 2, `", "rgb(red, green,  blue ) [0] blue"},
        {"print(`", "-"},
        {foo + "foo(bar(1), `", "foo(a,  b , c) [0] b"},
        {foo + "foo((a + b), `", "foo(a,  b , c) [0] b"},
        {foo + "foo([1, 2], {3, 4}, `", "foo(a, b,  c ) [0] c"},
        {"class Pt\n  def init(x, y)\n  end\nend\nvar p = Pt(1, `", "Pt(x,  y ) [0] y"},
        {"class Pen\n  def draw(a)\n  end\n  def draw(a, b, c)\n  end\nend\nvar p = Pen();\np.draw(1, `",
         "draw(a) | draw(a,  b , c) [1] b"},
        {foo + "foo(1,\n  2`", "-"},
        {"use Display\nDisplay.loadTFT(`", "loadTFT( filename ) | loadTFT( x , y, filename) [0] filename"},
        {"use Bitmap\nvar b = Bitmap.load(`", "load( filename ) | load( filename , tcolor) [0] filename"},
        // A closing parenthesis with none open is ignored.
        {") + rgb(1, `", "rgb(red,  green , blue) [0] green"},
        {"end) + rgb(`", "rgb( red , green, blue) [0] red"},
        // Multi-byte characters before the call: byte columns throughout.
        {"func addUp(a, b)\nend\nprintln(\"\xC3\xB1" "and\xC3\xBA\"); x = addUp(1, `", "addUp(a,  b ) [0] b"},
        {"// \xE2\x86\x92 \nfunc addUp(a, b)\nend\n/* \xE2\x86\x92 */ addUp(`", "addUp( a , b) [0] a"},
        {foo + "`foo(1, 2)", "-"},
        {foo + "\n`\n", "-"},
        {foo + "foo(\"abc, `", "foo( a , b, c) [0] a"},
        {"foo(`", "-"},
    };
    for (const auto& [source, want] : cases) EXPECT_EQ(at(source), want) << source.toStdString();
}

// The highlighted line and another one carry their own colours and the bold
// parameter, as the memo holds them.
TEST_F(SignatureTest, ColoursAndWeightOfTwoLines) {
    TCodeEditorTabData* tab = project({{"a.kvo", "use Display\nDisplay.loadTFT(`"}});
    ASSERT_EQ(signature(tab), "loadTFT( filename ) | loadTFT( x , y, filename) [0] filename");
    struct TRun {
        QString Text;
        QRgb Colour;
        bool Bold;
    };
    std::vector<std::vector<TRun>> lines;
    for (QTextBlock b = intel->Hint().Form()->Memo()->document()->begin(); b.isValid(); b = b.next()) {
        lines.emplace_back();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            lines.back().push_back({f.text(), f.charFormat().foreground().color().rgb() & 0xFFFFFF,
                                    f.charFormat().fontWeight() >= QFont::Bold});
        }
    }
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_GE(lines[0].size(), 4u);
    ASSERT_GE(lines[1].size(), 4u);
    auto expect = [](const TRun& r, const char* text, QRgb colour, bool bold) {
        EXPECT_EQ(r.Text, text);
        EXPECT_EQ(r.Colour, colour) << r.Text.toStdString();
        EXPECT_EQ(r.Bold, bold) << r.Text.toStdString();
    };
    expect(lines[0][0], "loadTFT", 0xFFC887, false);
    expect(lines[0][1], "(", 0xD6C5BB, false);
    expect(lines[0][2], " filename ", 0x79D4FF, true);
    expect(lines[0][3], ")", 0xD6C5BB, false);
    expect(lines[1][0], "loadTFT", 0xC0ABA1, false);
    expect(lines[1][2], " x ", 0xD4C3BA, true);
    expect(lines[1][4], "y", 0xB09B90, false);
}

}  // namespace
