/*
 * Lowest layer of the bytecode compiler: it keeps the chain of functions being compiled and writes
 * their code. beginFunction links a FunctionCompiler to the one around it and makes it current_;
 * the emitters then append to that function's chunk until endFunction closes it and goes back to
 * the outer one. The list of locals mirrors the run-time stack, so values must be pushed in the
 * order in which their locals are added. Errors are recorded and compilation goes on, so one run
 * can report several.
 */
#include "Compiler.h"

#include "ConsoleText.h"
#include "Diagnostics.h"
#include "Disassembler.h"
#include "ProgramWriter.h"

#include "core/memory.h"

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>

namespace {

const Token* tokenOf(const ASTNode* node) { return node ? node->sourceToken() : nullptr; }

}  // namespace

// Binary search over inclusive id ranges, which must be sorted and must not overlap. With ranges
// 1-10 and 11-20, id 15 first tries range 0, moves low to 1 and returns the second file. An id in
// a gap or outside the ranges gives "unknown".
std::string sourceFileOfNode(const std::vector<SourceNodeRange>& ranges, const ASTNode* node) {
    if (!node || ranges.empty()) return "unknown";
    std::size_t low = 0, high = ranges.size() - 1;
    const std::int32_t id = node->id;
    for (;;) {
        const std::size_t mid = low + (high - low) / 2;
        if (id < ranges[mid].first) {
            // The indexes are unsigned: at mid 0, mid - 1 would wrap to a huge value and the loop
            // would read past the vector.
            if (mid == 0) return "unknown";
            high = mid - 1;
        } else if (id > ranges[mid].last) {
            low = mid + 1;
        } else {
            return ranges[mid].file;
        }
        if (low > high) return "unknown";
    }
}

// ---- functions -----------------------------------------------------------------

void Compiler::beginFunction(FunctionCompiler& fc, ASTNode* node, int type) {
    // The caller owns fc and must keep it in place until endFunction, since current_ and the
    // enclosing links point straight at it.
    fc.enclosing = current_;
    fc.type = type;
    fc.localCount = 0;
    fc.scopeDepth = 0;
    fc.tryDepth = 0;
    fc.function = new_function();
    current_ = &fc;
    if (output_ && type != 3) output_->beginFunction();
    if (type != 3) {
        std::string name;
        if (auto* lit = nodeAs<ASTFunctionLiteral>(node)) name = "fn@L" + std::to_string(lit->token.line);
        else if (auto* decl = nodeAs<ASTFunctionDecl>(node)) name = decl->name;
        fc.function->name = copy_string(name.c_str(), name.size());
    }
    // Slot 0 is taken before any parameter or variable; for types other than 0 and 3 it answers to
    // the name this. At depth 0 it is never deeper than the current scope, so endScope does not
    // pop it.
    Local& slot0 = fc.locals[fc.localCount++];
    slot0.name = type != 0 && type != 3 ? "this" : "";
    slot0.depth = 0;
    slot0.captured = 0;
}

std::string Compiler::functionName(ObjFunction* f) const {
    if (!f || !f->name) return "<main>";
    return std::string(f->name->chars(), f->name->length);
}

