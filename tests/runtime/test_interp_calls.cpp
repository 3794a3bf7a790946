// Control flow, calls, closures, classes, structures, enumerations, iteration
// and modules, on hand-built code.
#include "chunk_builder.h"

#include "core/native.h"

#include <string>

namespace {

using CallsTest = InterpTest;

// fn(n): n < 2 ? n : fn(n - 1) + fn(n - 2)
Fn fibonacci() {
    // Local 1 is the parameter n: arguments start at slot 1, and slot 0 is taken before them. In a
    // method slot 0 holds the instance, which is why the constructors below return local(0).
    Fn fib("fib", 1);
    fib.local(1).i(2).op(O::LES);
    // The jump takes the condition off the stack on both paths, so neither branch has to pop it.
    // For n = 1 it falls through and returns 1; for n = 2 it goes on to add fib(1) + fib(0) = 1 +
    // 0.
    int big = fib.jump(O::JUMP_IF_FALSE_POP);
    fib.local(1).op(O::RETURN);
    fib.land(big);
    // The recursion goes through the global "fib", looked up when the code runs, so a script must
    // define that global before its first call.
    fib.get("fib").local(1).i(1).op(O::SUB).call(1);
    fib.get("fib").local(1).i(2).op(O::SUB).call(1);
    fib.op(O::ADD).op(O::RETURN);
    return fib;
}

// Returns a fixed text that no method written in the tests returns, so a result of "builtin"
// proves that the lookup ended at the native.
Value marker_native(int, Value*) { return make_obj(copy_string("builtin")); }
// A native fails by raising through vm_runtime_error and handing back what that returns; the
// script's try then sees the message.
Value failing_native(int, Value*) { return vm_runtime_error(ERR_INVALID_VALUE, "native says no"); }

}  // namespace

TEST_F(CallsTest, LoopsJumpsAndSwitch) {
    Fn s;
    // sum = 0; i = 1; while (i <= 10) { sum = sum + i; i++ }   (slots 1, 2)
    s.i(0).i(1);
    // The loop start is taken before the condition is emitted, so that every pass tests i again.
    int top = s.here();
    s.local(2).i(10).op(O::LEQ);
    int out = s.jump(O::JUMP_IF_FALSE_POP);
    // SETLOCAL8 leaves the stored value on the stack. Without the POP each pass would leave the
    // stack higher than it found it, and the code after the loop would not start at a known
    // height.
    s.local(1).local(2).op(O::ADD).op(O::SETLOCAL8, 1).op(O::POP);
    s.local(2).op(O::INC).op(O::SETLOCAL8, 2).op(O::POP);
    // The exit must land after the backward jump, or a false condition would run into the jump and
    // go round again. The body runs for i = 1 to 10 and adds up to 55.
    s.loop_to(top).land(out);
    s.local(1).def("sum");
    // A zero distance continues with the next instruction.
    s.op(O::JUMP).u16(0).i(1).def("after_zero_jump");
    // switch (2) { case 1: case 2: } through SWCASE and JUMP_CMP.
    s.i(2).i(1).i(2).op(O::SWCASE, 2);
    // SWCASE tests the subject 2 against the two labels 1 and 2, so the second one matches and the
    // code falls through. The miss path still has the subject on the stack, which is why its
    // landing begins with a POP and the match path has none.
    int next = s.jump(O::JUMP_CMP);
    s.s("matched").def("case");
    int end = s.jump(O::JUMP);
    s.land(next).op(O::POP).s("none").def("case");
    // Both paths meet here at the same stack height, the match path having jumped over the code
    // for a miss.
    s.land(end);
    // An undefined global is never created by assignment.
    s.try_catch([](Fn& f) { f.i(5).named(O::SETGLOBAL, "ghost").op(O::POP); });
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("sum"), make_int(55));
    EXPECT_EQ(global("after_zero_jump"), make_int(1));
    EXPECT_EQ(global_text("case"), "matched");
    EXPECT_EQ(global_text("err"), "Undefined variable 'ghost'.");
    EXPECT_TRUE(is_empty(global("ghost")));
}

