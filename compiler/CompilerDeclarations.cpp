/*
 * Compiles a whole program and the declarations in it. compile first enters the statements in the
 * symbol table and generates code in a second pass, so a use can find symbols declared further
 * down. A declaration reserves its name, leaves its value on the stack and finishes with
 * defineVariable; function bodies go through compileFunction, which switches the current function,
 * loop, file and symbol scope to the body and back. The script's FunctionCompiler has to be begun
 * before compile is called, since compile only ends it.
 */
#include "Compiler.h"

#include "Diagnostics.h"

#include "core/table.h"
#include "core/vm.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

// The name is declared before its value is compiled, so that an initializer reading its own local
// meets depth -1 and is reported. For a local, the value then stays on the stack as the variable
// itself; without an initializer, NIL takes that place.
bool Compiler::compileVarDeclaration(const std::string& name, ASTNode* value, bool reported) {
    declareVariable(name, reported);
    std::uint16_t global = 0;
    if (current_->scopeDepth == 0) global = identifierConstant(name);
    const bool ok = compileNode(value);
    if (!value) emitOp(Opcode::NIL);
    defineVariable(global);
    return ok;
}

bool Compiler::compileFunctionDecl(ASTFunctionDecl* node) {
    if (node->isDef && !currentClass_)
        errorAt(node, "Compiler Error : ", "Methods cannot be defined outside a class");
    checkName(node, node->name, "function");
    KVSymbolScope* const outer = symtab_.current;
    if (KVSymbolNode* s = symtab_.current->findChild(node->name); s && s->isScope())
        symtab_.current = static_cast<KVSymbolScope*>(s);
    declareVariable(node->name);
    std::uint16_t global = 0;
    // A local function counts as initialized before its body is compiled; otherwise a recursive
    // call would be reported as reading the name in its own initializer.
    if (current_->scopeDepth == 0) global = makeConstant(make_obj(copy_string(node->name.c_str(), node->name.size())));
    else markInitialized();
    compileFunction(node, 0);
    defineVariable(global);
    symtab_.current = outer;
    return true;
}

// Compiles a body into its own function and emits the CLOSURE that creates it in the enclosing
// code. node must be a declaration or a literal, as parameters and body are read from one of the
// two. Type 1 is an initializer, 2 a method, 0 another function.
void Compiler::compileFunction(ASTNode* node, int type) {
    auto* decl = nodeAs<ASTFunctionDecl>(node);
    auto* lit = nodeAs<ASTFunctionLiteral>(node);
    const std::int32_t declLine = decl ? decl->token.line : (lit ? lit->token.line : currentLine_);
    const std::string savedFile = currentFile_;
    const int savedIndex = output_ ? output_->fileIndex() : -1;
    currentFile_ = sourceFileOf(node);
    if (output_) output_->setFileIndex(output_->addSource(currentFile_));

    // A loop around the function is not a loop of its body, so its context is put aside until the
    // body is done.
    LoopContext savedLoop = std::move(loop_);
    loop_ = LoopContext{};
    // A compiler per nesting depth, kept: each is 11 KB of slots.
    if (functionPool_.size() <= functionDepth_) functionPool_.push_back(std::make_unique<FunctionCompiler>());
    FunctionCompiler& fc = *functionPool_[functionDepth_++];
    // A reused compiler still has the constant numbers of the last function at this depth, which
    // would point into the wrong chunk.
    fc.constantIndex.clear();
    beginFunction(fc, node, type);
    ++current_->scopeDepth;
    KVSymbolScope* const outer = symtab_.current;
    enterScopeOf(node);
    if (decl && decl->isPrivate == 1) current_->function->private_flag = 1;

    auto& params = decl ? decl->parameters : lit->parameters;
    for (auto& p : params) {
        if (++current_->function->arity > 255) error("Compiler", " Can't have more than 255 parameters.");
        declareVariable(p ? p->name : "");
        markInitialized();
    }
    ASTBlockStmt* body = decl ? decl->body.get() : lit->body.get();
    if (body)
        for (NodePtr& s : body->statements) compileNode(s.get());
    symtab_.current = outer;
    const int tag = decl ? type : 0;
    // The tag has to come before endFunction, which writes the function's record.
    if (output_) output_->writeRecordTag(tag);
    FunctionCompiler* const done = current_;
    ObjFunction* function = endFunction();
    functions_.back().kind = tag;
    loop_ = std::move(savedLoop);
    currentFile_ = savedFile;
    if (output_) output_->setFileIndex(savedIndex);
    currentLine_ = declLine > 0 ? declLine : currentLine_;

    emitOpK16(Opcode::CLOSURE, makeConstant(make_obj(function)));
    // Each upvalue follows as two bytes, source kind and index. done is still readable because its
    // place in the pool is released only by the decrement below.
    for (int i = 0; i < function->upvalue_count; ++i) {
        emitByte(done->upvalues[i].isLocal ? 1 : 0);
        emitByte(static_cast<std::uint8_t>(done->upvalues[i].index & 0xFF));
    }
    --functionDepth_;
}

