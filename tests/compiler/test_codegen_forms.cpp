/*
 * Compiles short KIVO sources and compares the instruction listing of one named function with the
 * expected text. Two tables drive the bulk of it, one for plain sequences and one for the forms
 * that appear once superinstructions are switched on. The other tests look at what a listing shows
 * poorly or not at all: line runs, constant and upvalue counts, and error messages. Results are
 * read from the fixture's latest compile, so a test that compiles several sources resets the
 * fixture between them.
 */
#include "test_codegen_support.h"

namespace {

// One row: a source, the function to look up after compiling it, and that function's listing.
// Arrows give absolute byte offsets within the function. In 'var r = a and b;' the two GETGLOBAL
// and two JUMP_IF_FALSE_POP take 3 bytes each, so TRUE sits at 12, JUMP at 13 and FALSE at 16.
// Both false exits therefore read ->16, and the jump past FALSE reads ->17.
struct Golden {
    // Compiled as a whole program, so a name the row does not declare is treated as a global:
    // 'switch (x)' starts with GETGLOBAL x.
    const char* source;
    const char* function;  // "<main>" for the script
    // Commas part the instructions. A superinstruction is followed by the plain instructions kept
    // behind it, parted by spaces only, so 'ADD_LK 1 1 ADD' is one entry. The whole text is
    // compared, which makes operands, offsets and spacing all count.
    const char* expected;  // listing without the implicit return
};

// Plain instruction sequences, superinstructions off.
const Golden kPlain[] = {
    {"func f(x) x++; end", "f", "GETLOCAL8 1, DUPTOP, INC, SETLOCAL8 1, POP, POP"},
    {"func f(x) ++x; end", "f", "GETLOCAL8 1, INC, SETLOCAL8 1, POP"},
    {"func f(x) x--; end", "f", "GETLOCAL8 1, DUPTOP, DEC, SETLOCAL8 1, POP, POP"},
    {"func f(a, i, v) a[i] = v; end", "f", "GETLOCAL8 1, GETLOCAL8 2, GETLOCAL8 3, STORE_INDEX, SETLOCAL8 1, POP"},
    {"func f(a, i, j, v) a[i][j] = v; end", "f",
     "GETLOCAL8 1, GETLOCAL8 2, LOAD_INDEX, GETLOCAL8 3, GETLOCAL8 4, STORE_INDEX, POP"},
    {"func f(obj, i, v) obj.items[i] = v; end", "f",
     "GETLOCAL8 1, DUPTOP, GET_PROPERTY items, GETLOCAL8 2, GETLOCAL8 3, STORE_INDEX, SET_PROPERTY items, POP"},
    {"func f(obj) return obj.items[0]; end", "f",
     "GETLOCAL8 1, GET_PROPERTY items, CONSTANT8 0, LOAD_INDEX, LOAD_INDEX_END 1, RETURN"},
    {"func f(a) a.b(1); end", "f", "GETLOCAL8 1, CONSTANT8 1, INVOKE b 1, POP"},
    {"func f(a, b) println(a, b); end", "f", "GETLOCAL8 1, PRINT, GETLOCAL8 2, PRINT, PRINTLN, NIL, POP"},
    {"print();", "<main>", "NIL, POP"},
    {"var k = tFloat + ERR_TIME_OUT;", "<main>", "CONSTANT8 3, CONSTANT8 29, ADD, DEFGLOBAL k"},
    {"var a = {{1, 2}, {3, 4}};", "<main>",
     "CONSTANT8 2, CONSTANT8 2, BUILD_ARRAY 2, CONSTANT8 0, CONSTANT8 1, SET_IN_ARRAY, CONSTANT8 1, CONSTANT8 2, "
     "SET_IN_ARRAY, CONSTANT8 2, CONSTANT8 3, SET_IN_ARRAY, CONSTANT8 3, CONSTANT8 4, SET_IN_ARRAY, DEFGLOBAL a"},
    {"var m = {\"a\": 1}; var l = [m, m];", "<main>",
     "CONSTANT8 a, CONSTANT8 1, BUILD_MAP 1, DEFGLOBAL m, GETGLOBAL m, GETGLOBAL m, BUILD_LIST 2, DEFGLOBAL l"},
    {"var r = a and b;", "<main>",
     "GETGLOBAL a, JUMP_IF_FALSE_POP ->16, GETGLOBAL b, JUMP_IF_FALSE_POP ->16, TRUE, JUMP ->17, FALSE, DEFGLOBAL r"},
    {"var r = a or b;", "<main>",
     "GETGLOBAL a, JUMP_IF_TRUE_POP ->16, GETGLOBAL b, JUMP_IF_TRUE_POP ->16, FALSE, JUMP ->17, TRUE, DEFGLOBAL r"},
    {"use Math; var p = Math.PI;", "<main>", "USEMODULE 0, GETMODULE 0, GET_PROPERTY PI, DEFGLOBAL p"},
    {"class A end class B : A def m() return 1; end end", "<main>",
     "CLASS A, DEFGLOBAL A, GETGLOBAL A, POP, CLASS B, DEFGLOBAL B, GETGLOBAL A, GETGLOBAL B, INHERIT, "
     "GETGLOBAL B, CLOSURE <fn m>, METHOD m, POP, POP"},
    {"class A end class B : A def m() return super.m(); end end", "<main>",
     "CLASS A, DEFGLOBAL A, GETGLOBAL A, POP, CLASS B, DEFGLOBAL B, GETGLOBAL A, GETGLOBAL B, INHERIT, "
     "GETGLOBAL B, CLOSURE <fn m> local 1, METHOD m, POP, CLOSE_UPVALUE"},
    {"class A end class B : A def m() return super.m(); end end", "m",
     "GETLOCAL8 0, GET_UPVALUE 0, SUPER_INVOKE m 0, RETURN"},
    {"switch (x) case 1: f(); case 2: g(); default: h(); end", "<main>",
     "GETGLOBAL x, CONSTANT8 1, SWCASE 1, JUMP_CMP ->19, GETGLOBAL f, CALL 0, POP, JUMP ->42, "
     "CONSTANT8 2, SWCASE 1, JUMP_CMP ->35, GETGLOBAL g, CALL 0, POP, JUMP ->42, POP, GETGLOBAL h, CALL 0, POP"},
    {"func f(l) foreach (var e in l) print(e); end end", "f",
     "CONSTANT8 0, GETLOCAL8 1, BUILD_ITER, ITER_CHECK, JUMP_IF_FALSE_POP ->28, JUMP ->19, ITER_INC, SETLOCAL8 2, "
     "POP, LOOP ->5, GETLOCAL8 3, ITER_GET, PRINT, NIL, POP, LOOP ->12, POP, POP"},
    {"func f(l) foreach (var e in l) e = 0; end end", "f",
     "CONSTANT8 0, GETLOCAL8 1, BUILD_ITER, ITER_CHECK, JUMP_IF_FALSE_POP ->33, JUMP ->19, ITER_INC, SETLOCAL8 2, "
     "POP, LOOP ->5, GETLOCAL8 1, GETLOCAL8 3, CONSTANT8 0, ITER_STORE, STORE_INDEX, SETLOCAL8 1, POP, LOOP ->12, POP, "
     "POP"},
    // Calling the loop variable calls the current element, not the iterator.
    {"func f(l) foreach (var e in l) e(1).x; end end", "f",
     "CONSTANT8 0, GETLOCAL8 1, BUILD_ITER, ITER_CHECK, JUMP_IF_FALSE_POP ->33, JUMP ->19, ITER_INC, SETLOCAL8 2, "
     "POP, LOOP ->5, GETLOCAL8 3, ITER_GET, CONSTANT8 1, CALL 1, GET_PROPERTY x, POP, LOOP ->12, POP, POP"},
    {"func f(l) foreach (var e in l) func g() return e()[0]; end end end", "g",
     "GET_UPVALUE 0, ITER_GET, CALL 0, CONSTANT8 0, LOAD_INDEX, LOAD_INDEX_END 1, RETURN"},
    {"func f() var x = 1; try x = 2; catch (var e) x = e; end end", "f",
     "CONSTANT8 1, SETUP_CATCH ->14, CONSTANT8 2, SETLOCAL8 1, POP, POP_CATCH, JUMP ->26, CONSTANT8 0, SWAP, SETLOCAL8 2, "
     "POP, GETLOCAL8 2, SETLOCAL8 1, POP, POP"},
    {"while (true) var a = 1; if (a) then break; end end", "<main>",
     "TRUE, JUMP_IF_FALSE_POP ->22, CONSTANT8 1, GETLOCAL8 1, JUMP_IF_FALSE_POP ->18, POP, JUMP ->22, JUMP ->18, "
     "POP, LOOP ->0"},
    {"func f() return 1; end", "<main>", "CLOSURE <fn f>, DEFGLOBAL f"},
    // The call is made and its result indexed.
    {"func f(m) return m.get(1)[0]; end", "f",
     "GETLOCAL8 1, CONSTANT8 1, INVOKE get 1, CONSTANT8 0, LOAD_INDEX, LOAD_INDEX_END 1, RETURN"},
    // A function declared in a block reaches itself through its own slot.
    {"if (true) then func f() return f(); end end", "<main>",
     "TRUE, JUMP_IF_FALSE_POP ->13, CLOSURE <fn f> local 1, CLOSE_UPVALUE, JUMP ->13"},
    {"if (true) then func f() return f(); end end", "f", "GET_UPVALUE 0, CALL 0, RETURN"},
    {"struct S var a = 1, b end", "<main>", "CONSTANT8 a, CONSTANT8 1, CONSTANT8 b, CONSTANT8 0, STRUCT S 2, DEFGLOBAL S"},
    {"enum E A = 1, B = 2 end", "<main>", "ENUM E, CONSTANT8 1, ENUMSETVALUE A, CONSTANT8 2, ENUMSETVALUE B, DEFGLOBAL E"},
};

// Forms the superinstruction fuser rewrites.
const Golden kFused[] = {
    {"func f(x) x++; end", "f", "INC_LOCAL_POST 1 DUPTOP INC SETLOCAL8 1 POP POP"},
    {"func f(x) ++x; end", "f", "INC_LOCAL_PRE 1 INC SETLOCAL8 1 POP"},
    {"func f(x) x--; end", "f", "GETLOCAL8 1, DUPTOP, DEC, SETLOCAL8 1, POP, POP"},
    {"func f(x) return x + 1; end", "f", "ADD_LK 1 1 ADD, RETURN"},
    {"func f(x, y) return x * y; end", "f", "MULT_LL 1 2 MULT, RETURN"},
    {"func f(x) return 2 + x; end", "f", "CONSTANT8 2, ADD_L 1 ADD, RETURN"},
    {"func f() return g() - 2; end", "f", "GETGLOBAL g, CALL 0, SUB_K 2 SUB, RETURN"},
    {"func f(x) return x / 2; end", "f", "GETLOCAL8 1, CONSTANT8 2, DIV, RETURN"},
    {"func f(x) x = 0; end", "f", "CONSTANT8 0, SETLOCAL8_POP 1"},
    {"func f(i) if (i < 10) then return 1; end end", "f",
     "JN_LES_LK 1 10 LES JUMP_IF_FALSE_POP ->13, CONSTANT8 1, RETURN, JUMP ->13"},
    {"while (a < b) end", "<main>", "GETGLOBAL a, GETGLOBAL b, JN_LES LES JUMP_IF_FALSE_POP ->14, LOOP ->0"},
    {"func f(a, b) return not (a < b); end", "f", "GETLOCAL8 1, GETLOCAL8 2, LES, NOT, RETURN"},
    {"for (var i = 0; i < 3; i++) end", "<main>",
     "CONSTANT8 0, JN_LES_LK 1 3 LES JUMP_IF_FALSE_POP ->26, JUMP ->23, INC_LOCAL_POST 1 DUPTOP INC SETLOCAL8 1 POP "
     "POP, LOOP ->2, LOOP ->12, POP"},
    // The first instruction after a jump target never fuses with what precedes.
    {"func f(x) var y = x; if (y) then y = 1; else y = x + 1; end end", "f",
     "GETLOCAL8 1, GETLOCAL8 2, JUMP_IF_FALSE_POP ->14, CONSTANT8 1, SETLOCAL8_POP 2, JUMP ->20, "
     "ADD_LK 1 1 ADD, SETLOCAL8_POP 2"},
};

}  // namespace