TEST_F(CallsTest, RecursionArityAndStackOverflow) {
    Fn fib = fibonacci();
    // deep(n) = deep(n + 1): never ends but by the stack running out.
    Fn deep("deep", 1);
    // The result of the inner call is still to be returned when that call is made, and there is no
    // base case, so frames pile up until the limit raises an error.
    deep.get("deep").local(1).i(1).op(O::ADD).call(1).op(O::RETURN);
    Fn s;
    // Both closures become globals before anything is called, since their bodies find themselves
    // by global name.
    s.closure(fib).def("fib").closure(deep).def("deep");
    s.get("fib").i(20).call(1).def("fib20");
    s.try_catch([](Fn& f) { f.get("fib").i(1).i(2).call(2).op(O::POP); });
    // The next try_catch writes its own message to "err", so this one is copied to another global
    // first. Other tests below do the same.
    s.get("err").def("arity");
    s.try_catch([](Fn& f) { f.get("deep").i(0).call(1).op(O::POP); });
    // The stack is usable again after the overflow was caught.
    s.get("fib").i(10).call(1).def("fib10");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("fib20"), make_int(6765));
    EXPECT_EQ(global_text("arity"), "Function 'fib' expects 1 arguments, but got 2.");
    EXPECT_EQ(global_text("err_name"), "ERR_RECURSION_DEPTH_EXCEEDED");
    EXPECT_EQ(global_text("err"), "Stack overflow: too many nested calls.");
    EXPECT_EQ(global("fib10"), make_int(55));
    EXPECT_GT(vm.frame_capacity, 32);   // the frame array grew on the way
}

// The interpreter remembers where a global lives: a deletion, or a rehash
// that moves every slot, must never leave it reading the old slot.
TEST_F(CallsTest, AGlobalIsFoundAgainAfterItsSlotsMoveOrItIsDeleted) {
    // Builds and runs a new script that copies g into the named global. If the read raises, the
    // def after it is skipped, so the target stays undefined and "err" holds the message. A failed
    // ASSERT leaves just this lambda, not the test.
    auto read_g = [this](const char* into) {
        Fn s;
        s.try_catch([into](Fn& f) { f.get("g").def(into); });
        s.ret_nil();
        ASSERT_EQ(run_script(s), 0) << err_text;
    };
    // The table is changed directly from C++, between runs, so no instruction of a script
    // announces the change to the interpreter.
    table_set(&vm.globals, str("g"), make_int(1));
    read_g("first");
    EXPECT_EQ(global("first"), make_int(1));
    table_delete(&vm.globals, str("g"));
    read_g("deleted");
    EXPECT_TRUE(is_empty(global("deleted")));
    EXPECT_EQ(global_text("err"), "Undefined variable 'g'.");
    table_set(&vm.globals, str("g"), make_int(2));
    read_g("again");
    // The capacity is noted here so that the loop can add fillers until the table has really
    // grown, whatever its load limit is. A fixed number of fillers might not force a rehash.
    const int32_t capacity = vm.globals.capacity;
    for (int i = 0; vm.globals.capacity == capacity; ++i)
        table_set(&vm.globals, make_obj(copy_string(("filler" + std::to_string(i)).c_str())), NIL_VAL);
    // g gets a new value after the move. A read through the old slot could still find 2 there, so
    // the expected 3 tells the new slot from the old one.
    table_set(&vm.globals, str("g"), make_int(3));
    read_g("moved");
    EXPECT_EQ(global("again"), make_int(2));
    EXPECT_EQ(global("moved"), make_int(3));
}

TEST_F(CallsTest, ClosuresShareACapturedVariable) {
    // make(): x = 0; inc = fn { x = x + 1 }; get = fn { x }; return [inc, get]
    Fn inc("inc", 0);
    // The count has to agree with the captures written after the closure instruction in make: one
    // upvalue, one pair of bytes.
    inc.upvalue_count(1);
    // SET_UPVALUE leaves the new value on the stack, and RETURN uses it as the result of inc.
    inc.op(O::GET_UPVALUE, 0).i(1).op(O::ADD).op(O::SET_UPVALUE, 0).op(O::RETURN);
    Fn get("get", 0);
    get.upvalue_count(1);
    get.op(O::GET_UPVALUE, 0).op(O::RETURN);
    Fn make("make", 0);
    make.i(0);                                           // slot 1: x
    make.closure(inc).byte(1).byte(1);                   // captures slot 1
    make.closure(get).byte(1).byte(1);
    // Slot 1 goes away when make returns, yet both closures must go on sharing one x. The script
    // calls inc twice and then get, which has to read 2; if each closure had its own copy, get
    // would still read 0.
    make.op(O::BUILD_LIST).u16(2).op(O::RETURN);
    Fn s;
    s.closure(make).call(0).def("pair");
    for (int n = 0; n < 2; ++n) s.get("pair").i(0).op(O::LOAD_INDEX).call(0).op(O::POP);
    s.get("pair").i(1).op(O::LOAD_INDEX).call(0).def("seen");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("seen"), make_int(2));
}

