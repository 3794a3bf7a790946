// Marking a loaded function's code for the debugger's check and giving it
// back: on real programs, quickened as the VM loads them.
#include "core/debug_hook.h"
#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"
#include "debugger/debugger_marks.h"
#include "runtime/loader.h"
#include "runtime/quicken.h"
#include "../runtime/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A for loop (its back edge rewritten), conditions and calls that the
// quickener fuses, a try, a method, calls of globals made in one step.
const char* const kProgram =
    "class P\n"                                          // 1
    "  def init(v) this.v = v; end\n"                    // 2
    "  def get() return this.v; end\n"                   // 3
    "end\n"                                              // 4
    "func f(n)\n"                                        // 5
    "  var s = 0;\n"                                     // 6
    "  for (var i = 0; i < n; i++)\n"                    // 7
    "    if (i == 2) then s = s + 1; end\n"              // 8
    "    s = s + i;\n"                                   // 9
    "  end\n"                                            // 10
    "  try\n"                                            // 11
    "    s = s + P(1).get();\n"                          // 12
    "  catch (var e)\n"                                  // 13
    "    s = 0;\n"                                       // 14
    "  end\n"                                            // 15
    "  return s;\n"                                      // 16
    "end\n"                                              // 17
    "println(f(4));\n"                                   // 18
    "func g(n)\n"                                        // 19
    "  if (n < 1) then return n; end\n"                  // 20
    "  return g(n - 1) + f(n);\n"                        // 21
    "end\n"                                              // 22
    "println(g(2));\n";                                  // 23

std::vector<uint64_t> keys_of(const ObjFunction* f) {
    std::vector<uint64_t> keys;
    for (uint16_t r = 0; r < f->chunk.line_count; ++r)
        for (uint16_t k = 0; k < f->chunk.lines[r].count; ++k)
            keys.push_back(f->chunk.lines[r].line ? static_cast<uint64_t>(f->chunk.lines[r].line) << 16
                                                  : kDebugNoPosition);
    // mark_code gets keys by code offset, so their number must equal the code size: bytes that the
    // runs do not cover get no position, and any excess is cut.
    keys.resize(static_cast<size_t>(f->chunk.count), kDebugNoPosition);
    return keys;
}

// The entry after the last item holds the end of the whole form, counted in bytes from its head.
size_t length_of_form(const QuickInfo& form) { return form.at[form.count]; }

// A mark is either the general check or one of a range of codes, one for each entry of
// kDebugLeaving: kDebugLeaveFirst + 2 stands for kDebugLeaving[2].
bool is_mark(uint8_t byte) {
    return byte == kDebugCheckCode || (byte >= kDebugLeaveFirst && byte < kDebugLeaveFirst + std::size(kDebugLeaving));
}

// Compiles the script with the real compiler, loads it into a fresh VM and collects its functions.
// The parameter is one extra compiler argument, so each test runs on differently generated code.
class Marks : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kivo-marks-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        std::ofstream(folder_ + "/main.kvo") << kProgram;
        std::vector<std::string> args = {KIVO_COMPILER_BINARY, "-i", "main.kvo", "-o", "main.kxr"};
        // The empty parameter means no extra argument. Pushing it anyway would hand the compiler
        // an empty argument.
        if (*GetParam()) args.push_back(GetParam());
        ASSERT_EQ(run_program(folder_, args).exit_code, 0);
        init_vm();
        // functions_ holds plain pointers that the collector knows nothing about, so no collection
        // may run while they are in use.
        vm.gc_enabled = false;
        ::testing::internal::CaptureStdout();
        ASSERT_NE(load_program((folder_ + "/main.kxr").c_str()), nullptr);
        ::testing::internal::GetCapturedStdout();
        // Functions are gathered from both object lists of the VM, so one that is on either of
        // them is tested.
        for (Obj* list : {vm.permanent, vm.objects})
            for (Obj* o = list; o; o = o->next)
                if (o->type == ObjType::Function) functions_.push_back(static_cast<ObjFunction*>(o));
        // init, get, f and g alone make four. Fewer would mean that the loops below skip code they
        // are meant to cover.
        ASSERT_GE(functions_.size(), 4u);
    }
    void TearDown() override {
        free_vm();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::string folder_;
    std::vector<ObjFunction*> functions_;
};

