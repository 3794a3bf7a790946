// The IDE's language model over a generated 10,000-line program that both
// KivoCompiler and the model accept: its lexer against KVScanner, its parser
// (tree built and freed) against KivoCompiler's Parser::parseProgram, doc
// comments over the parsed tree, the error manager taking 10,000 distinct
// diagnostics of one file, and the whole check of the file (parse, doc
// comments, type inference and the semantic pass; the name i has 2,000 type
// entries) against the compiler's parse. Then a project of 20 files of 500
// lines whose imports form a tree: opening it (every file parsed, the first
// check) and the re-check after one file changed on disk (its re-parse, the
// type facts brought up to date, the check of all 20), both against the
// compiler's parse of the 20 files. Ends with the figures:
//   lang.lex10k/compiler, lang.parse10k/compiler, lang.check10k/compiler,
//   lang.open20/compiler, lang.recheck20/compiler (RATIO ratio);
//   lang.doc10k, lang.errors10k, lang.check10k, lang.check10k.compiler,
//   lang.open20, lang.recheck20, lang.parse20.compiler (MS ms).
#include "../generated_program.h"
#include "ASTNode.h"
#include "Diagnostics.h"
#include "KVScanner.h"
#include "Parser.h"
#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/uBaseDefinitions.h"
#include "language/uDocComments.h"
#include "language/uLanguageModel.h"
#include "language/uProjectSemantics.h"
#include "language/uSemanticChecker.h"
#include "language/uTypeInferenceAnalyzer.h"
#include "shell/uProjectManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kLines = 10000;
constexpr int kFiles = 20;
constexpr int kFileLines = 500;

// Names of their own in every block (#), so the check finds nothing to report;
// two loops per block give the name i 2,000 entries in 10,000 lines.
const char* const kBlock[10] = {
    "var count# = 0, total# = 1.5, name# = \"player one\"  // state\n",
    "// Moves the enemies.\n",
    "func update#(dt, speed, enemies, items, state)\n",
    "  if (count# > 10 and not speed) then count# = count# + speed * dt elsif (count# == 0) then print(1) end\n",
    "  foreach (var enemy in enemies) enemy.move(dt, [1, 2, 3]) end\n",
    "  for (var i = 0; i < len(items); i++) total# += items[i] * 2 end\n",
    "  for (var i = 0; total# > 100; i++) total# = total# / 2 end\n",
    "  switch (state) case 1, 2: print(dt, speed) default: print(0) end\n",
    "  return count# >= 5 ? total# : -total#\n",
    "end\n",
};

const std::string& program() {
    static const std::string text = kivo_bench::RepeatBlock(kBlock, kLines);
    return text;
}

// File k of the project: main.kvo (k = 0) or libK.kvo; file k imports files
// 2k + 1 and 2k + 2, so the imports form a tree from the main file.
std::string projectFileName(int k) { return k == 0 ? "main.kvo" : "lib" + std::to_string(k) + ".kvo"; }
std::string projectFileBody(int k) { return kivo_bench::RepeatBlock(kBlock, kFileLines, k * (kFileLines / 10)); }
std::string projectFile(int k) {
    std::string imports;
    for (int c = 2 * k + 1; c <= 2 * k + 2 && c < kFiles; ++c) imports += "import \"" + projectFileName(c) + "\"\n";
    return imports + projectFileBody(k);
}