TEST_F(CallsTest, ClassesConstructorsInheritanceAndPrivacy) {
    // class A { init@0 { x = 0 } init@1(v) { x = v } describe() { "A" + x? } secret (private) }
    Fn init0("init@0", 0);
    // The constructor returns slot 0, the instance, as the result of the call. The number after
    // the @ in its name is the argument count by which a call picks it: A() runs init@0 and A(7)
    // runs init@1.
    init0.local(0).i(0).named(O::SET_PROPERTY, "x").op(O::POP).local(0).op(O::RETURN);
    Fn init1("init@1", 1);
    init1.local(0).local(1).named(O::SET_PROPERTY, "x").op(O::POP).local(0).op(O::RETURN);
    Fn describe("describe", 0);
    describe.s("A").op(O::RETURN);
    Fn secret("secret", 0);
    // Privacy is a flag on the function itself. The METHOD instruction that adds it to the class
    // is the same as for the other methods.
    secret.f->private_flag = 1;
    secret.s("hidden").op(O::RETURN);
    Fn reveal("reveal", 0);   // calls the private method from inside
    // INVOKE_INSIDE reaches the private method, while a plain INVOKE of the same name from the
    // script raises the access error checked below.
    reveal.local(0).invoke(O::INVOKE_INSIDE, "secret", 0).op(O::RETURN);
    Fn own_copy("copy", 0);
    own_copy.s("own").op(O::RETURN);
    // class B < A { describe() { super.describe() + "B" } via both super forms }
    Fn describe_b("describe", 0);
    // Both super forms push the receiver first and the superclass above it. SUPER_INVOKE looks up
    // and calls in one step, GET_SUPER yields something that call(0) then runs. Each gives "A", so
    // the whole is "A" + "A" + "B" = "AAB".
    describe_b.local(0).get("A").invoke(O::SUPER_INVOKE, "describe", 0);
    describe_b.local(0).get("A").named(O::GET_SUPER, "describe").call(0).op(O::ADD).s("B").op(O::ADD).op(O::RETURN);

    // Natives for all instances are registered under two names, but class A defines only copy
    // itself. The copy call must therefore give "own", and clone must fall back to "builtin".
    define_type_method(TypeMethods::Instance, "copy", marker_native);
    define_type_method(TypeMethods::Instance, "clone", marker_native);

    Fn s;
    s.named(O::CLASS, "A");
    // METHOD takes the closure and leaves the class on the stack, so the definitions can follow
    // one another until def takes the class. The method name comes from the function, so the two
    // cannot differ.
    for (Fn* m : {&init0, &init1, &describe, &secret, &reveal, &own_copy})
        s.closure(*m).named(O::METHOD, m->f->name->chars());
    s.def("A");
    // INHERIT wants the superclass below the subclass and leaves one value to pop. B has no
    // constructor of its own, so the call B(3) further down also shows that init@1 is inherited.
    s.named(O::CLASS, "B").def("B").get("A").get("B").op(O::INHERIT).op(O::POP);
    s.get("B").closure(describe_b).named(O::METHOD, "describe").op(O::POP);

    s.get("A").call(0).named(O::GET_PROPERTY, "x").def("x0");
    s.get("A").i(7).call(1).named(O::GET_PROPERTY, "x").def("x1");
    s.get("B").i(3).call(1).invoke(O::INVOKE, "describe", 0).def("b_describe");
    s.get("A").call(0).invoke(O::INVOKE, "reveal", 0).def("revealed");
    s.get("A").call(0).invoke(O::INVOKE, "copy", 0).def("copy");     // the class's own
    s.get("A").call(0).invoke(O::INVOKE, "clone", 0).def("clone");   // the built-in
    s.try_catch([](Fn& f) { f.get("A").call(0).invoke(O::INVOKE, "secret", 0).op(O::POP); });
    s.get("err").def("private_err");
    s.try_catch([](Fn& f) { f.get("A").i(1).i(2).call(2).op(O::POP); });
    s.get("err").def("ctor_err");
    s.try_catch([](Fn& f) { f.get("A").call(0).invoke(O::INVOKE, "nope", 0).op(O::POP); });
    s.get("err").def("missing_err");
    // x was stored by the ordinary SET_PROPERTY, and reading it with the private instruction
    // raises.
    s.try_catch([](Fn& f) { f.get("A").call(0).named(O::GET_PROPERTY_PRIVATE, "x").op(O::POP); });
    s.get("err").def("private_field_err");
    // DUPTOP keeps a second reference to the instance: the store uses up one and leaves the 9,
    // which is popped, and the private read that follows takes the other.
    s.get("A").call(0).op(O::DUPTOP).i(9).named(O::SET_PROPERTY_PRIVATE, "p").op(O::POP);
    s.named(O::GET_PROPERTY_PRIVATE, "p").def("private_field");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("x0"), make_int(0));
    EXPECT_EQ(global("x1"), make_int(7));
    EXPECT_EQ(global_text("b_describe"), "AAB");
    EXPECT_EQ(global_text("revealed"), "hidden");
    EXPECT_EQ(global_text("copy"), "own");
    EXPECT_EQ(global_text("clone"), "builtin");
    EXPECT_EQ(global_text("private_err"), "Cannot access private method 'secret' from class 'A'.");
    EXPECT_EQ(global_text("ctor_err"), "No constructor found for class 'A' that takes 2 arguments.");
    EXPECT_EQ(global_text("missing_err"), "Undefined method 'nope' for class 'A'.");
    EXPECT_EQ(global_text("private_field_err"), "Cannot access private property 'x'.");
    EXPECT_EQ(global("private_field"), make_int(9));
}