bool Compiler::compileClass(ASTClassDecl* node) {
    checkName(node, node->name, "class");
    const std::uint16_t k = identifierConstant(node->name);
    declareVariable(node->name);
    emitOpK16(Opcode::CLASS, k);
    defineVariable(k);

    ClassCompiler cc;
    cc.enclosing = currentClass_;
    cc.node = node;
    cc.name = node->name;
    cc.privateNames = &node->privateNames;
    currentClass_ = &cc;

    KVSymbolScope* const outer = symtab_.current;
    auto* superId = nodeAs<ASTIdentifier>(node->superclass.get());
    if (superId) {
        namedVariable(superId);
        if (superId->name == node->name) errorAt(node, ">> Compiler Error : ", "A class can't inherit from itself.");
        // The superclass pushed just above becomes a local named super in a scope of its own;
        // methods reach it as an upvalue, and endScope removes it after the last method.
        // hasSuperclass is set before the methods are compiled because compileSuper checks it.
        ++current_->scopeDepth;
        enterScopeOf(node);
        addLocal("super");
        markInitialized();
        namedVariable(node);
        emitOp(Opcode::INHERIT);
        cc.hasSuperclass = 1;
    } else {
        enterScopeOf(node);
    }
    compileClassMethods(node);
    if (superId) endScope();
    symtab_.current = outer;
    currentClass_ = cc.enclosing;
    return true;
}

void Compiler::compileClassMethods(ASTClassDecl* node) {
    // The class stays on the stack while each METHOD follows its closure; the final POP removes
    // it.
    namedVariable(node);
    for (auto& m : node->methods) {
        if (!m) continue;
        if (m->token.line > 0) currentLine_ = m->token.line;
        checkName(m.get(), m->name, "method");
        const std::uint16_t k = identifierConstant(m->name);
        compileFunction(m.get(), m->isInitializer ? 1 : 2);
        emitOpK16(Opcode::METHOD, k);
    }
    emitOp(Opcode::POP);
}

bool Compiler::compileStruct(ASTStructDecl* node) {
    if (node->fields.size() >= 128) {
        errorAt(node, ">> Compiler Error : ", "A struct can't have more than 127 fields.");
        return true;
    }
    const std::uint16_t k = identifierConstant(node->name);
    declareVariable(node->name);
    // Names and defaults go on the stack in pairs, NIL standing for no default: three fields push
    // six values, and the byte after STRUCT's name constant says 3.
    for (StructField& f : node->fields) {
        emitConstant(make_obj(copy_string(f.name.c_str(), f.name.size())));
        if (f.defaultValue) compileNode(f.defaultValue.get());
        else emitOp(Opcode::NIL);
    }
    emitOpK16(Opcode::STRUCT, k);
    emitByte(static_cast<std::uint8_t>(node->fields.size()));
    defineVariable(k);
    return true;
}

