// Bytecode no compiler writes but a damaged or hostile program can hold: the
// verifier cannot know the types on the stack, so the instructions check them.
#include "chunk_builder.h"

#include <functional>
#include <string>

namespace {

using DamagedBytecodeTest = InterpTest;

TEST_F(DamagedBytecodeTest, ClassInstructionsOnOtherValuesRaise) {
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        const char* message;
    } const cases[] = {
        // A method closure defined onto a list, then onto an integer.
        {"method on a list", [](Fn& f) { f.op(O::BUILD_LIST).u16(0).named(O::CLASS, "K").named(O::METHOD, "m"); },
         "Methods can only be defined in a class."},
        {"method on an integer", [](Fn& f) { f.i(7).op(O::NIL).named(O::METHOD, "m"); },
         "Methods can only be defined in a class."},
        {"inherit into a list", [](Fn& f) { f.named(O::CLASS, "A").op(O::BUILD_LIST).u16(0).op(O::INHERIT); },
         "Only a class can inherit."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Fn s;
        s.try_catch([&](Fn& f) { c.body(f); });
        s.ret_nil();
        EXPECT_EQ(run_script(s), 0) << err_text;
        EXPECT_EQ(global_text("err"), c.message);
        EXPECT_EQ(global_text("err_name"), "ERR_TYPE_MISMATCH");
        free_vm();
        init_vm();
    }
}

}  // namespace

namespace {

// A program file links each function to the one it was declared in by name,
// so a damaged one can make the links loop or point at a function nothing
// else holds. Collections while such a function runs must neither walk the
// loop for ever nor free the owner under it.
TEST_F(DamagedBytecodeTest, OwnerLinksThatLoopOrDangleAreSafeToCollect) {
    for (bool cycle : {true, false}) {
        SCOPED_TRACE(cycle ? "owners in a loop" : "owner held by nothing else");
        vm.gc_stress = true;
        Fn s;
        for (int i = 0; i < 4; ++i) s.op(O::BUILD_LIST).u16(0).op(O::POP);
        s.ret_nil();
        Fn other("other");
        other.ret_nil();
        s.f->owner = other.f;
        other.f->owner = cycle ? s.f : nullptr;
        EXPECT_EQ(run_script(s), 0) << err_text;
        free_vm();
        init_vm();
    }
}

}  // namespace
