// The code generator: walks the syntax tree once and writes bytecode straight
// into the VM library's function objects, one per function, method,
// initializer and anonymous function, plus one for the top-level script.
#pragma once

#include "ASTNode.h"
#include "Fuser.h"
#include "KVSymbol.h"

#include "core/object.h"
#include "core/opcodes.h"
#include "core/value.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Where finished functions go: the program writer and its debug generator.
// The code generator only calls these; with no output attached the functions
// are still kept in Compiler::functions().
class CodeOutput {
public:
    virtual ~CodeOutput() = default;
    // "FN ", "IN ", "MT " or "MN " for the kinds 0..3.
    virtual void writeRecordTag(int kind) = 0;
    // sourceMap (code offset -> source index from that offset on, an entry where
    // the file changes) is given for the script only.
    virtual void writeFunction(ObjFunction* function, const std::string& owner,
                               const std::map<std::int32_t, std::int32_t>* sourceMap) = 0;
    // Index of a source file in the debug information, -1 when not a ".kvo" name.
    virtual int addSource(const std::string& file) = 0;
    virtual void setFileIndex(int index) = 0;
    virtual int fileIndex() const = 0;
    // A nested function's compilation begins: the locals that follow are its
    // own until writeFunction hands it over. Not called for the script.
    virtual void beginFunction() {}
    virtual void addLocal(int slot, int depth, const std::string& name, int startOffset) = 0;
    virtual void endLocal(int slot, int depth, const std::string& name, int endOffset) = 0;
};

// The node ids one source file's parse produced.
struct SourceNodeRange {
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::string file;
};

// File of a node by binary search over ascending ranges; "unknown" when none holds it.
std::string sourceFileOfNode(const std::vector<SourceNodeRange>& ranges, const ASTNode* node);


struct Local {
    std::string name;
    std::int32_t depth = 0;  // -1: declared, not yet initialized
    std::uint8_t captured = 0;
};

struct Upvalue {
    std::uint16_t index = 0;
    std::uint8_t isLocal = 0;
};

struct FunctionCompiler {
    FunctionCompiler* enclosing = nullptr;
    ObjFunction* function = nullptr;
    std::int32_t type = 0;  // 0 function, 1 initializer, 2 method, 3 script
    Local locals[256];
    std::int32_t localCount = 0;
    Upvalue upvalues[256];
    std::int32_t scopeDepth = 0;
    std::int32_t tryDepth = 0;
    // Constant value bits -> index, so reuse is not a scan of the table.
    std::unordered_map<Value, std::int32_t> constantIndex;  // built once the table outgrows a plain search
};

struct ClassCompiler {
    ClassCompiler* enclosing = nullptr;
    ASTClassDecl* node = nullptr;
    std::string name;
    const std::vector<std::string>* privateNames = nullptr;
    std::uint8_t hasSuperclass = 0;
};

struct PendingBreak {
    std::int32_t depth = 0;
    std::int32_t operand = 0;
};

struct LoopContext {
    std::int32_t start = -1;
    std::int32_t scopeDepth = 0;
    std::int32_t tryDepth = 0;
    std::vector<PendingBreak> breaks;  // newest last
};

// Record tag and function of each finished function, in completion order.
struct CompiledFunction {
    int kind = 0;  // record tag kind; 3 for the script
    ObjFunction* function = nullptr;
    std::string owner;
};

class Compiler {
public:
    // The VM library must be initialised (init_vm) with collection off.
    Compiler(std::string inputPath, std::string outputPath, std::string projectRoot,
             CodeOutput* output = nullptr);
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // Phases 4 and 5; the script function, or null on failure.
    ObjFunction* compile(ASTNode* program);

    void setNodeRanges(std::vector<SourceNodeRange> ranges) { nodeRanges_ = std::move(ranges); }
    // Progress texts, symbol dump, listings and globals on standard output (on by default).
    void setVerbose(bool on) { verbose_ = on; }
    const std::vector<CompiledFunction>& functions() const { return functions_; }
    SymTab& symbols() { return symtab_; }

    // ---- core ----
    void beginFunction(FunctionCompiler& fc, ASTNode* node, int type);
    ObjFunction* endFunction();
    void endScope();
    // A scope close that only code before it can reach, unlined (see kUnlined).
    void endBlockScope();
    // Files what follows under the loop statement's line: its closing code.
    void fileUnderLoopLine(const ASTNode* loop);
    // One more byte on the current line's run, in place; anything else (the
    // script's source map, growth, a new run) takes emitByteInFull.
    void emitByte(std::uint8_t b) {
        Chunk& c = chunk();
        if (current_->type != 3 && c.count < c.capacity && c.line_count > 0) {
            LineRun& run = c.lines[c.line_count - 1];
            if (run.line == static_cast<std::uint16_t>(currentLine_) && run.count < 0xFFFF) {
                c.code[c.count++] = b;
                ++run.count;
                return;
            }
        }
        emitByteInFull(b);
    }
    void emitByteInFull(std::uint8_t b);
    void emitOp(Opcode op) { emitByte(static_cast<std::uint8_t>(op)); }
    void emitOpK16(Opcode op, std::uint16_t k);
    std::uint16_t makeConstant(Value v);
    void emitConstant(Value v);
    std::uint16_t identifierConstant(const std::string& name);
    std::int32_t emitJump(Opcode op);
    void patchJump(std::int32_t offset);
    void emitLoop(std::int32_t loopStart);
    void addLocal(const std::string& name);
    // reported: the symbol pass already reported this name as declared twice.
    void declareVariable(const std::string& name, bool reported = false);
    void markInitialized();
    void defineVariable(std::uint16_t global);
    int resolveLocal(FunctionCompiler* fc, const std::string& name);
    int resolveUpvalue(FunctionCompiler* fc, const std::string& name);
    int addUpvalue(FunctionCompiler* fc, std::uint16_t index, std::uint8_t isLocal);
    void error(const std::string& tag, const std::string& message);
    void errorAt(const ASTNode* node, const std::string& tag, const std::string& message);
    std::string sourceFileOf(const ASTNode* node) const { return sourceFileOfNode(nodeRanges_, node); }
    Chunk& chunk() { return current_->function->chunk; }
    std::int32_t codeCount() { return chunk().count; }

