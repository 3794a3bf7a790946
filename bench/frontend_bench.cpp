// Scanning and parsing a generated program of 100,000 lines.
#include "ASTNode.h"
#include "Diagnostics.h"
#include "KVScanner.h"
#include "Parser.h"
#include "generated_program.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times three steps over one text: the scanner alone, the parser together with the release of its
// tree, and the printing of a finished tree as Graphviz. The text is built on first use and
// shared, and each benchmark fetches it before its timed loop, so building it is not measured.
constexpr int kLines = 100000;

// A mix of the usual statements; every block opens and closes within 10 lines.
const std::string& program() {
    static const std::string text = [] {
        const char* const block[10] = {
            "var count = 0, total = 1.5, name = \"player one\"  // state\n",
            "func update(dt, speed)\n",
            "  if (count > 10 and not paused) then count = count + speed * dt elsif (count == 0) then reset() end\n",
            "  foreach (var enemy in this.enemies) enemy.move(dt, [1, 2, 3]) end\n",
            "  for (var i = 0; i < len(items); i++) total += items[i] * 2 end\n",
            "  while (total > 100) total = total / 2 end\n",
            "  switch (state) case 1, 2: draw(x, y) default: idle() end\n",
            "  var table = {\"hp\": 100, \"mp\": 0x20}\n",
            "  return count >= 5 ? total : -total\n",
            "end\n",
        };
        return kivo_bench::RepeatBlock(block, kLines);
    }();
    return text;
}

void BM_Scan(benchmark::State& state) {
    const std::string& text = program();
    std::int64_t tokens = 0;
    for (auto _ : state) {
        KVScanner scanner;
        scanner.setSource(text);
        // The token is only looked at after nextToken has run, so the end-of-file token is counted
        // too, once per pass.
        do {
            scanner.nextToken();
            ++tokens;
        } while (scanner.token.type != TOKEN_EOF);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    state.counters["lines"] = kLines;
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ParseAndFree(benchmark::State& state) {
    const std::string& text = program();
    for (auto _ : state) {
        // The node counter is global; without this each pass would number its nodes on from the
        // last one.
        nextNodeId = 0;
        Parser parser;
        parser.init("bench.kvo");
        // The tree dies at the end of each pass, before the parser, so releasing it is part of the
        // time.
        Own<ASTProgram> tree = parser.parseProgram(text);
        benchmark::DoNotOptimize(tree.get());
    }
    if (!errorList.empty()) state.SkipWithError("the generated program has errors");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLines, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndFree)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_Print(benchmark::State& state) {
    nextNodeId = 0;
    Parser parser;
    parser.init("bench.kvo");
    // Parsed once outside the loop, so that only toGraphviz and the release of its string are
    // timed.
    Own<ASTProgram> tree = parser.parseProgram(program());
    for (auto _ : state) {
        std::string graph = tree->toGraphviz();
        benchmark::DoNotOptimize(graph.data());
    }
}
BENCHMARK(BM_Print)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
