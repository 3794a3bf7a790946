/*
 * Runs a compilation from the command line or from an interactive prompt. compilerMain reads the
 * options, or loops over runPrompt when there are none; either way the preprocessor collects the
 * source units, parseSources parses them into one ASTProgram, and generateProgram has the Compiler
 * write it out through a ProgramWriter. compileProgram wraps these phases for the command line and
 * reports progress, diagnostics and the result as events. The phases share global state: errorList
 * decides success, nextNodeId numbers the nodes, and nodeRangeTable records which file each range
 * of numbers came from. That state has to be cleared between two compilations in one process,
 * partly by compileProgram or the prompt and partly by resetCompilerState.
 */
#include "Driver.h"

#include "ASTNode.h"
#include "CompileEvents.h"
#include "Compiler.h"
#include "Diagnostics.h"
#include "Parser.h"
#include "Preprocessor.h"
#include "ProgramWriter.h"

#include "core/vm.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

// One entry per parsed unit that created nodes, with first and last both included. generateProgram
// hands a copy to the compiler before it starts.
std::vector<NodeRange> nodeRangeTable;
bool lineInformationEnabled = true;

namespace {

const char kVersion[] = "0.9.9.20261120";
const char kCredits[] = "The Kivo kit developers";
const char kBlock[] = "\xE2\x96\x88";  // the solid block of the progress lines

// Holds the text of the unit being parsed and, at the prompt, the typed command; parseSources
// overwrites the command when a file is loaded.
std::string currentSource;
// The range of the unit now being parsed. It reaches nodeRangeTable only through closeNodeRange,
// when its last node number is known.
struct OpenRange {
    uint32_t first = 0;
    std::string file;
    bool open = false;
} openRange;

// Hands the code generator's output to the program writer and its debug
// generator.
class WriterOutput : public CodeOutput {
public:
    // Keeps a reference, so the writer must outlive this object; generateProgram declares the
    // writer first for that reason.
    explicit WriterOutput(ProgramWriter& writer) : writer_(writer) {}