TEST_F(CallsTest, ConstructorAddedLaterIsFound) {
    Fn init1("init@1", 1);
    init1.local(0).local(1).named(O::SET_PROPERTY, "x").op(O::POP).local(0).op(O::RETURN);
    Fn s;
    s.named(O::CLASS, "C").def("C");
    // The call fails before the constructor exists, which gives the class a chance to remember the
    // miss. The same call shape must work once init@1 has been added.
    s.try_catch([](Fn& f) { f.get("C").i(1).call(1).op(O::POP); });
    s.get("C").closure(init1).named(O::METHOD, "init@1").op(O::POP);
    s.get("C").i(4).call(1).named(O::GET_PROPERTY, "x").def("x");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global_text("err"), "No constructor found for class 'C' that takes 1 arguments.");
    EXPECT_EQ(global("x"), make_int(4));
}

TEST_F(CallsTest, ACallSiteSeesAMethodReplacedAfterItRan) {
    Fn one("f", 0);
    one.i(1).op(O::RETURN);
    Fn two("f", 0);
    two.i(2).op(O::RETURN);
    // One INVOKE site for both calls.
    Fn call_f("call_f", 1);
    call_f.local(1).invoke(O::INVOKE, "f", 0).op(O::RETURN);
    Fn s;
    s.closure(call_f).def("call_f");
    s.named(O::CLASS, "C").closure(one).named(O::METHOD, "f").def("C");
    // The instance is made before the method is replaced and serves both calls, so a different
    // result can come only from the class.
    s.get("C").call(0).def("c");
    s.get("call_f").get("c").call(1).def("before");
    // Defining f again replaces the first closure. If the call site kept using the method it found
    // on its first run, "after" would be 1 instead of 2.
    s.get("C").closure(two).named(O::METHOD, "f").op(O::POP);
    s.get("call_f").get("c").call(1).def("after");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("before"), make_int(1));
    EXPECT_EQ(global("after"), make_int(2));
}

TEST_F(CallsTest, OperatorMethodsBothSidesAndInherited) {
    // @opADD(l, r) returns l, so the result shows the argument order.
    Fn add("@opADD", 2);
    add.local(1).op(O::RETURN);
    Fn s;
    s.named(O::CLASS, "V").closure(add).named(O::METHOD, "@opADD").def("V");
    s.named(O::CLASS, "W").def("W").get("V").get("W").op(O::INHERIT).op(O::POP);
    s.named(O::CLASS, "Plain").def("Plain");
    // The method returns its left operand, here a new instance that the test has no other hold on,
    // so TYPE turns it into a number that can be compared.
    s.get("V").call(0).i(5).op(O::ADD).op(O::TYPE).def("left_self");
    // The string is on the left and the instance with the method on the right. The method still
    // gets its operands in written order, so returning l gives "s"; swapped operands would give
    // the instance.
    s.s("s").get("V").call(0).op(O::ADD).def("right_self");
    s.get("W").call(0).i(5).op(O::ADD).op(O::TYPE).def("inherited");
    // With an integer on the left the method of the right operand is not used, unlike with the
    // string above, and the general operand error is raised.
    s.try_catch([](Fn& f) { f.i(5).get("V").call(0).op(O::ADD).op(O::POP); });
    s.get("err").def("number_left");
    s.try_catch([](Fn& f) { f.get("Plain").call(0).i(5).op(O::ADD).op(O::POP); });
    s.get("err").def("no_method");
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("left_self"), make_int(10));   // the instance
    EXPECT_EQ(global_text("right_self"), "s");
    EXPECT_EQ(global("inherited"), make_int(10));
    EXPECT_EQ(global_text("number_left"), "Unsupported operand types for operator '+'.");
    EXPECT_EQ(global_text("no_method"), "Operator '+' is not defined for the left-hand operand's type.");
}