    // ---- fuser ----
    void noteInstruction(std::uint8_t op, std::int32_t offset);
    void fuseBinary(Opcode op);
    std::int32_t emitJumpIfFalse();
    void fuseAfterPop();
    void replaceTail(int k, const std::uint8_t* bytes, int n);
    int findFusion(bool jump, std::uint8_t* bytes, int* length);
    void fuseWindow();

    // ---- expressions ----
    bool compileNode(ASTNode* node);
    void compileInfixChain(ASTInfixExpr* top);
    bool stackTooDeep(const ASTNode* at);
    bool namedVariable(ASTNode* node);
    void storeNamedVariable(const std::string& name);
    bool compileCall(ASTCallExpr* call);
    int compileArguments(ASTCallExpr* call);
    bool checkNativeArity(ASTCallExpr* call);
    void compilePrintCall(ASTCallExpr* call, const std::string& name);
    bool compileIndex(ASTIndexExpr* node, ASTNode* value);
    bool compileIndexIncrement(ASTIndexExpr* node, bool inc, bool postfix);
    bool loadForeachIterator(ASTNode* index);
    bool compileDot(ASTInfixDotExpr* dot, ASTNode* value);
    bool isPrivateProperty(const std::string& name) const;
    bool compileSuper(ASTSuper* node);
    bool compileListLiteral(ASTList* node);
    bool compileMapLiteral(ASTMap* node);
    bool compileArrayLiteral(ASTArray* node);
    std::int32_t fillArrayLiteral(ASTArray* node, std::int32_t first);

    // ---- statements ----
    bool compileIf(ASTIfThenStmt* node);
    bool compileSwitch(ASTSwitchExpr* node);
    bool compileFor(ASTForLoopStmt* node);
    bool compileForeach(ASTForeachLoopStmt* node);
    bool compileWhile(ASTWhileStmt* node);
    bool compileUntil(ASTUntilStmt* node);
    bool compileBreak(ASTBreakStmt* node);
    bool compileContinue(ASTContinueStmt* node);
    void patchBreaks();
    bool compileTryCatch(ASTTryCatchStmt* node);
    bool compileReturn(ASTReturnStmt* node);
    bool compileUse(ASTUseStatement* node);

    // ---- declarations ----
    bool compileVarDeclaration(const std::string& name, ASTNode* value, bool reported = false);
    bool compileFunctionDecl(ASTFunctionDecl* node);
    void compileFunction(ASTNode* node, int type);
    void compileFunctionLiteral(ASTFunctionLiteral* node) { compileFunction(node, 0); }
    bool compileClass(ASTClassDecl* node);
    void compileClassMethods(ASTClassDecl* node);
    bool compileStruct(ASTStructDecl* node);
    bool compileEnum(ASTEnumStatement* node);
    void checkConstantRedefinition(const std::string& name, NodePtr value);

private:
    void startLoop(LoopContext& saved);
    void endLoop(LoopContext& saved);
    void enterScopeOf(ASTNode* node);
    bool isForeachVariable(const std::string& name);
    bool isConstantName(const std::string& name);
    bool nameIsClass(const std::string& name);
    std::string functionName(ObjFunction* f) const;
    bool checkName(const ASTNode* node, const std::string& name, const char* what);

    std::string inputPath_;
    std::string outputPath_;
    std::string projectRoot_;
    CodeOutput* output_ = nullptr;
    bool verbose_ = true;
    bool lineTableFull_ = false;
    // Stack in use when compile() began, and whether the depth error was given.
    const char* stackBase_ = nullptr;
    bool stackExhausted_ = false;

    FunctionCompiler script_;
    FunctionCompiler* current_ = nullptr;
    std::vector<std::unique_ptr<FunctionCompiler>> functionPool_;  // [depth] of nested functions
    std::size_t functionDepth_ = 0;
    ClassCompiler* currentClass_ = nullptr;
    SymTab symtab_;
    std::int32_t currentLine_ = 0;
    // The line of code that no statement of its own runs (a block's scope
    // close, the implicit return): the debugger passes it as the position
    // before it, so a jump there starts no position on a line that did not run.
    static constexpr std::int32_t kUnlined = 0;
    std::string currentFile_;
    LoopContext loop_;
    std::unordered_map<std::string, NodePtr> constants_;
    std::vector<std::string> loadedModules_;
    std::unordered_map<std::string, std::string> foreachMap_;
    std::map<std::int32_t, std::int32_t> scriptSourceMap_;
    std::vector<SourceNodeRange> nodeRanges_;
    std::vector<CompiledFunction> functions_;

    // The fuser's window of the newest noted instructions.
    struct Noted {
        std::uint8_t op;
        std::int32_t offset;
    };
    std::vector<Noted> window_;
    std::int32_t expected_ = -1;
    std::int32_t barrier_ = 0;
    const Chunk* watched_ = nullptr;
};
