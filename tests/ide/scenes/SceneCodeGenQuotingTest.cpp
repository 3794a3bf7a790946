// User texts in generated code, compiled by KivoCompiler and run by KivoVM:
// what the program holds at run time is exactly what the user typed.
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGen.h"

namespace {
// Apart from the plain text, these hold what a literal can trip over: both quote signs,
// backslashes in the middle and at the end, CR and LF alone and together, a NUL, and an empty
// text. The last one has a real backslash before the n, which must not turn into a line break.
const QStringList QuotingCases = {
    "plain", "say \"hi\"", "it's", "both \" and '", "back\\\"slash", "trailing\\", "cr\rhere", "lf\nhere",
    "crlf\r\nhere", "tab\there", QString::fromUtf8("é😀"), QString("nul") + QChar(0) + "here", "", "\\n is not a break",
};

// A NUL is expected to vanish from the output. The brackets make an empty text and outer blanks
// visible.
QByteArray expectedLines(const QStringList& texts) {
    QByteArray out;
    for (const QString& t : texts) out += "[" + QString(t).remove(QChar(0)).toUtf8() + "]\n";
    return out;
}
}  // namespace

TEST(SceneCodeGenHelpersQuoting, QuotedTextGivesBackEveryByteAtRunTime) {
    QTemporaryDir dir;
    QByteArray program;
    // The parentheses are needed because QuotedText may return several pieces joined with "+".
    for (const QString& t : QuotingCases)
        program += "println(\"[\" + (" + uSceneCodeGen::QuotedText(t).toUtf8() + ") + \"]\")\r\n";
    WriteTextFile(dir.filePath("main.kvo"), program);
    EXPECT_EQ(RunKivoProgram(dir.path()), expectedLines(QuotingCases)) << program.constData();
    // A text without quotes or line breaks keeps the plain form.
    EXPECT_EQ(uSceneCodeGen::QuotedText("Hi there"), "\"Hi there\"");
    EXPECT_EQ(uSceneCodeGen::QuotedText("a\\b"), "\"a\\\\b\"");
}

// A text with double quotes is put in single ones. With both kinds, or with a line break, one
// constant can't hold it and the call is refused.
TEST(SceneCodeGenHelpersQuoting, QuotedLiteralIsOneConstantOrRefused) {
    QStringList accepted;
    QString literal;
    for (const QString& t : QuotingCases)
        if (uSceneCodeGen::QuotedLiteral(t, literal)) accepted << t;
    for (const char* refused : {"both \" and '", "lf\nhere", "cr\rhere"}) EXPECT_FALSE(accepted.contains(refused)) << refused;
    ASSERT_TRUE(uSceneCodeGen::QuotedLiteral("say \"hi\"", literal));
    EXPECT_EQ(literal, "'say \"hi\"'");
    QTemporaryDir dir;
    QByteArray program = "struct Texts\r\n";
    for (int i = 0; i < accepted.size(); ++i) {
        // The shared literal was overwritten by the calls before, so it is made again for each
        // accepted text.
        uSceneCodeGen::QuotedLiteral(accepted[i], literal);
        program += "    var t" + QByteArray::number(i) + " = " + literal.toUtf8() + "\r\n";
    }
    program += "end\r\nvar texts = Texts()\r\n";
    for (int i = 0; i < accepted.size(); ++i) program += "println(\"[\" + texts.t" + QByteArray::number(i) + " + \"]\")\r\n";
    WriteTextFile(dir.filePath("main.kvo"), program);
    EXPECT_EQ(RunKivoProgram(dir.path()), expectedLines(accepted)) << program.constData();
}

// Every control character becomes one blank, so CR LF leaves two. A line break let through would
// end the comment, and the rest of the name would run as code.
TEST(SceneCodeGenHelpersQuoting, CommentTextKeepsAUserNameInsideItsComment) {
    const QString name = "jump\r\nprintln(\"injected\")\x01\x7f";
    EXPECT_EQ(uSceneCodeGen::CommentText(name), "jump  println(\"injected\")  ");
}