TEST_F(CallsTest, StructsAndEnums) {
    Fn s;
    // STRUCT takes the pairs of field name and default value from the stack, and the byte after
    // the name tells it how many there are.
    s.s("a").i(1).s("b").i(2).s("c").i(3).named(O::STRUCT, "P").byte(3).def("P");
    // Two arguments for three fields fill a and b in order, so c keeps its default of 3. DUPTOP
    // keeps the value on the stack for the reads that follow, the last of them inside the try.
    s.get("P").i(10).i(20).call(2).op(O::DUPTOP).named(O::GET_PROPERTY, "a").def("a");
    s.op(O::DUPTOP).named(O::GET_PROPERTY, "c").def("c");
    s.try_catch([](Fn& f) { f.named(O::GET_PROPERTY, "z"); });
    s.get("err").def("no_field");
    s.try_catch([](Fn& f) { f.get("P").i(1).i(2).i(3).i(4).call(4).op(O::POP); });
    s.get("err").def("too_many");
    // ENUMSETVALUE takes the value and leaves the enum on the stack, so members can be added one
    // after another before def takes it.
    s.named(O::ENUM, "Color").i(0).named(O::ENUMSETVALUE, "Red").i(1).named(O::ENUMSETVALUE, "Blue").def("Color");
    s.get("Color").named(O::GET_PROPERTY, "Blue").def("blue");
    s.try_catch([](Fn& f) { f.get("Color").named(O::GET_PROPERTY, "Green").op(O::POP); });
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("a"), make_int(10));
    EXPECT_EQ(global("c"), make_int(3));   // the default
    EXPECT_EQ(global_text("no_field"), "Struct 'P' has no field 'z' (fields: a, b, c).");
    EXPECT_EQ(global_text("too_many"), "Struct 'P' has 3 fields but got 4 arguments.");
    EXPECT_EQ(global("blue"), make_int(1));
    EXPECT_EQ(global_text("err"), "'Color' enum has no property: 'Green'.");
}

// foreach (v in c) v = v * 10, as the code generator emits it with ITER_STORE.
TEST_F(CallsTest, ForeachWritesBackThroughIterStore) {
    // The slot numbers inside are fixed, so this must be called with no other value on the
    // script's stack. It pops the container and the iterator at the end, which lets the three
    // loops run one after another with the same slots.
    auto foreach_times_ten = [](Fn& f, const char* global_name) {
        // slot 1: the container, slot 2: the iterator
        f.get(global_name).op(O::DUPTOP).op(O::BUILD_ITER);
        int top = f.here();
        f.op(O::ITER_CHECK);
        int out = f.jump(O::JUMP_IF_FALSE_POP);
        // The stack becomes container, iterator, new value: the iterator lies where a plain
        // indexed store has its index, and ITER_STORE prepares it for STORE_INDEX. For the list
        // element 3 the value stored is 30.
        f.local(1).local(2).local(2).op(O::ITER_GET).i(10).op(O::MULT);
        f.op(O::ITER_STORE).op(O::STORE_INDEX).op(O::POP);
        // ITER_CHECK expects the iterator on top of the stack. The copy pushed here and the result
        // of ITER_INC are both popped, so that slot 2 is on top again for the next pass.
        f.local(2).op(O::ITER_INC).op(O::POP).op(O::POP);
        f.loop_to(top).land(out);
        f.op(O::POP).op(O::POP);
    };
    Fn s;
    s.i(1).i(2).i(3).op(O::BUILD_LIST).u16(3).def("list");
    s.s("a").i(1).s("b").i(2).op(O::BUILD_MAP).u16(2).def("map");
    s.i(2).op(O::BUILD_ARRAY, 1).def("array");
    // These loops are not inside a try, so an error in one of them would end the script and show
    // in the result of run_script. For the array that is the check made.
    foreach_times_ten(s, "list");
    foreach_times_ten(s, "map");
    foreach_times_ten(s, "array");
    s.get("list").i(2).op(O::LOAD_INDEX).def("l2");
    s.get("map").s("b").op(O::LOAD_INDEX).def("mb");
    s.try_catch([](Fn& f) { f.i(5).op(O::BUILD_ITER).op(O::POP); });
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("l2"), make_int(30));
    EXPECT_EQ(global("mb"), make_int(20));
    EXPECT_EQ(global_text("err"), "Object is not iterable.");
}