// To read the foreach rows: with 'func f(l)' the list is in slot 1, slot 2 starts at 0 and takes
// the result of ITER_INC, and slot 3 holds the iterator. The element is therefore read with
// GETLOCAL8 3, ITER_GET, and an assignment to it stores into the list and writes slot 1 back.
TEST_F(Codegen, PlainSequences) {
    for (const Golden& g : kPlain) {
        SCOPED_TRACE(g.source);
        // A row that does not compile ends the whole test here, because there would be no function
        // to list. A wrong listing further down only marks a failure, and the loop goes on to the
        // next row.
        ASSERT_NE(compile(g.source), nullptr) << errorMessages();
        if (ObjFunction* f = function(g.function)) {
            EXPECT_EQ(listing(f), g.expected);
        }
        // The framework resets the fixture once per test, not once per row, so the loop does it by
        // hand. TearDown comes first to release what the last compile left, and the closing SetUp
        // leaves a state that the framework's own TearDown can end.
        TearDown();
        SetUp();
    }
}

// Fusing changes code length, so jump targets differ from the plain form. In 'if (i < 10) then
// return 1; end' the plain test and jump take 2 + 2 + 1 + 3 = 8 bytes, while JN_LES_LK with its
// two operands, LES and the jump take 3 + 1 + 3 = 7. The end of the if thus moves from 14 to 13.
TEST_F(Codegen, FusedSequences) {
    for (const Golden& g : kFused) {
        SCOPED_TRACE(g.source);
        // Set again for each row, before compiling, because the fixture is reset between rows and
        // the tests of plain sequences count on a fresh fixture having the switch off.
        superinstructionsEnabled = true;
        ASSERT_NE(compile(g.source), nullptr) << errorMessages();
        if (ObjFunction* f = function(g.function)) {
            EXPECT_EQ(listing(f), g.expected);
        }
        TearDown();
        SetUp();
    }
}

