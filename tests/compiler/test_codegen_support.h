// Shared fixture of the code-generator tests: parse a text, compile it, and
// read the functions made back as a compact listing.
#pragma once

#include "Compiler.h"
#include "Diagnostics.h"
#include "Parser.h"

#include "core/object.h"
#include "core/opcodes.h"
#include "core/vm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Each test starts with a fresh VM, empty diagnostics and node ids from zero, since all of these
// are globals shared by the whole test binary. A test normally calls compile() and then reads
// functions by name with function() and their code with listing(). The program and the compiler
// stay in members, so both outlive compile() and can still be read by the test.
class Codegen : public ::testing::Test {
protected:
    void SetUp() override {
        init_vm();
        errorList.clear();
        warningList.clear();
        nextNodeId = 0;
        // Off by default, so that listings show plain instructions; a test that wants the combined
        // ones sets the flag before it compiles.
        superinstructionsEnabled = false;
    }
    void TearDown() override {
        // The compiler was handed a raw pointer to the program, so it goes first, and both go
        // before the VM is freed.
        compiler.reset();
        program.reset();
        free_vm();
        errorList.clear();
        warningList.clear();
        nextNodeId = 0;
        superinstructionsEnabled = true;
    }

    // Parses and compiles; the script, or null. Parse errors fail the test.
    ObjFunction* compile(const std::string& text) {
        Parser parser;
        parser.init("main.kvo");
        program = parser.parseProgram(text);
        // EXPECT doesn't stop the run: after a parse error the compiler still works on whatever
        // tree came back.
        EXPECT_TRUE(errorList.empty()) << "parse: " << errorMessages();
        compiler = std::make_unique<Compiler>("main.kvo", "", "");
        compiler->setVerbose(false);
        return compiler->compile(program.get());
    }

    static std::string errorMessages() {
        std::string out;
        for (const Diagnostic& d : errorList) out += "[" + d.tag + "]" + d.message + "\n";
        return out;
    }

    static int countErrors(const std::string& message) {
        int n = 0;
        for (const Diagnostic& d : errorList) n += d.message == message;
        return n;
    }

    // The first match in completion order wins. When two functions share a name, as str does in
    // the whole-program test, the later one can't be reached this way.
    ObjFunction* function(const std::string& name) const {
        for (const CompiledFunction& f : compiler->functions()) {
            const std::string n = f.function->name ? f.function->name->chars() : "<main>";
            if (n == name) return f.function;
        }
        ADD_FAILURE() << "no function " << name;
        return nullptr;
    }

    static std::string constantText(const ObjFunction* f, int index) {
        if (index >= f->chunk.const_count) return "?";
        const Value v = f->chunk.constants[index];
        if (is_int(v)) return std::to_string(as_int(v));
        if (is_float(v)) return std::to_string(as_float(v));
        if (is_obj(v) && as_obj(v)->type == ObjType::String) return static_cast<ObjString*>(as_obj(v))->chars();
        if (is_obj(v) && as_obj(v)->type == ObjType::Function) {
            auto* fn = static_cast<ObjFunction*>(as_obj(v));
            return std::string("<fn ") + (fn->name ? fn->name->chars() : "") + ">";
        }
        return "?";
    }

    // One instruction per item, "NAME operand ...": constants by value, jumps
    // as "->target", embedded opcode bytes by name; items joined by ", ".
    static std::string listing(const ObjFunction* f, bool withReturn = false) {
        std::string out;
        const Chunk& c = f->chunk;
        int end = c.count;
        // The implicit return is cut from the end: four bytes if they begin with 89 and 0,
        // otherwise three. With a count of 20 the listing stops at 16 or at 17.
        if (!withReturn) end -= (end >= 4 && c.code[end - 4] == 89 && c.code[end - 3] == 0) ? 4 : 3;
        for (int at = 0; at < end;) {
            const OpcodeInfo& info = opcode_info(c.code[at]);
            if (!out.empty()) out += ", ";
            if (!info.name) {
                out += "?" + std::to_string(c.code[at]);
                // The length of an unknown opcode can't be told, so the listing moves on by a
                // single byte.
                ++at;
                continue;
            }
            out += info.name;
            int p = at + 1;
            int upvalues = 0;
            for (const char* k = info.operands; *k; ++k) {
                // These operand letters take two bytes, high byte first, so 1 and 4 read as 260;
                // the others take one byte.
                const bool wide = std::string("jbKNFSC").find(*k) != std::string::npos;
                const int v = wide ? (c.code[p] << 8 | c.code[p + 1]) : c.code[p];
                switch (*k) {
                // Distances count from the end of the instruction. At offset 10 with length 3, a
                // distance of 5 gives ->18 for 'j' and ->8 for 'b'.
                case 'j': out += " ->" + std::to_string(at + info.length + v); break;
                case 'b': out += " ->" + std::to_string(at + info.length - v); break;
                case 'K': case 'N': case 'k': out += " " + constantText(f, v); break;
                case 'F': {
                    out += " " + constantText(f, v);
                    // The number of trailing upvalue pairs isn't in the bytecode; it comes from
                    // the function constant itself.
                    const Value fv = f->chunk.constants[v];
                    upvalues = static_cast<ObjFunction*>(as_obj(fv))->upvalue_count;
                    break;
                }
                case 'o': out += std::string(" ") + opcode_info(static_cast<uint8_t>(v)).name; break;
                default: out += " " + std::to_string(v); break;
                }
                p += wide ? 2 : 1;
            }
            // Each pair is a flag and an index: a non-zero flag reads as local, zero as upvalue.
            for (int u = 0; u < upvalues; ++u, p += 2)
                out += std::string(c.code[p] ? " local " : " upvalue ") + std::to_string(c.code[p + 1]);
            // The pairs lie beyond the listed operands, so the next instruction starts where p
            // stopped.
            at = p;
        }
        return out;
    }

    Own<ASTProgram> program;
    std::unique_ptr<Compiler> compiler;
};