TEST_F(CallsTest, NativesAndModules) {
    define_native(&vm.globals, "fail", failing_native);
    Fn s;
    s.try_catch([](Fn& f) { f.get("fail").call(0).op(O::POP); });
    s.get("err").def("native_err");
    // This has to come before the USEMODULE below, because it expects module 0 not to be loaded
    // yet.
    s.try_catch([](Fn& f) { f.op(O::GETMODULE, 0).op(O::POP); });
    s.get("err").def("not_loaded");
    s.op(O::USEMODULE, 0).op(O::GETMODULE, 0).named(O::GET_PROPERTY, "__file__").def("module_file");
    s.try_catch([](Fn& f) { f.op(O::USEMODULE, 20); });
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global_text("native_err"), "native says no");
    EXPECT_EQ(global_text("not_loaded"), "Module 'Math' not found or not imported.");
    EXPECT_EQ(global_text("module_file"), "Math");
    EXPECT_EQ(global_text("err_name"), "ERR_MODULE_NOT_FOUND");
    EXPECT_EQ(global_text("err"), "There is no native module number 20.");
}

TEST_F(CallsTest, PropertyAndMethodErrorsByReceiver) {
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        const char* error;
    } const cases[] = {
        {"int property", [](Fn& f) { f.i(5).named(O::GET_PROPERTY, "foo"); }, "Integer has no property 'foo'."},
        {"bool property", [](Fn& f) { f.op(O::TRUE).named(O::GET_PROPERTY, "foo"); }, "Boolean has no property 'foo'."},
        {"int method", [](Fn& f) { f.i(5).invoke(O::INVOKE, "foo", 0); }, "Integer has no method 'foo'."},
        {"list method", [](Fn& f) { f.op(O::BUILD_LIST).u16(0).invoke(O::INVOKE, "nosuch", 0); },
         "List has no method 'nosuch'."},
        {"bool method", [](Fn& f) { f.op(O::TRUE).invoke(O::INVOKE, "foo", 0); },
         "An unknown error occurred during method invocation."},
        {"class method", [](Fn& f) { f.named(O::CLASS, "K").invoke(O::INVOKE, "foo", 0); },
         "This object type does not support method calls."},
        {"call an int", [](Fn& f) { f.i(1).call(0); }, "Can only call functions and classes."},
        {"assign to list", [](Fn& f) { f.op(O::BUILD_LIST).u16(0).i(1).named(O::SET_PROPERTY, "x"); },
         "Properties can only be assigned to instances, modules, and abstract objects"},
        {"private on list", [](Fn& f) { f.op(O::BUILD_LIST).u16(0).i(1).named(O::SET_PROPERTY_PRIVATE, "x"); },
         "Cannot set private property on a non-instance type ('<List>')."},
        {"instance property", [](Fn& f) { f.named(O::CLASS, "K").call(0).named(O::GET_PROPERTY, "x"); },
         "Undefined property or method 'x'."},
        {"exception property",
         [](Fn& f) {
             // The undefined read raises and the handler starts with the exception on the stack,
             // so the property read takes it as its receiver. That second error happens outside
             // the inner try and must reach the try around the whole case.
             int handler = f.jump(O::SETUP_CATCH);
             f.get("undefined_name").op(O::POP_CATCH);
             int done = f.jump(O::JUMP);
             f.land(handler).named(O::GET_PROPERTY, "bogus").land(done);
         },
         "The Exception object does not have the property 'bogus'."},
        {"module member", [](Fn& f) { f.op(O::USEMODULE, 0).op(O::GETMODULE, 0).named(O::GET_PROPERTY, "nope"); },
         "Module 'Math' has no property or method 'nope'."},
        {"super of non-class", [](Fn& f) { f.i(1).i(2).op(O::INHERIT); }, "Superclass must be a class."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Globals outlive a run, so without this a case that raised nothing would be compared with
        // the message of the case before it.
        table_delete(&vm.globals, str("err"));
        Fn s;
        s.try_catch([&](Fn& f) { c.body(f); });
        s.ret_nil();
        ASSERT_EQ(run_script(s), 0) << err_text;
        EXPECT_EQ(global_text("err"), c.error);
    }
}

TEST_F(CallsTest, MapIterationSkipsDeletedEntries) {
    ObjMap* map = new_map();
    table_set(&vm.globals, str("m"), make_obj(map));
    for (int i = 0; i < 6; ++i) table_set(&map->table, make_int(i), make_int(i * 100));
    // Both entries are removed before the iterator is built, so the loop meets gaps that are
    // already there and not a map that changes under it.
    table_delete(&map->table, make_int(1));
    table_delete(&map->table, make_int(4));
    // sum = 0; foreach (v in m) sum = sum + v; count the visits too.
    Fn s;
    // The iterator is pushed last so that it is on top of the stack, where ITER_CHECK looks for
    // it.
    s.i(0).i(0).get("m").op(O::BUILD_ITER);   // slots 1 sum, 2 visits, 3 iterator
    int top = s.here();
    s.op(O::ITER_CHECK);
    int out = s.jump(O::JUMP_IF_FALSE_POP);
    s.local(1).local(3).op(O::ITER_GET).op(O::ADD).op(O::SETLOCAL8, 1).op(O::POP);
    s.local(2).op(O::INC).op(O::SETLOCAL8, 2).op(O::POP);
    s.local(3).op(O::ITER_INC).op(O::POP).op(O::POP);
    s.loop_to(top).land(out);
    // The iterator is popped first; the sum and the visit count stay in their slots. Values of i *
    // 100 let the sum show which entries were seen: 0, 2, 3 and 5 give 1000 in 4 visits.
    s.op(O::POP).local(1).def("sum").local(2).def("visits").ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("sum"), make_int(0 + 200 + 300 + 500));
    EXPECT_EQ(global("visits"), make_int(4));
}