    void writeRecordTag(int kind) override { writer_.writeRecordTag(kind); }
    void writeFunction(ObjFunction* function, const std::string& owner,
                       const std::map<std::int32_t, std::int32_t>* sourceMap) override {
        writer_.writeFunction(function, owner, sourceMap);
    }
    // Without a debug generator there is no source table: the index is -1, and the other debug
    // calls below do nothing.
    int addSource(const std::string& file) override { return debug() ? debug()->addSource(file) : -1; }
    void setFileIndex(int index) override {
        if (debug()) debug()->setFileIndex(index);
    }
    int fileIndex() const override { return debug() ? debug()->fileIndex() : -1; }
    // Each function gets its own list, taken when the writer finishes its
    // entry; the script's list always exists.
    void beginFunction() override {
        if (debug()) debug()->openLocals();
    }
    void addLocal(int slot, int depth, const std::string& name, int startOffset) override {
        if (debug()) debug()->addLocal(slot, depth, name, startOffset);
    }
    void endLocal(int slot, int depth, const std::string& name, int endOffset) override {
        if (debug()) debug()->endLocal(slot, depth, name, endOffset);
    }

private:
    // Asked of the writer on each call and not stored, so the answer follows the writer's current
    // state. Null means that no debug information is being produced.
    DebugGenerator* debug() const { return writer_.debugGenerator(); }
    ProgramWriter& writer_;
};

std::string lower(std::string text) {
    // tolower is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Succeeds only for a path that exists, since fs::canonical resolves it on disk. On failure result
// keeps its old value, which lets the caller choose a fallback.
bool canonicalPath(const std::string& path, std::string& result) {
    std::error_code ec;
    fs::path p = fs::canonical(fs::path(path), ec);
    if (ec) return false;
    result = p.string();
    return true;
}

std::string parentFolder(const std::string& path) { return fs::path(path).parent_path().string(); }

// weakly_canonical accepts a path whose last parts do not exist yet, as is usual for an output
// file. If it fails, the path is made absolute and normalized as text, so "a/../b" and "b" still
// compare equal.
bool samePath(const std::string& a, const std::string& b) {
    std::error_code ec;
    fs::path pa = fs::weakly_canonical(fs::path(a), ec);
    if (ec) pa = fs::absolute(fs::path(a)).lexically_normal();
    fs::path pb = fs::weakly_canonical(fs::path(b), ec);
    if (ec) pb = fs::absolute(fs::path(b)).lexically_normal();
    return pa == pb;
}

void printUsage() {
    std::printf(
        "Uso: KivoCompiler [options]\n"
        "Options:\n"
        "  -i <file>        Specify the input file to compile.\n"
        "  -o <file>        Set the name of the output file (default: the input file with the extension .kxr).\n"
        "  --no-superinstr  Emit classic bytecode without fused superinstructions (for VMs older than 0.9.7).\n"
        "  --no-line-info   Do not store line numbers in the program: less RAM on the board, runtime errors report no line.\n"
        "  -v, --version       Displays the compiler version.\n"
        "  -h, --help          Show this help message.\n");
}

void printVersion() { std::printf("KIVO Compiler version %s\n%s\n", kVersion, kCredits); }

void printWelcome() {
    std::string rule(69, '_');
    std::printf("%s\n\n Welcome to KIVO Compiler, Version %s\n %s\n%s\n", rule.c_str(), kVersion, kCredits,
                rule.c_str());
}

void printPromptHelp() {
    std::printf("Quit or Exit\t: Exit compiler\nload\t\t: Load KIVO source code\nhelp\t\t: This help\n");
}

// Joins message and token with exactly one space: a message ending in two spaces and the token "}"
// give "message }". Token type 0 has the fixed text "end of file"; an empty token leaves the
// message as it is.
std::string formatEventMessage(const Diagnostic& d) {
    std::string message = d.message;
    std::string token = d.tokenType == 0 ? std::string("end of file") : d.tokenText;
    if (!token.empty()) {
        while (!message.empty() && message.back() == ' ') message.pop_back();
        message += ' ';
        message += token;
    }
    return message;
}

// What a single compilation in a process that ends after it keeps to the end
// (see compilerExitsAfterRun).
bool leaveToExit = false;

template <class Owner>
void keepToExit(Owner& owner) {
    if (!leaveToExit) return;
    static auto* kept = new std::vector<const void*>;
    kept->push_back(owner.release());
}

Own<ASTProgram> beginProgram() {
    auto program = makeNode<ASTProgram>();
    std::printf("\n[2] Lexical and Syntactic Analysis:\n    - Processing files...\n");
    return program;
}

bool parseSources(Preprocessor& preprocessor, ASTProgram& program, const std::string& projectRoot) {
    const auto& units = preprocessor.units();
    const size_t n = units.size();
    for (size_t i = 1; i <= n; ++i) {
        const SourceUnit& unit = units[i - 1];
        // Parsing takes the progress up to 95: with 4 units the first reports 23 (23.75 cut off)
        // and the last 95. The value 100 is sent by compileProgram before code generation.
        sendCompileProgress(static_cast<int>(static_cast<float>(i) / static_cast<float>(n) * 95.0f),
                            "Processing: " + unit.path);
        const TokenTape* tokens = nullptr;
        if (unit.module) {
            // An empty module is skipped, whereas an empty source file ends the analysis at the
            // test below.
            if (unit.text.empty()) continue;
            currentSource = unit.text;
        } else if ((tokens = preprocessor.takeScan(unit.path, currentSource))) {
            // As the preprocessor read and scanned it: neither read nor scanned again.
        } else {
            currentSource = readSourceFile(projectRoot, unit.path);
        }
        // readSourceFile returns an empty text when it fails, so an unreadable file and an empty
        // one take this same exit.
        if (currentSource.empty()) {
            printErrorReport();
            currentSource.clear();
            return false;
        }
        // Taken before the parser starts, so that nameFileSince, after the unit, gets the point
        // where this unit's diagnostics begin.
        const DiagnosticMark mark = markDiagnostics();
        Parser parser;
        parser.init(unit.path);
        parser.setSource(currentSource);
        // The preprocessor's scan of the file, read back rather than done again.
        if (tokens) parser.replay(*tokens);
        // Loads the first token, which the loop below tests. The source, and the replayed tokens
        // if there are some, must be set before this.
        parser.advance();
        // Normally the previous unit has closed its range already and this does nothing; it guards
        // against overwriting one that is still open.
        closeNodeRange();
        openRange.first = static_cast<uint32_t>(nextNodeId);
        openRange.file = unit.path;
        openRange.open = true;
        std::printf("    - [%s]\n", unit.path.c_str());
        auto unitProgram = makeNode<ASTProgram>();
        while (parser.currentToken.type != TOKEN_EOF) {
            // A null statement is left out and parsing goes on, so one unit can report several
            // errors. The advance after it moves past the statement's last token.
            if (NodePtr s = parser.parseStatement()) unitProgram->statements.push_back(std::move(s));
            parser.advance();
        }
        closeNodeRange();
        if (!unit.module) nameFileSince(mark, unit.path);
        // The statements of all units end up in one program, in the order of the units.
        for (NodePtr& s : unitProgram->statements) program.statements.push_back(std::move(s));
        unitProgram->statements.clear();
    }
    // Only now, after the last unit, because the parsers replay tapes that came from takeScan.
    preprocessor.releaseTokens();
    currentSource.clear();
    // Judged after all units were parsed, so one run can report the errors of several files. A
    // program without statements fails as well.
    if (!errorList.empty() || program.statements.empty()) {
        printErrorReport();
        return false;
    }
    std::printf("    - Generated nodes: %d\n    - Analysis completed successfully.\n\n", nextNodeId);
    return true;
}

void removeStaleOutputs(ProgramWriter& writer, const std::string& input, const std::string& output) {
    // Nothing of this compilation reaches the targets: its temporary files go.
    writer.abandon();
    std::string out = lower(output);
    // Deletes only a name that ends in .kxr, in upper or lower case, and differs from the input:
    // with the output "notes.txt" nothing is removed. What goes is the result of an earlier run,
    // together with its debug file, so that a failed compilation does not leave an outdated
    // program behind.
    if (out.size() >= 4 && out.compare(out.size() - 4, 4, ".kxr") == 0 && out != lower(input)) {
        std::remove(output.c_str());
        std::remove(debugNameOf(output).c_str());
    }
}

// True when code generation failed.
bool generateProgram(ASTProgram& program, const std::string& input, const std::string& output,
                     const std::string& projectRoot) {
    auto start = std::chrono::steady_clock::now();
    std::string outName = output.empty() ? defaultOutputName(input) : output;
    ProgramWriter writer;
    writer.open(outName);
    writer.enableDebugInfo("");
    WriterOutput sink(writer);
    {
        auto compiler = std::make_unique<Compiler>(input, outName, projectRoot, &sink);
        std::vector<SourceNodeRange> ranges;
        // Copied before compile runs, so all units must have been parsed and their ranges closed
        // by then.
        for (const NodeRange& r : nodeRangeTable)
            ranges.push_back(SourceNodeRange{static_cast<int32_t>(r.first), static_cast<int32_t>(r.last), r.file});
        compiler->setNodeRanges(std::move(ranges));
        compiler->setVerbose(true);
        writer.enableDebugInfo("");
        ObjFunction* script = compiler->compile(&program);
        // Success is judged by errorList alone, so a missing script without a reported error has
        // to be turned into an error here.
        if (!script && errorList.empty()) addGeneralError("Compiler", "Code generation stopped without a program.");
        // Finishing the files may fail too: that fails the compilation.
        writer.close();
        // Comes after close, at the end of the scope that would otherwise destroy the compiler;
        // the time measured below includes that destruction.
        keepToExit(compiler);
    }
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!errorList.empty()) {
        printErrorReport();
        removeStaleOutputs(writer, input, outName);
        return true;
    }
    long long ms = elapsed.count();
    // For 83456 ms this prints 1m, 23.456s.
    std::printf("    - Compilation time : %lldm, %lld.%llds\n", ms / 60000, (ms / 1000) % 60, ms % 1000);
    if (!output.empty()) std::printf("\n>> Compilation finished: %s\n\n", input.c_str());
    return false;
}

bool askFileName(std::istream& in, std::string& name) {
    std::printf("-> Enter the KIVO file name : ");
    std::fflush(stdout);
    // End of input is treated like an empty line. The '\r' that a Windows line ending leaves
    // behind is removed next, before the name is tested.
    if (!std::getline(in, name)) name.clear();
    if (!name.empty() && name.back() == '\r') name.pop_back();
    if (name.empty()) {
        std::printf("[Error] No file name has been entered.\n");
        return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> nodeRangeFiles() {
    std::vector<std::string> files;
    for (const NodeRange& range : nodeRangeTable)
        if (std::find(files.begin(), files.end(), range.file) == files.end()) files.push_back(range.file);
    return files;
}

void closeNodeRange() {
    if (!openRange.open) return;
    // nextNodeId is the number the next node will get, so the last one used is one less: a first
    // of 10 and a nextNodeId of 15 give the range 10 to 14. A unit that made no nodes gets no
    // entry, and calling this twice adds nothing.
    if (static_cast<uint32_t>(nextNodeId) > openRange.first)
        nodeRangeTable.push_back(NodeRange{openRange.first, static_cast<uint32_t>(nextNodeId) - 1, openRange.file});
    openRange.open = false;
}

// Replaces the VM with a fresh one, so pointers to objects of the earlier compilation must not be
// used afterwards. The diagnostics and nextNodeId are not touched: compileProgram clears them
// itself, and the prompt does so in its own steps.
void resetCompilerState() {
    free_vm();
    init_vm();
    nodeRangeTable.clear();
    openRange = OpenRange{};
    currentSource.clear();
}

std::string defaultOutputName(const std::string& input) {
    size_t slash = input.find_last_of("/\\");
    size_t dot = input.find_last_of('.');
    std::string output;
    // A dot before the last slash belongs to a folder: "my.dir/prog" becomes "my.dir/prog.kxr",
    // while "src/main.txt" becomes "src/main.kxr".
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot))
        output = input + ".kxr";
    else
        output = input.substr(0, dot) + ".kxr";
    // An input already named "a.kxr" would be its own output; it gets "a.kxr.kxr" instead. Letter
    // case is ignored, since some file systems treat such names as equal.
    if (lower(output) == lower(input)) output = input + ".kxr";
    return output;
}

std::string debugNameOf(const std::string& output) { return ProgramWriter::debugFileName(output); }

std::string readSourceFile(const std::string& projectRoot, const std::string& unitPath) {
    std::string path = projectRoot + "/" + unitPath;
    std::string text, reason;
    if (!readTextFile(path, text, &reason)) {
        // Goes to stderr and not into errorList; the caller learns of the failure from the empty
        // text.
        std::fprintf(stderr, "Error opening file: %s (%s)\n", path.c_str(), reason.c_str());
        return "";
    }
    return text;
}

bool verifyDependencies(const std::string& input, Preprocessor& preprocessor, const std::string& projectRoot) {
    if (preprocessor.run(input, projectRoot)) return true;
    printErrorReport();
    return false;
}

int compileProgram(const std::string& input, const std::string& output, const std::string& projectRoot) {
    currentSource.clear();
    bool success = false;
    auto start = std::chrono::steady_clock::now();
    {
        Preprocessor preprocessor;
        if (verifyDependencies(input, preprocessor, projectRoot)) {
            // The clock restarts once the preprocessor is done, so the reported duration covers
            // parsing and code generation but not the reading of dependencies.
            start = std::chrono::steady_clock::now();
            Own<ASTProgram> program = beginProgram();
            if (parseSources(preprocessor, *program, projectRoot)) {
                sendCompileProgress(100, "Generating bytecode...");
                success = !generateProgram(*program, input, output, projectRoot);
            }
            // Has to come before the end of this block, where the program and all its nodes would
            // be destroyed.
            keepToExit(program);
        } else {
            start = std::chrono::steady_clock::now();
        }
    }
    auto duration =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The count may be larger than errorList, which is why unlisted errors get a summary event
    // below. It is capped to fit the event's 32-bit field.
    int32_t errors = static_cast<int32_t>(std::min<std::size_t>(errorCount(), INT32_MAX));
    int32_t warnings = static_cast<int32_t>(warningList.size());
    printWarningReport();
    // A diagnostic without a file is sent under its tag instead.
    for (const Diagnostic& w : warningList)
        sendCompileMessage("warning", w.file.empty() ? w.tag : w.file, w.line, w.column, w.message);
    if (success) {
        sendCompileMessage("success", input, 0, 0, "Successful compilation");
    } else {
        for (const Diagnostic& e : errorList)
            sendCompileMessage("error", e.file.empty() ? e.tag : e.file, e.line, e.column, formatEventMessage(e));
        if (const std::size_t more = unlistedErrorCount())
            sendCompileMessage("error", input, 0, 0, unlistedErrorsText(more));
    }
    // Both names stay empty on failure, so the final event does not point to files that were not
    // produced.
    std::string outName, debugName;
    if (success) {
        outName = output.empty() ? defaultOutputName(input) : output;
        debugName = debugNameOf(outName);
    }
    sendCompileComplete(success, errors, warnings, duration, outName, debugName);
    // Last, because the events above read both lists. Node numbers restart at 0 here, but
    // nodeRangeTable keeps its entries, so resetCompilerState must run before another compilation
    // or ranges of two programs would overlap.
    errorList.clear();
    warningList.clear();
    nextNodeId = 0;
    return success ? 0 : 1;
}

// Returns false only at end of input or on quit and exit. A failed load and an unknown command
// both return true, which brings the prompt back.
bool runPrompt(std::istream& in) {
    std::printf("\n>> ");
    std::fflush(stdout);
    if (!std::getline(in, currentSource)) {
        std::printf("\n");
        return false;
    }
    if (!currentSource.empty() && currentSource.back() == '\r') currentSource.pop_back();
    if (currentSource == "quit" || currentSource == "exit") return false;
    if (currentSource == "help") {
        printPromptHelp();
    } else if (currentSource == "load") {
        std::string name;
        if (!askFileName(in, name)) return true;
        std::string canonical;
        if (!canonicalPath(name, canonical)) {
            std::printf("[Error] The file was not found: %s\n", name.c_str());
            return true;
        }
        std::string root = slashes(parentFolder(canonical));
        {
            Preprocessor preprocessor;
            if (verifyDependencies(canonical, preprocessor, root)) {
                Own<ASTProgram> program = beginProgram();
                // The empty output makes generateProgram derive the name from the path as typed,
                // so the result lands beside the source. The return value is not needed, as
                // generateProgram has printed the errors itself.
                if (parseSources(preprocessor, *program, root)) generateProgram(*program, name, "", root);
                nextNodeId = 0;
            }
        }
    }
    return true;
}

// To be set only by a program that ends after one compilerMain call: the syntax tree and compiler
// are then not freed and the state is not reset. With several calls in one process it must stay
// false.
bool compilerExitsAfterRun = false;

int compilerMain(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return compilerMain(args, std::cin);
}

int compilerMain(const std::vector<std::string>& args, std::istream& in) {
    if (args.size() <= 1) {
        printWelcome();
        while (runPrompt(in)) {
            // Runs after each command, so a load starts with a new VM, no ranges and, with the two
            // lines below, no old diagnostics.
            resetCompilerState();
            errorList.clear();
            warningList.clear();
        }
        return 0;
    }
    std::string input, output, root, pipe;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::printf("[DEBUG Arg %zu] Valor: <%s>\n", i, a.c_str());
        if (a == "--help" || a == "-h") {
            printUsage();
            return 0;
        }
        if (a == "--version" || a == "-v") {
            printVersion();
            return 0;
        }
        // These options consume the next argument as it stands, even one that starts with a dash.
        // As the last argument such an option has no value and ends up as unrecognized below.
        if ((a == "-o" || a == "-i" || a == "-r" || a == "-s") && i + 1 < args.size()) {
            std::string& target = a == "-o" ? output : a == "-i" ? input : a == "-r" ? root : pipe;
            target = args[++i];
            continue;
        }
        if (a == "--no-superinstr") {
            superinstructionsEnabled = false;
            continue;
        }
        if (a == "--no-line-info") {
            lineInformationEnabled = false;
            continue;
        }
        std::printf("Unrecognized argument : %s\n", a.c_str());
        printUsage();
        return 1;
    }
    if (input.empty()) {
        std::printf("No valid input file was specified.\n");
        printUsage();
        return 1;
    }
    // Without a project root the input is named by its full path, so that an
    // input in another folder than the current one is found.
    std::string phaseInput = input;
    if (root.empty()) {
        // A missing input is reported by phase 1, with its events.
        std::string canonical;
        // For a missing input the path is only normalized as text, so that the compilation can
        // still start and report it.
        if (!canonicalPath(input, canonical)) canonical = fs::absolute(fs::path(input)).lexically_normal().string();
        root = parentFolder(canonical);
        phaseInput = canonical;
    }
    root = slashes(root);
    // The file the compilation reads, as the preprocessor locates it.
    std::string inputFile = phaseInput;
    // With a given root, a relative input is looked up below it: root "proj" and input "main.txt"
    // give "proj/main.txt". Only the overwrite test uses this path; compileProgram gets phaseInput
    // and root.
    if (phaseInput == input && !fs::path(input).is_absolute()) inputFile = root + "/" + input;
    // Needed only for an explicit output, because defaultOutputName already avoids the input's
    // name.
    if (!output.empty() && samePath(output, inputFile)) {
        std::printf("Error: the output file would overwrite the input file: %s\n", output.c_str());
        return 1;
    }

    std::printf("%s\nKIVO Compiler version %s\n", std::string(60, '=').c_str(), kVersion);
    std::printf(" %s Source file: %s\n", kBlock, input.c_str());
    if (!output.empty()) std::printf(" %s Output file: %s\n", kBlock, output.c_str());
    std::printf(" %s Project root: %s\n", kBlock, root.c_str());

    // A failed connection does not stop the compilation. The connection is opened before the first
    // event is sent and closed after the last.
    bool connected = !pipe.empty() && connectToIde(pipe);
    // Set only around this one compilation, so keepToExit has no effect at other times, such as at
    // the prompt.
    leaveToExit = compilerExitsAfterRun;
    int code = compileProgram(phaseInput, output, root);
    leaveToExit = false;
    if (connected) closeIdeConnection();
    // Skipped when the process is about to end, as the system then reclaims the memory anyway.
    if (!compilerExitsAfterRun) resetCompilerState();
    std::fflush(stdout);
    return code;
}