ObjFunction* Compiler::endFunction() {
    FunctionCompiler* fc = current_;
    // Locals above depth 0 that are still listed were not closed by endScope: a function body ends
    // without one, so their range ends here, ahead of the implicit return.
    for (int i = 0; i < fc->localCount; ++i)
        if (fc->locals[i].depth > 0 && output_)
            output_->endLocal(i, fc->locals[i].depth, fc->locals[i].name, codeCount());
    // The implicit return is reached from the end of any statement, and by
    // jumps from statements whose last lines did not run: it has no line.
    const std::int32_t line = currentLine_;
    currentLine_ = kUnlined;
    // Type 1 is an initializer: falling off its end returns slot 0, which is this, where other
    // functions return nil.
    if (fc->type == 1) {
        emitOp(Opcode::GETLOCAL8);
        emitByte(0);
    } else {
        emitOp(Opcode::NIL);
    }
    emitOp(Opcode::RETURN);
    emitOp(Opcode::HALT);
    currentLine_ = line;

    if (verbose_) {
        const std::string name = functionName(fc->function);
        std::string head = "\n\n=======================================================\n|          Disassemble : ";
        appendText(head, name);
        head += "\n=======================================================\n";
        appendText(head, name);
        head += ":\n";
        writeConsole(head);
        disassembleChunk(&chunk());
    }

    std::string owner = "<NULL>";
    if (fc->enclosing) owner = fc->enclosing->type == 3 ? "<main>" : functionName(fc->enclosing->function);
    const bool isScript = fc->type == 3;
    functions_.push_back({fc->type, fc->function, owner});
    if (output_) output_->writeFunction(fc->function, owner, isScript ? &scriptSourceMap_ : nullptr);
    if (verbose_) {
        std::string text = "\n\nLocales\n-------\n";
        for (int i = 0; i < fc->localCount; ++i) {
            appendDecimal(text, i, 6);
            text += ' ';
            appendText(text, fc->locals[i].name);
            text += '\n';
        }
        writeConsole(text);
    }
    // Only the link is undone; the FunctionCompiler keeps its contents, and compileFunction still
    // reads its upvalues after this returns.
    current_ = fc->enclosing;
    return fc->function;
}

// The depth drops first, so exactly the locals of the scope being left lie deeper than it. Each
// removed local emits one instruction, keeping the run-time stack level with localCount: depths 0,
// 1, 2, 2 on leaving scope 2 give two instructions.
void Compiler::endScope() {
    FunctionCompiler* fc = current_;
    --fc->scopeDepth;
    while (fc->localCount > 0 && fc->locals[fc->localCount - 1].depth > fc->scopeDepth) {
        Local& l = fc->locals[fc->localCount - 1];
        if (output_) output_->endLocal(fc->localCount - 1, l.depth, l.name, codeCount());
        // A captured local is closed instead of popped, because closures may still use the
        // variable after its slot is gone.
        emitOp(l.captured ? Opcode::CLOSE_UPVALUE : Opcode::POP);
        --fc->localCount;
    }
}

void Compiler::endBlockScope() {
    const std::int32_t line = currentLine_;
    currentLine_ = kUnlined;
    endScope();
    currentLine_ = line;
}

// ---- bytes, constants, jumps ------------------------------------------------------

void Compiler::emitByteInFull(std::uint8_t b) {
    Chunk& c = chunk();
    // Only where the source file changes: the writer keeps the last one it set.
    if (current_->type == 3 && output_ && output_->fileIndex() >= 0 &&
        (scriptSourceMap_.empty() || std::prev(scriptSourceMap_.end())->second != output_->fileIndex()))
        scriptSourceMap_[c.count] = output_->fileIndex();
    if (c.count >= c.capacity) {
        const std::int32_t cap = c.capacity < 8 ? 8 : c.capacity * 2;
        c.code = grow_array(c.code, static_cast<size_t>(c.capacity), static_cast<size_t>(cap));
        c.capacity = cap;
    }
    c.code[c.count++] = b;
    const auto line = static_cast<std::uint16_t>(currentLine_);
    // A run's count is 16 bits: a longer run of one line continues in a new run.
    if (c.line_count > 0 && c.lines[c.line_count - 1].line == line && c.lines[c.line_count - 1].count < 0xFFFF) {
        ++c.lines[c.line_count - 1].count;
        return;
    }
    if (c.line_count == 0xFFFF) {
        // The run table is 16 bits too; the function cannot be described.
        if (!lineTableFull_) error("Compiler", " Too many source lines in one function.");
        lineTableFull_ = true;
        ++c.lines[c.line_count - 1].count;
        return;
    }
    if (c.line_count >= c.line_capacity) {
        // Capped because line_capacity has 16 bits: doubling 32768 would give 65536, which would
        // be stored as 0.
        const int cap = c.line_capacity < 8 ? 8 : std::min(c.line_capacity * 2, 0xFFFF);
        c.lines = grow_array(c.lines, c.line_capacity, static_cast<size_t>(cap));
        c.line_capacity = static_cast<std::uint16_t>(cap);
    }
    c.lines[c.line_count++] = LineRun{line, 1};
}