namespace {

// The accessor is a plain function with no state of its own, so the level lives here and the test
// sets it before its first case.
int32_t stored_level = 0;

// A property accessor: read with no argument, assigned with one.
Value level_accessor(int argc, Value* slots) {
    // The argument count alone tells an assignment from a read, and slots[1] holds the new value.
    // A value of the wrong type raises before the store, so the old level stays.
    if (argc == 1) {
        if (!is_int(slots[1])) return vm_runtime_error(ERR_TYPE_MISMATCH, "level must be an integer");
        stored_level = as_int(slots[1]);
        return NIL_VAL;
    }
    return make_int(stored_level);
}

// A module method: slots[0] is the module, the arguments follow.
Value twice_method(int argc, Value* slots) {
    // argc does not count the module, which arrives in slots[0]. Checking both shows that a module
    // method gets its receiver as well as its argument.
    if (argc != 1 || !is_obj_kind(ObjType::Module, slots[0])) return vm_runtime_error(ERR_INVALID_ARG_NUMBER, "bad");
    return make_int(as_int(slots[1]) * 2);
}

}  // namespace

TEST_F(CallsTest, ModuleAccessorsAndMethods) {
    stored_level = 3;
    ObjModule* module = new_module(copy_string("Fake"));
    table_set(&vm.globals, str("Fake"), make_obj(module));
    // The two calls register different kinds of member. The error cases below rely on this: a
    // property cannot be called, and a method can be neither read nor assigned.
    define_native_property(&module->members, "level", level_accessor);
    define_native(&module->members, "twice", twice_method);
    // Where error is null the case must leave the value want; otherwise want is ignored. The order
    // matters, since the read expects the 3 set above and the next case changes it to 8. That
    // assignment yields the 8 assigned, not the nil the accessor returns.
    struct Case {
        const char* label;
        std::function<void(Fn&)> body;
        Value want;
        const char* error;
    } const cases[] = {
        {"read accessor", [](Fn& f) { f.get("Fake").named(O::GET_PROPERTY, "level"); }, make_int(3), nullptr},
        {"assign accessor", [](Fn& f) { f.get("Fake").i(8).named(O::SET_PROPERTY, "level"); }, make_int(8), nullptr},
        {"accessor raising", [](Fn& f) { f.get("Fake").s("x").named(O::SET_PROPERTY, "level"); }, EMPTY_VAL,
         "level must be an integer"},
        {"method call", [](Fn& f) { f.get("Fake").i(21).invoke(O::INVOKE, "twice", 1); }, make_int(42), nullptr},
        {"method read", [](Fn& f) { f.get("Fake").named(O::GET_PROPERTY, "twice"); }, EMPTY_VAL,
         "'twice' is a method, use call syntax: Module.twice()"},
        {"method assigned", [](Fn& f) { f.get("Fake").i(1).named(O::SET_PROPERTY, "twice"); }, EMPTY_VAL,
         "'twice' is a method, not a property. Use call syntax: Module.twice()"},
        {"property called", [](Fn& f) { f.get("Fake").invoke(O::INVOKE, "level", 0); }, EMPTY_VAL,
         "'level' is a property, use assignment syntax: obj.level = value"},
        {"missing function", [](Fn& f) { f.get("Fake").invoke(O::INVOKE, "nope", 0); }, EMPTY_VAL,
         "Module has no function 'nope'."},
        {"member by GETMODULPROP", [](Fn& f) { f.get("Fake").named(O::GETMODULPROP, "__file__"); }, str("Fake"),
         nullptr},
        {"missing member by GETMODULPROP", [](Fn& f) { f.get("Fake").named(O::GETMODULPROP, "none"); }, NIL_VAL,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        table_delete(&vm.globals, str("err"));
        table_delete(&vm.globals, str("r"));
        Fn s;
        s.try_catch([&](Fn& f) {
            // A body leaves one value, which def stores in r. If it raises, def is skipped, and
            // since r was deleted before the run no earlier result can stand in for it.
            c.body(f);
            f.def("r");
        });
        s.ret_nil();
        ASSERT_EQ(run_script(s), 0) << err_text;
        if (c.error) {
            EXPECT_EQ(global_text("err"), c.error);
        } else {
            EXPECT_TRUE(is_empty(global("err"))) << global_text("err");
            EXPECT_EQ(global("r"), c.want);
        }
    }
    // The case that assigned a string raised without storing anything, so the 8 from the earlier
    // assignment is still there.
    EXPECT_EQ(stored_level, 8);
}

TEST_F(CallsTest, FieldHoldingAClosureIsCalledWithoutTheInstance) {
    Fn add_one("add_one", 1);
    add_one.local(1).i(1).op(O::ADD).op(O::RETURN);
    Fn s;
    // The instance is duplicated so that one reference is used up by the store and the other stays
    // as the receiver of the INVOKE.
    s.named(O::CLASS, "K").call(0).op(O::DUPTOP).closure(add_one).named(O::SET_PROPERTY, "f").op(O::POP);
    // INVOKE finds a field instead of a method and calls the closure with 41 alone. The function
    // takes one parameter and reads it from slot 1, so passing the instance too would break the
    // count or the sum of 42.
    s.i(41).invoke(O::INVOKE, "f", 1).def("r").ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global("r"), make_int(42));
}