// Every mark stands over an instruction whose byte the check runs; every
// other byte is the loaded one, but for heads of forms split around a check;
// unmarking gives the loaded code back byte for byte.
TEST_P(Marks, MarkedCodeStandsForTheLoadedCodeAndIsGivenBack) {
    size_t split = 0;
    for (ObjFunction* f : functions_) {
        // Marking changes the code in place, so the copy must be taken first. It is what the code
        // is compared with after every round.
        const std::vector<uint8_t> loaded(f->chunk.code, f->chunk.code + f->chunk.count);
        const std::vector<uint64_t> keys = keys_of(f);
        for (int line : {0, 8, 9, 12, 21}) {
            SCOPED_TRACE("line " + std::to_string(line));
            std::vector<uint8_t> stops(keys.size(), 0);
            // There is one flag for each byte of code, set on all bytes of the line. In a function
            // without that line all flags stay 0.
            for (size_t i = 0; i < keys.size(); ++i) stops[i] = keys[i] == static_cast<uint64_t>(line) << 16;
            // Each round needs its own marks: unmark_code restores the code from the same object
            // that mark_code filled.
            CodeMarks marks;
            mark_code(f, keys, line ? &stops : nullptr, marks);
            EXPECT_EQ(f->debug_stamp, kDebugMarked);
            size_t marked = 0;
            for (size_t i = 0; i < loaded.size(); ++i) {
                const uint8_t now = f->chunk.code[i];
                if (is_mark(now)) {
                    ++marked;
                    // The saved byte is what runs once the check is done. Were it a mark itself,
                    // running it would lead back to the check.
                    EXPECT_FALSE(is_mark(marks.opcodes[i]));
                    if (now != kDebugCheckCode) {
                        // A leaving mark carries its meaning in its own value, which must name the
                        // very instruction saved for this offset.
                        EXPECT_EQ(kDebugLeaving[now - kDebugLeaveFirst], marks.opcodes[i]) << i;
                    }
                } else {
                    EXPECT_EQ(now, marks.opcodes[i]) << i;
                }
                // A difference is allowed only at the head of a fused form, which is then replaced
                // by the plain opcode of its first item, so that the items run one by one.
                if (marks.opcodes[i] != loaded[i]) {
                    // A load-time form run as written.
                    ++split;
                    EXPECT_TRUE(quick_info(loaded[i]).name) << i;
                    EXPECT_EQ(marks.opcodes[i], static_cast<uint8_t>(quick_info(loaded[i]).items[0])) << i;
                }
            }
            // A form left in place has no mark inside, but for a return its
            // head leads out itself.
            for (size_t i = 0; i < loaded.size();) {
                const uint8_t head = marks.opcodes[i];
                const QuickInfo& form = quick_info(head);
                const bool leads_out = std::find(std::begin(kDebugLeaving), std::end(kDebugLeaving), head) !=
                                       std::end(kDebugLeaving);
                if (form.name && !is_for_loop(head) && !leads_out) {
                    // The head is left out because it may carry a mark itself. A mark further in
                    // would be jumped over, as the form runs all its items in one go. The bound
                    // keeps the scan inside the code.
                    for (size_t inside = i + 1; inside < std::min(loaded.size(), i + length_of_form(form)); ++inside) {
                        EXPECT_FALSE(is_mark(f->chunk.code[inside])) << form.name << " at " << i;
                    }
                }
                i += instruction_length(f->chunk, static_cast<uint32_t>(i), unquickened(head));
            }
            // Stepping marks the function's start; a breakpoint only its own function.
            if (!line) {
                // Stepping has to notice the entry into any function, so the very first byte must
                // be the check.
                EXPECT_EQ(f->chunk.code[0], kDebugCheckCode);
            } else if (std::find(stops.begin(), stops.end(), 1) != stops.end()) {
                // Asked only of functions that have code on the line. For the others this test
                // demands no mark.
                EXPECT_GT(marked, 0u);
            }
            // Must come before the next line's round, which would otherwise mark code that is
            // already marked and save marks as if they were opcodes.
            unmark_code(f, marks);
            EXPECT_EQ(f->debug_stamp, 0u);
            EXPECT_EQ(std::vector<uint8_t>(f->chunk.code, f->chunk.code + f->chunk.count), loaded);
        }
    }
    // Summed over all functions and lines: at least one form must have been split, or the checks
    // on split heads would have passed without ever running.
    EXPECT_GT(split, 0u);
}

// Both kinds of compiled code must pass, including the one built without superinstructions, and
// each must still contain a form to split.
INSTANTIATE_TEST_SUITE_P(RunModes, Marks, ::testing::Values("", "--no-superinstr"));

}  // namespace