void BM_LexModel(benchmark::State& state) {
    for (auto _ : state) {
        TLexer lexer(kNoFileId, "bench.kvo", program(), false);
        while (lexer.NextToken()->Kind != ttEOF) {
        }
    }
}
BENCHMARK(BM_LexModel)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LexCompiler(benchmark::State& state) {
    for (auto _ : state) {
        KVScanner scanner;
        scanner.setSource(program());
        do scanner.nextToken();
        while (scanner.token.type != TOKEN_EOF);
    }
}
BENCHMARK(BM_LexCompiler)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ParseModel(benchmark::State& state) {
    for (auto _ : state) {
        TParser parser(kNoFileId, program(), "bench.kvo");
        std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
        benchmark::DoNotOptimize(root.get());
    }
}
BENCHMARK(BM_ParseModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseCompiler(benchmark::State& state) {
    for (auto _ : state) {
        nextNodeId = 0;
        Parser parser;
        parser.init("bench.kvo");
        Own<ASTProgram> tree = parser.parseProgram(program());
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_ParseCompiler)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DocComments(benchmark::State& state) {
    TParser parser(kNoFileId, program(), "bench.kvo");
    std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
    for (auto _ : state) AttachDocComments(program(), root.get(), kNoFileId, "bench.kvo");
}
BENCHMARK(BM_DocComments)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_ErrorManager10k(benchmark::State& state) {
    for (auto _ : state) {
        TErrorManager m;
        for (int i = 0; i < 10000; ++i)
            m.AddError(1, "bench.kvo", i % 2 ? etSyntaxError : etWarning, i + 1, 1, i + 1, 5, "Invalid expression: x",
                       dsParser);
        benchmark::DoNotOptimize(m.Errors().size());
    }
}
BENCHMARK(BM_ErrorManager10k)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole check of one file, as the editor's pass runs it.
void BM_CheckModel(benchmark::State& state) {
    for (auto _ : state) {
        TLexedExtras lexed;
        TParser parser(1, program(), "bench.kvo", &lexed);
        std::unique_ptr<TSymbolNode> root = parser.ParseProgram();
        AttachDocComments(program(), root.get(), 1, "bench.kvo", &lexed);
        TTypeInferenceTable table;
        TTypeInferenceAnalyzer analyzer(table);
        analyzer.SetProjectTypeNames(std::vector<std::string>{}, {}, {});
        analyzer.AnalyzeFile(root.get(), "bench.kvo", 1);
        TSourceFile file;
        file.Id = 1;
        file.FileName = file.Path = "bench.kvo";
        file.Tree = root.get();
        TErrorTracker tracker(ErrorManager());
        tracker.MainFile = &file;
        tracker.TypeTable = &table;
        std::vector<TSourceFile*> files{&file};
        tracker.CheckFiles(files);
        ErrorManager().RemoveErrors(1, "bench.kvo", kAllStages);
        ErrorManager().RemoveWarnings("bench.kvo", kAllStages);
    }
}
BENCHMARK(BM_CheckModel)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The project of 20 files on disk, read by the project manager with the
// language model installed.
class BenchProject {
public:
    BenchProject() {
        InitBaseDefinitions();
        SetLanguageModel(&Model);
        ProjectManager = &Manager;
        Manager.ClearProject();
        Manager.ProjectFolder = Folder.path();
        Manager.ProjectName = "Bench";
        Manager.EnsureRequiredFolders();
        Manager.UseLanguageModel();
        const std::int32_t code = Manager.FindFolderByName("Code")->ID;
        for (int k = 0; k < kFiles; ++k) {
            const QString path = Path(k);
            Write(path, projectFile(k));
            TProjectNode* node = Manager.AddCodeFile(path, code);
            if (k == 0) Manager.MainFileID = node->ID;
        }
    }
    ~BenchProject() {
        ProjectManager = nullptr;
        SetLanguageModel(nullptr);
    }
    QString Path(int k) const { return Folder.path() + "/Code/" + QString::fromStdString(projectFileName(k)); }
    static void Write(const QString& path, const std::string& text) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.data(), qint64(text.size())) != qint64(text.size())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
    }
    // True when the last pass found nothing to report in any file.
    bool Clean() const { return ErrorManager().GetAllDiagnostics().empty(); }

    QTemporaryDir Folder;
    TKivoLanguageModel Model;
    TProjectManager Manager;
};

BenchProject& project() {
    static BenchProject p;
    return p;
}