TEST_F(CallsTest, UnwindingClosesTheCalleesUpvalues) {
    // callee(): x = 5; keep = fn { x }; raise. The caught closure still reads 5.
    Fn reader("reader", 0);
    reader.upvalue_count(1).op(O::GET_UPVALUE, 0).op(O::RETURN);
    Fn callee("callee", 0);
    // The closure captures x while x is still live in slot 1, and it is stored in a global before
    // the error, so it outlives the call.
    callee.i(5).closure(reader).byte(1).byte(1).def("keep");
    // The three extra values lie above x when the read raises, so unwinding has to drop more than
    // the captured slot.
    callee.i(1).i(2).i(3).get("undefined_name").op(O::RETURN);
    Fn s;
    s.try_catch([&](Fn& f) { f.closure(callee).call(0).op(O::POP); });
    s.i(99).i(98).i(97);   // reuse the stack slots the callee had
    s.get("keep").call(0).def("seen").ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    // Had the upvalue still pointed at the stack, it would read whatever took over the slot, such
    // as one of the numbers pushed after the catch.
    EXPECT_EQ(global("seen"), make_int(5));
    EXPECT_EQ(vm.open_upvalues, nullptr);
}

// A return from inside a try, which the loader takes though the compiler
// pops the handler first, takes the handler along: an error of the caller
// is the caller's own, however deep the frame returned from.
TEST_F(CallsTest, AReturnInsideATryLeavesNoHandlerBehind) {
    Fn inner("inner");
    const int handler = inner.jump(O::SETUP_CATCH);
    // Returns with the handler still set up, since there is no POP_CATCH before it.
    inner.i(1).op(O::RETURN);
    // This code runs only if the handler is used after all. It drops the exception and defines
    // "reached", whose absence the test checks at the end.
    inner.land(handler).op(O::POP).s("dead handler").def("reached").ret_nil();
    // through(n): n < 1 ? inner() : through(n - 1), frames that keep nothing.
    Fn through("through", 1);
    through.local(1).i(1).op(O::LES);
    const int deeper = through.jump(O::JUMP_IF_FALSE_POP);
    through.get("inner").call(0).op(O::RETURN);
    through.land(deeper).get("through").local(1).i(1).op(O::SUB).call(1).op(O::RETURN);
    Fn s;
    s.closure(inner).def("inner").closure(through).def("through");
    // Depth 0 calls inner from the first through; depth 3 goes through n = 3, 2, 1 and 0 before
    // inner returns, so the handler is set several calls further down.
    for (int depth : {0, 3}) {
        // The error is raised in the script after the call has returned but inside the script's
        // own try, so it must land there and not in the handler that inner set up.
        s.try_catch([depth](Fn& f) { f.get("through").i(depth).call(1).op(O::POP).get("nothing").op(O::POP); });
        s.get("err").def(depth ? "deep" : "shallow");
    }
    s.ret_nil();
    ASSERT_EQ(run_script(s), 0) << err_text;
    EXPECT_EQ(global_text("shallow"), "Undefined variable 'nothing'.");
    EXPECT_EQ(global_text("deep"), "Undefined variable 'nothing'.");
    EXPECT_TRUE(is_empty(global("reached")));
    // The handlers of inner and of the script are all gone by now; one left behind would still be
    // counted.
    EXPECT_EQ(vm.try_count, 0);
}