bool Compiler::compileEnum(ASTEnumStatement* node) {
    const std::int32_t line = node->token.line > 0 ? node->token.line : currentLine_;
    currentLine_ = line;
    const std::uint16_t k = identifierConstant(node->name);
    declareVariable(node->name);
    emitOpK16(Opcode::ENUM, k);
    for (EnumEntry& e : node->entries) {
        // Compiling an entry's value can move currentLine_, so each entry starts again from the
        // enum's line.
        currentLine_ = line;
        const std::uint16_t km = identifierConstant(e.name);
        if (e.value) compileNode(e.value.get());
        else emitOp(Opcode::NIL);
        emitOpK16(Opcode::ENUMSETVALUE, km);
    }
    currentLine_ = line;
    defineVariable(k);
    return true;
}

// Code generation follows the tree by recursion. Operator chains are walked
// with loops, but a chain of calls or properties as long as the source
// (f()()()..., a.b.b.b...) would still overflow the stack: stop with an error
// once this much of it is in use: 4 MiB, or half the stack when it is smaller.
static std::ptrdiff_t compileStackBudget() {
    std::ptrdiff_t budget = std::ptrdiff_t{4} << 20;
    // A limit of 2 MiB gives a budget of 1 MiB; 8 MiB or more gives 4 MiB. If the stack is
    // unlimited or the limit can't be read, 4 MiB stands.
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        budget = std::min(budget, static_cast<std::ptrdiff_t>(limit.rlim_cur / 2));
    return budget;
}

bool Compiler::stackTooDeep(const ASTNode* at) {
    if (!stackBase_) return false;
    static const std::ptrdiff_t budget = compileStackBudget();
    // The stack is taken to grow towards lower addresses, so base minus current frame is the
    // amount in use. The error is reported once per compile, while further calls past the budget
    // still return true.
    const std::ptrdiff_t used = stackBase_ - static_cast<const char*>(__builtin_frame_address(0));
    if (used < budget) return false;
    if (!stackExhausted_) {
        stackExhausted_ = true;
        errorAt(at, "Compiler", " The expression is nested too deeply to compile.");
    }
    return true;
}

ObjFunction* Compiler::compile(ASTNode* node) {
    stackBase_ = static_cast<const char*>(__builtin_frame_address(0));
    stackExhausted_ = false;
    auto* program = nodeAs<ASTProgram>(node);
    if (!program) {
        error("Compiler", "AST incorrecto, se esperaba nodo nProgram");
        return nullptr;
    }
    if (verbose_) std::printf("[4] Construcci\xC3\xB3n de la Tabla de S\xC3\xADmbolos:\n");
    symtab_.global->setDeclaringNode(program);
    for (NodePtr& s : program->statements) {
        // The pass reports at tokens; each statement comes from one file.
        const DiagnosticMark mark = markDiagnostics();
        symtab_.collect(s.get());
        if (!nodeRanges_.empty()) nameFileSince(mark, sourceFileOf(s.get()));
    }
    if (verbose_) {
        std::printf("    - Tabla de s\xC3\xADmbolos generada exitosamente.\n\n");
        symtab_.printDump(stdout);
        std::printf("[5] Compilaci\xC3\xB3n a Bytecode KIVO:\n");
        std::printf("    - %d instrucciones compiladas\n", static_cast<int>(program->statements.size()));
    }
    std::string previous;
    for (NodePtr& s : program->statements) {
        currentFile_ = sourceFileOf(s.get());
        if (!currentFile_.empty() && currentFile_ != previous && output_)
            output_->setFileIndex(output_->addSource(currentFile_));
        previous = currentFile_;
        if (!compileNode(s.get())) return nullptr;
    }
    ObjFunction* script = endFunction();
    // The map has to last until endFunction has passed it to writeFunction.
    scriptSourceMap_.clear();
    if (verbose_) {
        std::printf("\nGlobales\n====================================\n");
        std::printf("\n ---> Numero de globales %d\n", vm.globals.count);
        int n = 0;
        for (int i = 0; i < vm.globals.capacity; ++i) {
            const Entry& e = vm.globals.entries[i];
            if (!is_obj(e.key)) continue;
            std::printf("\n  %d  %s  =  %d  ", n++, static_cast<ObjString*>(as_obj(e.key))->chars(), as_int(e.value));
        }
    }
    // Errors do not stop generation, so code may exist even for a bad program; it is returned only
    // if nothing was reported.
    return errorList.empty() ? script : nullptr;
}