// The operand goes high byte first: k = 300 is written as 1, 44.
void Compiler::emitOpK16(Opcode op, std::uint16_t k) {
    emitOp(op);
    emitByte(static_cast<std::uint8_t>(k >> 8));
    emitByte(static_cast<std::uint8_t>(k & 0xFF));
}

std::uint16_t Compiler::makeConstant(Value v) {
    // The table holds each constant once, in the order made: a short one is
    // searched as it stands, a long one through an index built when it
    // first outgrows that and kept up from then on.
    constexpr std::int32_t kSearchedAsItStands = 16;
    Chunk& c = chunk();
    auto& index = current_->constantIndex;
    if (c.const_count <= kSearchedAsItStands) {
        for (std::int32_t i = 0; i < c.const_count; ++i)
            if (c.constants[i] == v) return static_cast<std::uint16_t>(i);
    } else {
        if (index.empty())
            for (std::int32_t i = 0; i < c.const_count; ++i) index.emplace(c.constants[i], i);
        auto found = index.find(v);
        if (found != index.end()) return static_cast<std::uint16_t>(found->second);
    }
    // Operands have 16 bits, so 65535 is the last number that fits. The 0 returned after the
    // report only lets emission go on.
    if (c.const_count >= 65536) {
        error("Compiler", " Too many constants in one chunk.");
        return 0;
    }
    const std::int32_t at = addConstant(&c, v);
    if (!index.empty()) index.emplace(v, at);
    return static_cast<std::uint16_t>(at);
}

void Compiler::emitConstant(Value v) {
    const std::uint16_t index = makeConstant(v);
    if (index <= 255) {
        const std::int32_t at = codeCount();
        emitOp(Opcode::CONSTANT8);
        emitByte(static_cast<std::uint8_t>(index));
        noteInstruction(static_cast<std::uint8_t>(Opcode::CONSTANT8), at);
    } else {
        emitOpK16(Opcode::CONSTANT, index);
    }
}

std::uint16_t Compiler::identifierConstant(const std::string& name) {
    return makeConstant(make_obj(copy_string(name.c_str(), name.size())));
}

std::int32_t Compiler::emitJump(Opcode op) {
    emitOp(op);
    emitByte(0xFF);
    emitByte(0xFF);
    return codeCount() - 2;
}

void Compiler::patchJump(std::int32_t offset) {
    // The distance counts from the byte after the operand: an operand at 10, patched when the code
    // is 20 bytes long, gets 20 - 10 - 2 = 8.
    const std::int32_t distance = codeCount() - offset - 2;
    if (distance > 65535) error("Compiler", " Too much code to jump over. Max Jump 65535 bytes.");
    chunk().code[offset] = static_cast<std::uint8_t>((distance >> 8) & 0xFF);
    chunk().code[offset + 1] = static_cast<std::uint8_t>(distance & 0xFF);
    // The current end is now a jump target, so the instruction before it is no longer sure to have
    // run just before the next one.
    barrier_ = codeCount();
}

void Compiler::emitLoop(std::int32_t loopStart) {
    emitOp(Opcode::LOOP);
    // The extra 2 covers the operand not yet written: with the loop at 10 and LOOP at 20,
    // codeCount() is 21 and the distance 13, which leads from 23 back to 10.
    const std::int32_t distance = codeCount() - loopStart + 2;
    if (distance > 65535) error("Compiler", " Loop body too large.");
    emitByte(static_cast<std::uint8_t>((distance >> 8) & 0xFF));
    emitByte(static_cast<std::uint8_t>(distance & 0xFF));
}

// ---- locals and upvalues --------------------------------------------------------

void Compiler::addLocal(const std::string& name) {
    FunctionCompiler* fc = current_;
    if (fc->localCount >= 256) {
        error("Compiler", " Too many local variables in function.");
        return;
    }
    Local& l = fc->locals[fc->localCount++];
    l.name = name;
    // Depth -1 means declared but not yet initialized; markInitialized replaces it with the scope
    // depth.
    l.depth = -1;
    l.captured = 0;
    if (output_) output_->addLocal(fc->localCount - 1, fc->scopeDepth, name, codeCount());
}

