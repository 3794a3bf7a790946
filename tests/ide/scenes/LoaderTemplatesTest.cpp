// The templates of the rooms-table loader, each with every switch on and with
// every switch off, compiled by the real KivoCompiler (some pieces are bodies
// that run only inside a function the generator puts them in); of
// the values the generator fills only those inside a line are given, the
// others left empty, so what is checked is the fixed text. And the marker lines: every switch a template names is one the
// generator knows, and a chain, a nested block and a value land as they should.
#include "SceneTestSupport.h"

#include "scenes/codegen/uSceneCodeGenLoader.h"

using namespace uSceneCodeGen;

namespace {
const QStringList kTemplates = {"loader.kvo", "loader_actions.kvo", "loader_frame.kvo", "loader_room.kvo"};

struct TTemplateCase {
    QString File;
    bool On;
};

class LoaderTemplates : public testing::TestWithParam<TTemplateCase> {};

QString Rendered(const TKvoTemplate& tpl, bool on) {
    QString text;
    const TKvoTemplate::TValues inLine = {{"prefix", {"x = "}}, {"tag", {"t"}}};
    for (const QString& piece : tpl.PieceNames())
        text += tpl.Piece(piece, [on](const QString&) { return on; }, inLine) + "\n";
    return text;
}

// '' when KivoCompiler accepts the program in folder, else what it said.
QString CompileComplaint(const QString& folder) {
    QProcess compiler;
    compiler.setWorkingDirectory(folder);
    compiler.start(KIVO_COMPILER_BINARY, {"-i", folder + "/main.kvo", "-o", folder + "/main.kxr"});
    compiler.waitForFinished(60000);
    if (compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0) return {};
    return compiler.readAllStandardOutput() + compiler.readAllStandardError();
}
}  // namespace

TEST_P(LoaderTemplates, Compiles) {
    const TKvoTemplate& tpl = TKvoTemplate::Embedded(GetParam().File);
    ASSERT_FALSE(tpl.PieceNames().isEmpty()) << GetParam().File.toStdString();
    EXPECT_EQ(tpl.Problems().join('\n').toStdString(), "");
    for (const QString& name : tpl.SwitchNames()) EXPECT_TRUE(IsLoaderSwitch(name)) << name.toStdString();
    const QString text = Rendered(tpl, GetParam().On);
    EXPECT_FALSE(text.contains("{{")) << "a value left unfilled";
    EXPECT_FALSE(text.contains("//%")) << "a marker line left in";
    QTemporaryDir dir;
    WriteTextFile(dir.filePath("main.kvo"), (text + "println(\"ok\")\n").toUtf8());
    EXPECT_EQ(CompileComplaint(dir.path()).toStdString(), "") << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachSwitchSetting, LoaderTemplates,
                         testing::ValuesIn([] {
                             std::vector<TTemplateCase> cases;
                             for (const QString& file : kTemplates)
                                 for (const bool on : {true, false}) cases.push_back({file, on});
                             return cases;
                         }()),
                         [](const testing::TestParamInfo<TTemplateCase>& info) {
                             return QString(info.param.File).remove(".kvo").toStdString() +
                                    (info.param.On ? "_AllOn" : "_AllOff");
                         });

TEST(KvoTemplate, MarkersSwitchesAndValues) {
    const TKvoTemplate tpl("//% piece A\n"
                           "func A(k)\n"
                           "//% chain\n"
                           "//% if x\n"
                           "    {{if|elsif}} (k == 0) then\n"
                           "//% if y and not z\n"
                           "        {{body}}\n"
                           "//% end\n"
                           "//% end\n"
                           "//% if z or y\n"
                           "    {{if|elsif}} (k == 1) then {{call}}()\n"
                           "//% elsif x\n"
                           "    // never\n"
                           "//% else\n"
                           "    // neither\n"
                           "//% end\n"
                           "//% if chained\n"
                           "    end\n"
                           "//% end\n"
                           "end\n"
                           "\n"
                           "//% piece B\n"
                           "//% note only for the reader\n"
                           "B\n");
    EXPECT_EQ(tpl.PieceNames(), QStringList({"A", "B"}));
    EXPECT_EQ(tpl.SwitchNames(), QStringList({"x", "y", "z"}));
    EXPECT_EQ(tpl.ValueNames(), QStringList({"body", "call"}));
    const auto with = [](const QStringList& on) { return [on](const QString& n) { return on.contains(n); }; };
    const TKvoTemplate::TValues values = {{"body", {"a()", "  b()"}}, {"call", {"jump"}}};
    EXPECT_EQ(tpl.Piece("A", with({"x", "y"}), values).toStdString(),
              "func A(k)\n    if (k == 0) then\n        a()\n          b()\n    elsif (k == 1) then jump()\n    end\nend\n");
    EXPECT_EQ(tpl.Piece("A", with({"z"}), values).toStdString(), "func A(k)\n    if (k == 1) then jump()\n    end\nend\n");
    // A block value without lines leaves no line; nothing on leaves no chain.
    EXPECT_EQ(tpl.Piece("A", with({"x", "y"}), {}).toStdString(),
              "func A(k)\n    if (k == 0) then\n    elsif (k == 1) then ()\n    end\nend\n");
    EXPECT_EQ(tpl.Piece("A", with({}), values).toStdString(), "func A(k)\n    // neither\nend\n");
    EXPECT_EQ(tpl.Piece("B", with({}), values).toStdString(), "B\n");
    EXPECT_EQ(tpl.Piece("C", with({}), values).toStdString(), "");
    EXPECT_TRUE(tpl.Problems().isEmpty()) << tpl.Problems().join('\n').toStdString();
    EXPECT_EQ(TKvoTemplate("//% piece A\n//% if x\n//% piece B\n//% fi\n//% end\n//% else\n//% if y\n").Problems(),
              QStringList({"line 3: piece inside a block or unnamed", "line 4: unknown marker fi",
                           "line 6: else outside a block", "1 block(s) left open"}));
}
