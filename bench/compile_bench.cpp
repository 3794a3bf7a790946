// A whole compilation (phases 1 to 5, program and debug files written) of a
// generated program of 50,000 lines. The compiler's console output goes to
// /dev/null while it runs.
#include "Diagnostics.h"
#include "Driver.h"

#include "core/vm.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds a source text in memory, writes it once to a scratch folder and times compileProgram on
// that file, with the console silenced round each run. The VM is set up once before the loop and
// freed after it, while the compiler's state is reset after each compile, even a failed one. The
// first nonzero code ends the loop and is reported as an error once the VM is freed.
constexpr int kLines = 50000;

std::string generated() {
    std::string s;
    // (50000 - 2) / 10 rounds down to 4999 functions, so the text has 4999 * 10 + 2 = 49,992
    // lines.
    int functions = (kLines - 2) / 10;
    for (int f = 0; f < functions; ++f) {
        std::string n = std::to_string(f);
        s += "func f" + n + "(a, b)\n";
        s += "  var s = 0;\n";
        s += "  for (var i = 0; i < a; i++)\n";
        s += "    s = s + i * b;\n";
        s += "  end\n";
        s += "  if (s > 10) then\n";
        s += "    s = s - " + n + ";\n";
        s += "  end\n";
        s += "  return s;\n";
        s += "end\n";
    }
    s += "var total = f0(3, 4) + f1(2, 2);\n";
    s += "println(total);\n";
    return s;
}

// stdout to /dev/null while alive.
class Quiet {
public:
    Quiet() {
        // Text still buffered from before would otherwise end up in /dev/null.
        std::fflush(stdout);
        saved_ = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet() {
        // Whatever the compiler left in the buffer must go out before descriptor 1 points at the
        // console again.
        std::fflush(stdout);
        dup2(saved_, 1);
        close(saved_);
    }

private:
    int saved_;
};

void BM_CompileProgram(benchmark::State& state) {
    char pattern[] = "/tmp/kivo-compile-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern;
    const std::string text = generated();
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first compile.
    std::ofstream(dir + "/main.kvo", std::ios::binary) << text;
    init_vm();
    int code = 0;
    for (auto _ : state) {
        Quiet quiet;
        code = compileProgram(dir + "/main.kvo", dir + "/main.kxr", dir);
        resetCompilerState();
        if (code != 0) break;
    }
    free_vm();
    if (code != 0) state.SkipWithError("the generated program did not compile");
    state.counters["lines"] = kLines;
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_CompileProgram)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