// Globals have no slot, so nothing is declared at depth 0. Otherwise the search runs from the
// newest local to the first one of an outer scope, so hiding an outer name is allowed. A repeated
// name is still added, to keep slots in step with the pushed values.
void Compiler::declareVariable(const std::string& name, bool reported) {
    FunctionCompiler* fc = current_;
    if (fc->scopeDepth == 0) return;
    for (int i = fc->localCount - 1; i >= 0; --i) {
        const Local& l = fc->locals[i];
        if (l.depth != -1 && l.depth < fc->scopeDepth) break;
        // One report for the declaration, however many locals it repeats.
        if (l.name == name) {
            if (!reported) error("Compiler", " Already a variable with this name in this scope.");
            break;
        }
    }
    addLocal(name);
}

void Compiler::markInitialized() {
    if (current_->scopeDepth == 0 || current_->localCount == 0) return;
    current_->locals[current_->localCount - 1].depth = current_->scopeDepth;
}

// For a local, the value already on the stack becomes the variable, so only its depth changes and
// global is ignored.
void Compiler::defineVariable(std::uint16_t global) {
    if (current_->scopeDepth == 0) {
        emitOpK16(Opcode::DEFGLOBAL, global);
        return;
    }
    markInitialized();
}

int Compiler::resolveLocal(FunctionCompiler* fc, const std::string& name) {
    for (int i = fc->localCount - 1; i >= 0; --i) {
        if (fc->locals[i].name != name) continue;
        if (fc->locals[i].depth == -1) error("Compiler", " Can't read local variable in its own initializer.");
        return i;
    }
    return -1;
}

// Looks for name in the functions around fc and returns an upvalue number, or -1 if none of them
// has it. Each function in between gets its own entry: if x is slot 3 of the outer function and is
// used two levels down, the middle function records {3, 1} and the inner one {0, 0}, pointing at
// upvalue 0 of the middle one.
int Compiler::resolveUpvalue(FunctionCompiler* fc, const std::string& name) {
    if (!fc->enclosing) return -1;
    const int local = resolveLocal(fc->enclosing, name);
    if (local != -1) {
        fc->enclosing->locals[local].captured = 1;
        return addUpvalue(fc, static_cast<std::uint16_t>(local), 1);
    }
    const int up = resolveUpvalue(fc->enclosing, name);
    if (up != -1) return addUpvalue(fc, static_cast<std::uint16_t>(up), 0);
    return -1;
}

int Compiler::addUpvalue(FunctionCompiler* fc, std::uint16_t index, std::uint8_t isLocal) {
    const int count = fc->function->upvalue_count;
    for (int i = 0; i < count; ++i)
        if (fc->upvalues[i].index == index && fc->upvalues[i].isLocal == isLocal) return i;
    if (count >= 256) {
        error("Parser", " Too many closure variables in function.");
        return 0;
    }
    fc->upvalues[count] = Upvalue{index, isLocal};
    return fc->function->upvalue_count++;
}

// ---- errors ---------------------------------------------------------------------

void Compiler::error(const std::string& tag, const std::string& message) {
    Token t;
    t.line = currentLine_;
    t.column = 0;
    t.type = TOKEN_FALSE;
    addErrorInFile(t, tag, message, currentFile_ == "unknown" ? "" : currentFile_);
}

void Compiler::errorAt(const ASTNode* node, const std::string& tag, const std::string& message) {
    const Token* t = tokenOf(node);
    addError(t ? *t : Token{currentLine_, 0, TOKEN_FALSE, ""}, tag, message);
}

// The loader refuses words longer than 127 bytes, so such a name would make a
// program that compiles but never loads.
bool Compiler::checkName(const ASTNode* node, const std::string& name, const char* what) {
    if (name.size() <= 127) return true;
    errorAt(node, "Compiler", std::string(" The ") + what + " name is longer than 127 bytes: " + name.substr(0, 32) + "...");
    return false;
}