// The second argument of listing keeps the closing instructions that the other tests leave out.
TEST_F(Codegen, FunctionsEndWithImplicitReturn) {
    ASSERT_NE(compile("func f() end class C def init() end def m() end end"), nullptr) << errorMessages();
    EXPECT_EQ(listing(function("f"), true), "NIL, RETURN, HALT");
    // An initializer gives back slot 0, the instance, instead of nil. It is looked up as init@0,
    // while the ordinary method m keeps its plain name.
    EXPECT_EQ(listing(function("init@0"), true), "GETLOCAL8 0, RETURN, HALT");
    EXPECT_EQ(listing(function("m"), true), "NIL, RETURN, HALT");
}

// The line table is a list of runs, each saying how many code bytes belong to one line. Fusing
// changes the number of bytes, so the runs have to be adjusted with it or later bytes would be put
// on the wrong line.
TEST_F(Codegen, FusedLineTableCoversEveryByte) {
    superinstructionsEnabled = true;
    // The source spans several lines and holds forms that fuse, such as 'i < 3' and 'i++', so the
    // table is tested where byte counts change.
    ASSERT_NE(compile("var s = 0;\nfor (var i = 0; i < 3; i++)\n  s = s + i * 2;\nend\n"), nullptr);
    const Chunk& c = function("<main>")->chunk;
    int total = 0;
    for (int i = 0; i < c.line_count; ++i) {
        // An empty run would not alter the sum below, so it has to be caught by itself.
        EXPECT_GT(c.lines[i].count, 0);
        total += c.lines[i].count;
    }
    EXPECT_EQ(total, c.count);
}

