// Sources the compiler fuzz target found: each once compiled "successfully"
// to code the VM's verifier refuses.
#include "test_codegen_support.h"

namespace {

int valueErrors() {
    const std::string prefix = "A function declaration cannot be used as a value: ";
    int n = 0;
    for (const Diagnostic& d : errorList) n += d.message.rfind(prefix, 0) == 0;
    return n;
}

// A named function declaration parses anywhere an expression can, but it
// pushes no value (it defines a global, or keeps its local), so as an operand
// it took values that were not on the stack: later locals sat one slot off,
// or an operator underflowed.
TEST_F(Codegen, FunctionDeclarationIsNoValue) {
    const struct {
        const char* source;
        int errors;  // 0: compiles
    } cases[] = {
        {"func t(f) end & func k(v) end", 2},
        {"func y() end != r; for (var i;; i) end", 1},
        {"func t(e) end() for (var i;; i) \"\" end", 1},
        {"var f = func g() end;", 1},
        {"println(func g() end);", 1},
        // As statements, at the top and inside a function, they stay declarations.
        {"func g() end g(); for (var i = 0; i < 2; i++) end", 0},
        {"func outer() func inner() return 1; end return inner(); end", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        TearDown();
        SetUp();
        ObjFunction* script = compile(c.source);
        EXPECT_EQ(valueErrors(), c.errors) << errorMessages();
        EXPECT_EQ(script == nullptr, c.errors != 0) << errorMessages();
    }
}

}  // namespace
