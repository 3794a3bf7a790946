// The IDE's language model over a generated 10,000-line program that both
// KivoCompiler and the model accept: its lexer against KVScanner, its parser
// (tree built and freed) against KivoCompiler's Parser::parseProgram, doc
// comments over the parsed tree, and the error manager taking 10,000
// distinct diagnostics of one file. Ends with the figures:
//   lang.lex10k/compiler RATIO ratio, lang.parse10k/compiler RATIO ratio,
//   lang.doc10k MS ms, lang.errors10k MS ms.
#include "ASTNode.h"
#include "Diagnostics.h"
#include "KVScanner.h"
#include "Parser.h"
#include "language/ErrorManagerCode.h"
#include "language/KIVOParser.h"
#include "language/uDocComments.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kLines = 10000;

const std::string& program() {
    static const std::string text = [] {
        const char* const block[10] = {
            "var count = 0, total = 1.5, name = \"player one\"  // state\n",
            "// Moves the enemies.\n",
            "func update(dt, speed, enemies, items, state)\n",
            "  if (count > 10 and not speed) then count = count + speed * dt elsif (count == 0) then print(1) end\n",
            "  foreach (var enemy in enemies) enemy.move(dt, [1, 2, 3]) end\n",
            "  for (var i = 0; i < len(items); i++) total += items[i] * 2 end\n",
            "  while (total > 100) total = total / 2 end\n",
            "  switch (state) case 1, 2: print(dt, speed) default: print(0) end\n",
            "  return count >= 5 ? total : -total\n",
            "end\n",
        };
        std::string s;
        for (int i = 0; i < kLines; ++i) s += block[i % 10];
        return s;
    }();
    return text;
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

// Keeps each benchmark's time per iteration, in milliseconds.
class Recorder : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            Ms[r.run_name.function_name] = r.GetAdjustedRealTime();  // every benchmark here reports in ms
        ConsoleReporter::ReportRuns(runs);
    }
};

// Both front ends must accept the program, or the figures compare nothing.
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
    return modelOk && compilerOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (!BothAccept()) return 1;
    benchmark::Initialize(&argc, argv);
    Recorder recorder;
    benchmark::RunSpecifiedBenchmarks(&recorder);
    auto& ms = recorder.Ms;
    std::printf("lang.lex10k/compiler %.3f ratio\n", ms["BM_LexModel"] / ms["BM_LexCompiler"]);
    std::printf("lang.parse10k/compiler %.3f ratio\n", ms["BM_ParseModel"] / ms["BM_ParseCompiler"]);
    std::printf("lang.doc10k %.3f ms\n", ms["BM_DocComments"]);
    std::printf("lang.errors10k %.3f ms\n", ms["BM_ErrorManager10k"]);
    return 0;
}