// The source gathers forms that do fuse when the switch is on: 'x + 1' with a local and a
// constant, a compare before a conditional jump, and 'i++' on a local.
TEST_F(Codegen, SwitchOffEmitsNoSuperinstruction) {
    const char* source = "func f(l, x) foreach (var e in l) e = x + 1; end for (var i = 0; i < 9; i++) x++; end end";
    ASSERT_NE(compile(source), nullptr) << errorMessages();
    const Chunk& c = function("f")->chunk;
    // Moves by whole instructions, since an operand byte could happen to equal the number of a
    // superinstruction.
    for (int at = 0; at < c.count;) {
        EXPECT_FALSE(is_superinstruction(c.code[at])) << "at " << at;
        const OpcodeInfo& info = opcode_info(c.code[at]);
        at += info.length;
    }
}

// Only the end of the store differs from the plain listing: SETLOCAL8 1, POP becomes SETLOCAL8_POP
// 1. The iterator in slot 3 still has to be loaded before the new value, as ITER_STORE comes after
// both.
TEST_F(Codegen, ForeachStoreUsesIteratorWhenFusing) {
    superinstructionsEnabled = true;
    ASSERT_NE(compile("func f(l) foreach (var e in l) e = 0; end end"), nullptr);
    EXPECT_NE(listing(function("f")).find("GETLOCAL8 1, GETLOCAL8 3, CONSTANT8 0, ITER_STORE, STORE_INDEX, SETLOCAL8_POP 1"),
              std::string::npos)
        << listing(function("f"));
}