void BM_Open20(benchmark::State& state) {
    for (auto _ : state) ParseAndCheckProject(project().Manager);
}
BENCHMARK(BM_Open20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One file of the tree's middle changed on disk, then the editor's pass.
void BM_Recheck20(benchmark::State& state) {
    BenchProject& p = project();
    ParseAndCheckProject(p.Manager);
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchProject::Write(p.Path(7), projectFile(7) + "// edit " + std::to_string(++edit) + "\n");
        state.ResumeTiming();
        RunProjectSemanticPass(p.Manager);
    }
}
BENCHMARK(BM_Recheck20)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// KivoCompiler's parse of the same 20 files (their imports are the
// preprocessor's, not the parser's).
void BM_Parse20Compiler(benchmark::State& state) {
    std::vector<std::string> bodies;
    for (int k = 0; k < kFiles; ++k) bodies.push_back(projectFileBody(k));
    for (auto _ : state) {
        for (const std::string& body : bodies) {
            nextNodeId = 0;
            Parser parser;
            parser.init("bench.kvo");
            Own<ASTProgram> tree = parser.parseProgram(body);
            benchmark::DoNotOptimize(tree.get());
        }
    }
}
BENCHMARK(BM_Parse20Compiler)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Keeps each benchmark's time per iteration, in milliseconds.
class Recorder : public benchmark::ConsoleReporter {
public:
    // Without colours: their escapes would run into the first figure's line.
    Recorder() : ConsoleReporter(OO_Tabular) {}
    std::map<std::string, double> Ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            Ms[r.run_name.function_name] = r.GetAdjustedRealTime();  // every benchmark here reports in ms
        ConsoleReporter::ReportRuns(runs);
    }
};

// Both front ends must accept the program and the checker find nothing in it
// or in the project, or the figures compare nothing.
bool BothAccept() {
    TParser model(1, program(), "bench.kvo");
    model.ParseProgram();
    const bool modelOk = !ErrorManager().HasSyntaxErrors(1);
    Parser parser;
    parser.init("bench.kvo");
    parser.parseProgram(program());
    const bool compilerOk = errorList.empty();
    if (!modelOk) std::fprintf(stderr, "the model rejects the generated program\n");
    if (!compilerOk) std::fprintf(stderr, "KivoCompiler rejects the generated program\n");
    // The type table's scan of one name's list is part of what the check costs.
    TTypeInferenceTable table;
    TTypeInferenceAnalyzer analyzer(table);
    TParser again(1, program(), "bench.kvo");
    std::unique_ptr<TSymbolNode> root = again.ParseProgram();
    analyzer.AnalyzeFile(root.get(), "bench.kvo", 1);
    const std::size_t entries = table.EntriesOf("i").size();
    if (entries < 2000) std::fprintf(stderr, "the name i has %zu type entries, not 2,000\n", entries);
    ParseAndCheckProject(project().Manager);
    const bool projectOk = project().Clean();
    if (!projectOk) {
        std::fprintf(stderr, "the model reports errors in the generated project:\n");
        for (const TErrorRecord& r : ErrorManager().GetAllDiagnostics())
            std::fprintf(stderr, "  %s:%d: %s\n", r.FileName.c_str(), r.Line, r.Message.c_str());
    }
    return modelOk && compilerOk && entries >= 2000 && projectOk;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (!BothAccept()) return 1;
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto& ms = recorder.Ms;
    std::printf("lang.lex10k/compiler %.3f ratio\n", ms["BM_LexModel"] / ms["BM_LexCompiler"]);
    std::printf("lang.parse10k/compiler %.3f ratio\n", ms["BM_ParseModel"] / ms["BM_ParseCompiler"]);
    std::printf("lang.doc10k %.3f ms\n", ms["BM_DocComments"]);
    std::printf("lang.errors10k %.3f ms\n", ms["BM_ErrorManager10k"]);
    std::printf("lang.check10k/compiler %.3f ratio\n", ms["BM_CheckModel"] / ms["BM_ParseCompiler"]);
    std::printf("lang.check10k %.3f ms\n", ms["BM_CheckModel"]);
    std::printf("lang.check10k.compiler %.3f ms\n", ms["BM_ParseCompiler"]);
    std::printf("lang.open20/compiler %.3f ratio\n", ms["BM_Open20"] / ms["BM_Parse20Compiler"]);
    std::printf("lang.recheck20/compiler %.3f ratio\n", ms["BM_Recheck20"] / ms["BM_Parse20Compiler"]);
    std::printf("lang.open20 %.3f ms\n", ms["BM_Open20"]);
    std::printf("lang.recheck20 %.3f ms\n", ms["BM_Recheck20"]);
    std::printf("lang.parse20.compiler %.3f ms\n", ms["BM_Parse20Compiler"]);
    return 0;
}