TEST_F(Codegen, ConstantsAreShared) {
    ASSERT_NE(compile("var a = \"x\"; var b = \"x\"; var c = 7; var d = 7;"), nullptr);
    // Without sharing there would be eight, as the string x and the number 7 would each be stored
    // twice. Names of globals take constants as well.
    EXPECT_EQ(function("<main>")->chunk.const_count, 6);  // x, a, b, 7, c, d
    // Past a short table too: repeats of early and late constants are found.
    TearDown();
    SetUp();
    std::string list;
    // Gives 40 distinct numbers, and the four repeats added below make a list of 44 elements that
    // should still need only 40 constants.
    for (int i = 0; i < 40; ++i) list += std::to_string(i) + ", ";
    ASSERT_NE(compile("func f() return [" + list + "3, 17, 39, 0]; end"), nullptr) << errorMessages();
    EXPECT_EQ(function("f")->chunk.const_count, 40);
}

// The variable a belongs to f but is read two functions further in, so g has to capture it on
// behalf of h.
TEST_F(Codegen, ClosuresThreadUpvalues) {
    ASSERT_NE(compile("func f() var a = 1; func g() func h() return a + a; end return h; end return g; end"), nullptr)
        << errorMessages();
    ObjFunction* g = function("g");
    ObjFunction* h = function("h");
    ASSERT_TRUE(g && h);
    // One upvalue, although g's own body does not name a outside of h.
    EXPECT_EQ(g->upvalue_count, 1);
    // Two reads of the same variable share a single upvalue.
    EXPECT_EQ(h->upvalue_count, 1);
    // h takes a from g's upvalue 0, whereas g takes it straight from slot 1 of f, as the next
    // check shows.
    EXPECT_NE(listing(g).find("CLOSURE <fn h> upvalue 0"), std::string::npos) << listing(g);
    EXPECT_NE(listing(function("f")).find("CLOSURE <fn g> local 1"), std::string::npos) << listing(function("f"));
}

TEST_F(Codegen, CapturedBlockLocalIsClosed) {
    ASSERT_NE(compile("if (true) then var a = 1; var b = 2; g = fn(): return a; end; end"), nullptr) << errorMessages();
    // Newest first: b is popped, a (captured) is closed.
    const std::string l = listing(function("<main>"));
    // The first POP drops the value left by the assignment to g, the second removes b. A plain POP
    // for a would lose the variable that the function in g still reads.
    EXPECT_NE(l.find("SETGLOBAL g, POP, POP, CLOSE_UPVALUE"), std::string::npos) << l;
}

// The jump of a break skips the cleanup at the end of the blocks it leaves, so the same cleanup
// has to be emitted in front of that jump.
TEST_F(Codegen, BreakUnwindsLocalsAndHandlers) {
    ASSERT_NE(compile("func f() while (true) var a = 1; try var b = fn(): return a; end; break; catch (var e) end end end"),
              nullptr)
        << errorMessages();
    // b is a plain local, a is captured: newest first, then the handler.
    EXPECT_NE(listing(function("f")).find("POP, CLOSE_UPVALUE, POP_CATCH, JUMP"), std::string::npos)
        << listing(function("f"));
}

// Each source breaks one rule and must give no result and its message exactly once. A leading
// space in an expected message is part of the text looked for.
TEST_F(Codegen, ReportsMisuse) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"tInteger = 3;", "Cannot assign to the constant"},
        {"const K = 1; K = 2;", "Cannot assign to the constant"},
        {"use Math; Math = 1;", "Cannot assign to the module 'Math'"},
        {"break;", "Cannot use 'break' outside of a loop."},
        {"continue;", "Cannot use 'continue' outside of a loop."},
        {"switch (1) case 1: break; end", "Cannot use 'break' outside of a loop."},
        {"var s = \"a\" .. \"b\";", "Operator '..' doesn't exist in KIVO. Use '+' to join strings."},
        {"var r = random(1, 2, 3);", " Wrong number of arguments in the call to the function random"},
        {"func f(a, a) end", " Already a variable with this name in this scope."},
        // The symbol pass reports it; the code generator does not again.
        {"func f() var x = 1; var x = 2; end", "Var symbol previously declared 'x' on keyword"},
        {"func f() var x = x; end", " Can't read local variable in its own initializer."},
        {"class A : A end", "A class can't inherit from itself."},
        {"func f() return super.x; end", " Can't use 'super' outside of a class."},
        {"class C def init() return 1; end end", " Can't return a expr from an initializer."},
        {"return 1;", "Can't return from top-level code."},
        {"var t = this;", "Can't use keyword 'this' outside of a class."},
        {"this.x = 1;", "Can't use keyword 'this' outside of a class."},
        {"this.m();", "Out of class declaration call \"this\" with method"},
        {"func f(l) foreach (var e in l) e++; end end",
         "'++'/'--' is not supported on the variable of a foreach, use 'x = x + 1'"},
        {"var a = {{1, 2}, {3}};", "All the rows of an array literal must have the same number of elements."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(compile(c.source), nullptr);
        // One, not at least one: a mistake noticed by two passes, or twice by the same pass, would
        // raise the count.
        EXPECT_EQ(countErrors(c.message), 1) << errorMessages();
        TearDown();
        SetUp();
    }
}

// Each repeated declaration is one error, however many it repeats.
TEST_F(Codegen, ARepeatedLocalIsReportedOncePerDeclaration) {
    // The first a is a valid declaration and the other three are repeats, hence three errors.
    EXPECT_EQ(compile("func f(a, a, a, a) end"), nullptr);
    EXPECT_EQ(countErrors(" Already a variable with this name in this scope."), 3) << errorMessages();
}

TEST_F(Codegen, ErrorsThatStopCompilation) {
    // A failed use ends code generation at once: g is never compiled.
    EXPECT_EQ(compile("var a = 1; use NoSuchModule; func g() end"), nullptr);
    EXPECT_EQ(countErrors("Module not found. NoSuchModule"), 1);
    // The script function has no name, so a compiled g would show up here as a function with one.
    for (const CompiledFunction& f : compiler->functions()) EXPECT_EQ(f.function->name, nullptr);
}

// The use at top level already emitted USEMODULE, and that holds for the functions inside it too:
// f is left with nothing but its implicit return, which listing leaves out.
TEST_F(Codegen, SecondUseOfAModuleEmitsNothing) {
    ASSERT_NE(compile("use Math; func f() use Math; end"), nullptr) << errorMessages();
    EXPECT_EQ(listing(function("f")), "");
}
